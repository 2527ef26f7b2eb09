"use strict";
// The Flash page: plays the movie the program hands in as bytes, with Ruffle's networking and
// URL opening off. The program polls quorbelState().
window.RufflePlayer = window.RufflePlayer || {};
window.RufflePlayer.config = { polyfills: false, publicPath: undefined };

const quorbel = {
    player: null,
    api: null,
    state: { metadata: false, numFrames: 0, frameRate: 0, playing: false, played: 0, error: "" },
    lastPoll: 0,
    wasPlaying: false,
};

function quorbelLoad(base64) {
    try {
        const text = atob(base64);
        const bytes = new Uint8Array(text.length);
        for (let i = 0; i < text.length; ++i)
            bytes[i] = text.charCodeAt(i);
        const ruffle = window.RufflePlayer.newest();
        if (!ruffle) {
            quorbel.state.error = "Ruffle did not start";
            return;
        }
        const player = ruffle.createPlayer();
        document.getElementById("stage").appendChild(player);
        quorbel.player = player;
        quorbel.api = typeof player.ruffle === "function" ? player.ruffle() : player;
        player.addEventListener("loadedmetadata", () => {
            const m = quorbel.api.metadata || {};
            quorbel.state.numFrames = m.numFrames || 0;
            quorbel.state.frameRate = m.frameRate || 0;
            quorbel.state.metadata = true;
            quorbel.lastPoll = performance.now();
        });
        const loading = quorbel.api.load({
            data: bytes,
            allowNetworking: "none",
            openUrlMode: "deny",
            allowScriptAccess: false,
            upgradeToHttps: true,
            autoplay: "on",
            unmuteOverlay: "hidden",
            splashScreen: false,
            warnOnUnsupportedContent: false,
            showSwfDownload: false,
            allowFullscreen: false,
            contextMenu: "on",
            quality: "high",
            scale: "showAll",
            wmode: "window",
            letterbox: "on",
            logLevel: "error",
            socketProxy: [],
            credentialAllowList: [],
        });
        if (loading && loading.catch)
            loading.catch((e) => { quorbel.state.error = "Ruffle: " + e; });
    } catch (e) {
        quorbel.state.error = "Ruffle: " + e;
    }
}

// Ruffle has no current-frame query: the program estimates the frame from the time spent
// playing, counted here between polls while Ruffle says it plays.
function quorbelState() {
    const now = performance.now();
    const playing = !!(quorbel.api && quorbel.api.isPlaying);
    if (quorbel.state.metadata && quorbel.wasPlaying && playing)
        quorbel.state.played += (now - quorbel.lastPoll) / 1000;
    quorbel.lastPoll = now;
    quorbel.wasPlaying = playing;
    quorbel.state.playing = playing;
    return quorbel.state;
}

function quorbelResume() {
    if (quorbel.api)
        (quorbel.api.resume || quorbel.api.play).call(quorbel.api);
}

function quorbelSuspend() {
    if (quorbel.api)
        (quorbel.api.suspend || quorbel.api.pause).call(quorbel.api);
}

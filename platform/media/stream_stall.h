#pragma once

// StreamStall: tells a network stream that stopped sending from one that came to its end.
// mpv ends both alike: a stalled stream reaches "end of file" once its network time-out has
// run out, and only the silence before that end tells them apart.
//
//   StreamStall stall;
//   stall.start(isNetworkSource, networkTimeoutSeconds);   // at every open
//   stall.cacheState(node);      // each demuxer-cache-state change (MPV_FORMAT_NODE)
//   if (stall.stalled()) ...     // at the end: the stream ended by the time-out
//
// The reader counts as starving while it wants data (not idle) and its cache does not grow.
// When it reports the end of its input after starving for at least half the time-out, the
// input ended by the time-out: a server that closes the stream ends it at once.

#include <QElapsedTimer>
#include <QString>

struct mpv_node;

class StreamStall {
public:
    void start(bool network, double timeoutSeconds);
    void cacheState(const mpv_node &state);
    // At the end of the media: whether its input ended by the time-out.
    bool stalled() const;
    // What the user is told: the stream stopped sending for this long.
    QString reason() const;

private:
    bool starvedLongEnough() const;
    bool m_network = false;
    double m_timeout = 0;
    bool m_eof = false;
    bool m_stalled = false;
    bool m_idle = false;
    bool m_seen = false;
    bool m_gaveUp = false;   // starved past half the time-out, then idle without input
    double m_cacheEnd = -1;
    qint64 m_totalBytes = -1;
    QElapsedTimer m_sinceInput;
};

// The module behind FlashEngine: a locked QWebEngineView whose page runs Ruffle. Built as
// the run-time loaded library quorbel_flash; nothing of the program links it.
#include "platform/media/flash/flash_engine.h"
#include "platform/web/locked_page.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantMap>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

QString resourceText(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString htmlEscaped(const QString &s)
{
    return s.toHtmlEscaped();
}

// Holds a movie back until the page has loaded, then passes it in by script. What the page reports
// comes back through poll() into m_state, which state() hands out by reference. Failures are not
// thrown or returned but stored in m_state.error.
class RuffleEngine : public QObject, public FlashEngine {
public:
    RuffleEngine(QWidget *parent, const Config &config)
    {
        m_view = new QWebEngineView(parent);
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        m_profile = LockedPage::newProfile(this);
        // Absolute, because the file URL made from it below must not depend on the working
        // directory.
        const QString ruffleDir = QDir(config.ruffleDir).absolutePath();
        m_page = new LockedPage(m_profile, {m_dir.path(), ruffleDir}, this);
        m_view->setPage(m_page);
        connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) { pageLoaded(ok); });
        connect(m_page, &LockedPage::consoleMessage, this, [this](int level, const QString &message) {
            // Ruffle reports a movie it cannot run (and its own crash) on the console.
            if (level == QWebEnginePage::ErrorMessageLevel
                && (message.contains(QLatin1String("panic"), Qt::CaseInsensitive)
                    || message.contains(QLatin1String("Serious error"))))
                fail(message);
        });
        m_poll.setInterval(100);
        connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });

        // Without Ruffle or a written page the constructor returns early with an error set: no
        // page is loaded, pageReady stays false and load() just stores its bytes.
        if (!QFile::exists(ruffleDir + QStringLiteral("/ruffle.js"))) {
            m_state.error = QStringLiteral("找不到Flash播放组件Ruffle（%1）").arg(ruffleDir);
            return;
        }
        // The page is a file of our own beside nothing else: Ruffle's WebAssembly loads only
        // into a file:// page.
        QString html = resourceText(QStringLiteral(":/quorbel/flash/flash_page.html"));
        // Encoded twice, first as a URL, then as HTML: in a folder named "a&b c" the space becomes
        // %20 in the first step, and the & is escaped in the second.
        html.replace(QStringLiteral("@RUFFLE_JS@"),
                     htmlEscaped(QUrl::fromLocalFile(ruffleDir + QStringLiteral("/ruffle.js")).toString(QUrl::FullyEncoded)));
        html.replace(QStringLiteral("@PAGE_JS@"), resourceText(QStringLiteral(":/quorbel/flash/flash_page.js")));
        const QString pagePath = m_dir.filePath(QStringLiteral("flash.html"));
        QFile page(pagePath);
        if (!m_dir.isValid() || !page.open(QIODevice::WriteOnly) || page.write(html.toUtf8()) < 0) {
            m_state.error = QStringLiteral("无法写入Flash播放页");
            return;
        }
        // Closing flushes the buffered text, so the browser finds a complete file.
        page.close();
        m_page->setUrl(QUrl::fromLocalFile(pagePath));
    }

    ~RuffleEngine() override
    {
        m_poll.stop();
        // The view belongs to the window; the page goes before the profile it was made with.
        if (m_view)
            m_view->setPage(nullptr);
        delete m_page;
        // Null when the parent window has already deleted the view; deleting null does nothing.
        delete m_view;
    }

    QWidget *widget() override { return m_view; }

    // A movie given before the page is ready waits in m_movie, where a later one replaces it,
    // until pageLoaded() sends it.
    void load(const QByteArray &swf) override
    {
        m_movie = swf;
        m_haveMovie = true;
        if (m_state.pageReady)
            sendMovie();
    }

    // Unlike a movie, a resume or suspend is not kept for later: run() drops it while the page is
    // not ready.
    void resume() override { run(QStringLiteral("quorbelResume()")); }
    void suspend() override { run(QStringLiteral("quorbelSuspend()")); }
    const FlashEngineState &state() const override { return m_state; }
    void setStateListener(std::function<void()> listener) override { m_listener = std::move(listener); }

private:
    void run(const QString &script)
    {
        if (m_state.pageReady)
            m_page->runJavaScript(script);
    }

    void pageLoaded(bool ok)
    {
        if (!ok) {
            fail(QStringLiteral("Flash播放页无法载入"));
            return;
        }
        m_state.pageReady = true;
        if (m_haveMovie)
            sendMovie();
        // Until polling starts here, the listener hears of failures alone.
        m_poll.start();
    }

    // The whole movie travels inside one script string, about a third larger than its bytes: the
    // three bytes FWS become RldT.
    void sendMovie()
    {
        // Base64 has no quote or backslash: the bytes cannot become script.
        m_page->runJavaScript(QStringLiteral("quorbelLoad('%1')").arg(QString::fromLatin1(m_movie.toBase64())));
        m_movie.clear();
    }

    // Asks the page for its state without waiting. The answer arrives later in the callback, so
    // m_state is always a little old, by the 100 ms interval plus the time the page takes.
    void poll()
    {
        // The engine may be deleted before the answer comes; the callback then finds null and
        // touches nothing.
        QPointer<RuffleEngine> self(this);
        m_page->runJavaScript(QStringLiteral("quorbelState()"), [self](const QVariant &v) {
            if (!self)
                return;
            // An answer that is not an object gives an empty map, which reads as false or 0 in
            // each field.
            const QVariantMap m = v.toMap();
            FlashEngineState &s = self->m_state;
            s.metadata = m.value(QStringLiteral("metadata")).toBool();
            s.numFrames = m.value(QStringLiteral("numFrames")).toInt();
            s.frameRate = m.value(QStringLiteral("frameRate")).toDouble();
            s.playing = m.value(QStringLiteral("playing")).toBool();
            s.playedSeconds = m.value(QStringLiteral("played")).toDouble();
            const QString error = m.value(QStringLiteral("error")).toString();
            if (!error.isEmpty() && s.error.isEmpty())
                s.error = error;
            // Called after all fields are filled in, and for each answer, changed or not: the
            // listener has to find out itself what is new.
            if (self->m_listener)
                self->m_listener();
        });
    }

    // Keeps the first message, since later ones often only follow from it, but tells the listener
    // each time.
    void fail(const QString &message)
    {
        if (m_state.error.isEmpty())
            m_state.error = message;
        if (m_listener)
            m_listener();
    }

    // Holds the generated page. As a member it is removed after the destructor body has run, when
    // the page using it is gone.
    QTemporaryDir m_dir;
    QPointer<QWebEngineView> m_view;
    QWebEngineProfile *m_profile = nullptr;
    LockedPage *m_page = nullptr;
    QTimer m_poll;
    QByteArray m_movie;
    bool m_haveMovie = false;
    FlashEngineState m_state;
    std::function<void()> m_listener;
};

} // namespace

// C linkage keeps the name unmangled, so it can be looked up in the loaded library. The config is
// only read during construction. A missing Ruffle still yields an engine, with state().error set.
extern "C" Q_DECL_EXPORT FlashEngine *quorbel_create_flash_engine(QWidget *parent, const FlashEngine::Config *config)
{
    // The page's resources register themselves when the module is loaded.
    return new RuffleEngine(parent, *config);
}

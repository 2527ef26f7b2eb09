#include "platform/media/mpv_video_widget.h"

#include "platform/media/media_control.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPalette>
#include <QSurfaceFormat>
#include <QTimer>

#include <mpv/render_gl.h>

#include <atomic>

// Exported by Qt for modules that share GL contexts (QtWebEngine sets it the same way).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

// The GL surface mpv draws into. Lives inside MpvVideoWidget and lets the mouse through.
class MpvGlView : public QOpenGLWidget {
public:
    explicit MpvGlView(MpvVideoWidget *owner)
        : QOpenGLWidget(owner), m_owner(owner)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_redrawCheck.setSingleShot(true);
        m_redrawCheck.setInterval(500);
        connect(&m_redrawCheck, &QTimer::timeout, this, [this] { checkRedraw(); });
    }

    ~MpvGlView() override
    {
        // The GL context dies in the base destructor; we must not hear of it by then.
        disconnect(m_contextGone);
        release();
    }

    bool ready() const { return m_render != nullptr; }
    int frames() const { return m_frames; }

    // Frees the render context with our GL context current, as mpv requires.
    void release()
    {
        if (!m_render)
            return;
        if (MediaControl *control = m_owner->m_control)
            control->videoOutputGone();
        const bool current = context() && context()->isValid();
        if (current)
            makeCurrent();
        mpv_render_context_set_update_callback(m_render, nullptr, nullptr);
        mpv_render_context_free(m_render);
        m_render = nullptr;
        if (current)
            doneCurrent();
    }

protected:
    void initializeGL() override
    {
        MediaControl *control = m_owner->m_control;
        if (!control || !control->handle() || m_render)
            return;
        disconnect(m_contextGone);
        m_contextGone = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { release(); },
                                Qt::DirectConnection);
        mpv_opengl_init_params gl{};
        gl.get_proc_address = [](void *, const char *name) -> void * {
            QOpenGLContext *ctx = QOpenGLContext::currentContext();
            return ctx ? reinterpret_cast<void *>(ctx->getProcAddress(name)) : nullptr;
        };
        char api[] = MPV_RENDER_API_TYPE_OPENGL;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, api},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (mpv_render_context_create(&m_render, control->handle(), params) < 0) {
            m_render = nullptr;
            return;
        }
        // Called on an mpv thread: post one update to the UI thread at a time.
        mpv_render_context_set_update_callback(m_render, [](void *self) {
            auto *view = static_cast<MpvGlView *>(self);
            if (view->m_updateQueued.exchange(true))
                return;
            QMetaObject::invokeMethod(view, [view] { view->onMpvUpdate(); }, Qt::QueuedConnection);
        }, this);
        control->videoOutputReady();
        // A still picture (paused, or at the end) is decoded again for the new output; on a
        // busy machine mpv may take that request before the output is in place, so it is
        // asked again until a frame came.
        m_frameArrived = false;
        m_redrawTries = 0;
        m_redrawCheck.start();
    }

    void paintGL() override
    {
        if (!m_render)
            return;
        const qreal dpr = devicePixelRatioF();
        mpv_opengl_fbo fbo{static_cast<int>(defaultFramebufferObject()),
                           static_cast<int>(width() * dpr), static_cast<int>(height() * dpr), 0};
        int flip = 1;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
            {MPV_RENDER_PARAM_FLIP_Y, &flip},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(m_render, params);
        ++m_frames;
        emit m_owner->frameRendered();
    }

private:
    void onMpvUpdate()
    {
        m_updateQueued = false;
        if (m_render && (mpv_render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME)) {
            m_frameArrived = true;
            update();
        }
    }

    void checkRedraw()
    {
        MediaControl *control = m_owner->m_control;
        if (!m_render || m_frameArrived || !control || ++m_redrawTries > kRedrawTries)
            return;
        control->redrawStillPicture();
        m_redrawCheck.start();
    }

    static constexpr int kRedrawTries = 5;
    QTimer m_redrawCheck;
    bool m_frameArrived = false;
    int m_redrawTries = 0;

    MpvVideoWidget *m_owner;
    mpv_render_context *m_render = nullptr;
    std::atomic_bool m_updateQueued{false};
    int m_frames = 0;
    QMetaObject::Connection m_contextGone;
};

namespace {

// The one GL context all others share with, made before the first picture's window draws.
// Qt lets a QOpenGLWidget keep its context when it moves into another top-level window (full
// screen and back) only so: otherwise it makes a new one there, mpv must be given a new video
// output, and the screen stays black until mpv has decoded up to where the movie stands.
// Made here rather than at start-up, which would pay for a GL set-up on every start.
void shareGlContexts()
{
    if (QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts))
        return;
    if (!QOpenGLContext::globalShareContext()) {
        auto *global = new QOpenGLContext;
        global->setFormat(QSurfaceFormat::defaultFormat());
        if (!global->create()) {
            delete global;
            return;
        }
        qt_gl_set_global_share_context(global);
        // Before the platform goes, which the application's own end would be too late for.
        qAddPostRoutine([] {
            QOpenGLContext *context = QOpenGLContext::globalShareContext();
            qt_gl_set_global_share_context(nullptr);
            delete context;
        });
    }
    // Qt warns that the attribute belongs before the application; made so, it is the whole of
    // what Qt would have done then.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qInstallMessageHandler(previous);
}

} // namespace

MpvVideoWidget::MpvVideoWidget(MediaControl *control, QWidget *parent)
    : QWidget(parent), m_control(control)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::ClickFocus);
    if (control && control->rendersVideo()) {
        shareGlContexts();
        m_view = new MpvGlView(this);
        m_view->setGeometry(rect());
    }
    if (control)
        connect(control, &MediaControl::fullScreenChanged, this, &MpvVideoWidget::applyFullScreen);
}

MpvVideoWidget::~MpvVideoWidget()
{
    releaseRenderContext();
}

bool MpvVideoWidget::renderContextReady() const
{
    return m_view && m_view->ready();
}

int MpvVideoWidget::framesRendered() const
{
    return m_view ? m_view->frames() : 0;
}

QImage MpvVideoWidget::grabFrame()
{
    return m_view ? m_view->grabFramebuffer() : QImage();
}

void MpvVideoWidget::releaseRenderContext()
{
    if (m_view)
        m_view->release();
}

void MpvVideoWidget::mousePressEvent(QMouseEvent *event)
{
    const QPoint global = event->globalPosition().toPoint();
    emit mousePressed(event->button(), event->modifiers(), event->position().toPoint());
    if (event->button() == Qt::RightButton)
        emit rightButtonPressed(global);
    else if (event->button() == Qt::LeftButton)
        emit leftButtonPressed(global);
    event->accept();
}

void MpvVideoWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // On the full-screen picture it only leaves full screen: a window that switches full
    // screen on a double-click would otherwise switch it straight back on.
    if (leaveFullScreen())
        return;
    emit leftButtonDoubleClicked(event->globalPosition().toPoint());
}

void MpvVideoWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_view)
        m_view->setGeometry(rect());
}

void MpvVideoWidget::applyFullScreen(bool on)
{
    if (on == isFullScreen())
        return;
    if (on) {
        // Where the picture sat in its window, to put it back there afterwards.
        m_normalGeometry = geometry();
        m_filledParent = parentWidget() && m_normalGeometry == parentWidget()->rect();
        // A window of its own while full screen; its layout slot waits for it.
        setWindowFlags(windowFlags() | Qt::Window);
        // Not showFullScreen(): it activates the window whatever was asked. A window told to
        // show without the focus (under a box being answered, while a name is typed) must not
        // take it, nor be lifted into the window manager's full-screen layer above the box.
        setWindowState((windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)) | Qt::WindowFullScreen);
        setVisible(true);
        if (!testAttribute(Qt::WA_ShowWithoutActivating))
            activateWindow();
        setFocus();
    } else {
        setWindowFlags(windowFlags() & ~Qt::Window);
        // Back in its window the widget still has the screen's size: without its old place
        // it would show a blown-up corner of the picture until the window is resized.
        QWidget *parent = parentWidget();
        setGeometry(parent && m_filledParent ? parent->rect() : m_normalGeometry);
        if (parent && parent->layout())
            parent->layout()->activate();
        showNormal();
        show();
    }
}

bool MpvVideoWidget::leaveFullScreen()
{
    // Through the control, never here alone: the windows hear of the end only from it.
    if (!m_control || !m_control->fullScreen())
        return false;
    m_control->setFullScreen(false);
    return true;
}

void MpvVideoWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && leaveFullScreen())
        return;
    QWidget::keyPressEvent(event);
}

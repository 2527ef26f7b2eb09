#pragma once

// MpvVideoWidget: the picture of a MediaControl, and the place where a player window hooks
// the mouse messages of its picture.
//
//   MpvVideoWidget *video = media.videoWidget(window);   // owned by its parent
//   layout->addWidget(video);
//   video->installEventFilter(window);   // the window's message hook sees every mouse event
//                                        // first and may swallow it (return true)
//   connect(video, &MpvVideoWidget::rightButtonPressed, window, &Form::showPopup);
//
// With a GL platform the picture is drawn by mpv's render API into an inner QOpenGLWidget;
// that inner widget lets mouse events through, so they all arrive at this widget. Without
// one (MediaControl renders nothing) the widget stays black and still reports the mouse.
//
// Full screen follows MediaControl::fullScreen(): the widget leaves its window and fills
// the screen; Escape or a left double-click ends it (through the control, so every listener
// of fullScreenChanged hears of it), and the widget returns into its place (and layout).

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>

class MediaControl;
class MpvGlView;

class MpvVideoWidget : public QWidget {
    Q_OBJECT
public:
    explicit MpvVideoWidget(MediaControl *control, QWidget *parent = nullptr);
    ~MpvVideoWidget() override;

    MediaControl *control() const { return m_control; }
    // True when a GL view draws the picture.
    bool rendersVideo() const { return m_view != nullptr; }
    // True while mpv's render context exists (the GL view was shown once).
    bool renderContextReady() const;
    // Frames drawn so far.
    int framesRendered() const;
    // The picture as last drawn (null image without a GL view).
    QImage grabFrame();

    // Frees mpv's render context now (its GL context made current); MediaControl calls it
    // before it destroys mpv.
    void releaseRenderContext();

signals:
    // Mouse on the picture, after any installed event filter let the event through.
    void rightButtonPressed(QPoint globalPos);
    void leftButtonPressed(QPoint globalPos);
    // Not raised for the double-click that ends full screen.
    void leftButtonDoubleClicked(QPoint globalPos);
    // Every press: button, keyboard modifiers, position in the widget.
    void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void frameRendered();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class MpvGlView;
    void applyFullScreen(bool on);
    bool leaveFullScreen();
    QPointer<MediaControl> m_control;
    MpvGlView *m_view = nullptr;
    QRect m_normalGeometry;
    bool m_filledParent = false;
};

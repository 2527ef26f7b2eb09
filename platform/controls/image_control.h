#pragma once

// A picture control as forms hold them: shows a Picture (stretched or at its size), keeps a
// Tag, and reports clicks and mouse events with the button codes hosts expect
// (1 left, 2 right, 4 middle) and positions in twips.

#include <QPixmap>
#include <QWidget>

class ImageControl : public QWidget {
    Q_OBJECT
public:
    explicit ImageControl(QWidget *parent = nullptr);

    QPixmap Picture() const { return m_picture; }
    void setPicture(const QPixmap &picture);
    bool Stretch() const { return m_stretch; }
    void setStretch(bool stretch);
    QString Tag;

    // Places the control in twips inside its parent.
    void moveTwips(int left, int top, int width, int height);

signals:
    void clicked();
    void doubleClicked();
    void mouseDown(int button, int shift, double xTwips, double yTwips);
    void mouseMoved(int button, int shift, double xTwips, double yTwips);
    void mouseUp(int button, int shift, double xTwips, double yTwips);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    QPixmap m_picture;
    bool m_stretch = false;
    bool m_pressedInside = false;
};

// Layout of the main window on every size change, and the splitter between tree and lists.
// Measures are twips, as the layout rules are written; the window's size counts its frame.
#include "shell/main_form.h"
#include "shell/skin.h"

#include "platform/controls/list_view.h"
#include "platform/controls/status_bar.h"
#include "platform/controls/tab_controls.h"
#include "platform/controls/tree_view.h"
#include "platform/controls/image_control.h"
#include "platform/runtime/numbers.h"

#include "core/module1_placement.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <functional>

namespace {

// A control's place in twips.
int L(const QWidget *w) { return pixelsToTwips(w->x()); }
int T(const QWidget *w) { return pixelsToTwips(w->y()); }
int W(const QWidget *w) { return pixelsToTwips(w->width()); }
int H(const QWidget *w) { return pixelsToTwips(w->height()); }

void place(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), std::max(0, twipsToPixels(width)),
                   std::max(0, twipsToPixels(height)));
}

void setLeft(QWidget *w, int left) { place(w, left, T(w), W(w), H(w)); }
void setWidth(QWidget *w, int width) { place(w, L(w), T(w), width, H(w)); }

// The window's frame and caption, which the client area does not include: 4 pixels of
// border on each side, 45 pixels of caption, menu and borders in height.
constexpr int kFrameWidthTwips = 120;
constexpr int kFrameHeightTwips = 680;

QSize screenTwips()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    const QSize px = s ? s->size() : QSize(1024, 768);
    return QSize(pixelsToTwips(px.width()), pixelsToTwips(px.height()));
}

enum class Mark { Close, Max, Min };

// A caption button's picture: a blue face with a white mark.
QPixmap captionPicture(Mark mark, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(QColor(0, 84, 227));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255), std::max(1.5, size / 8.0)));
    const double a = size * 0.3, b = size * 0.7;
    switch (mark) {
    case Mark::Close:
        p.drawLine(QPointF(a, a), QPointF(b, b));
        p.drawLine(QPointF(a, b), QPointF(b, a));
        break;
    case Mark::Max:
        p.drawRect(QRectF(a, a, b - a, b - a));
        break;
    case Mark::Min:
        p.drawLine(QPointF(a, b), QPointF(b, b));
        break;
    }
    return pixmap;
}

// The caption label: a double-click maximises, a left press drags the window.
class TitleLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onDoubleClick;
    std::function<void()> onLeftPress;

protected:
    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        if (onDoubleClick)
            onDoubleClick();
        e->accept();
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && onLeftPress)
            onLeftPress();
        e->accept();
    }
};

} // namespace

void MainForm::buildFrameImages()
{
    const int size = twipsToPixels(255);
    auto button = [&](Mark mark, const QString &tip) {
        auto *b = new ImageControl(Client);
        b->setPicture(captionPicture(mark, size));
        b->setToolTip(tip);
        return b;
    };
    ImgClose = button(Mark::Close, QStringLiteral("退出Orvenda"));
    ImgMax = button(Mark::Max, QStringLiteral("最大化窗口"));
    ImgMin = button(Mark::Min, QStringLiteral("隐藏窗口"));
    ImgClose->moveTwips(12405, 60, 255, 255);
    ImgMax->moveTwips(12135, 60, 255, 255);
    ImgMin->moveTwips(11865, 60, 255, 255);
    auto *title = new TitleLabel(QStringLiteral("Orvenda"), Client);
    title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    title->onDoubleClick = [this] { lblTitle_DblClick(); };
    title->onLeftPress = [this] { RoundAng::DragWindow(this); };
    place(title, 300, 60, 3000, 255);
    lblTitle = title;
    connect(ImgClose, &ImageControl::clicked, this, [this] { ImgClose_Click(); });
    connect(ImgMax, &ImageControl::clicked, this, [this] { ImgMax_Click(); });
    connect(ImgMin, &ImageControl::clicked, this, [this] { ImgMin_Click(); });
    SkinPic::attachTitlePictures(this);
    // Lightweight pictures under the tab control and the lists.
    for (QWidget *w : {static_cast<QWidget *>(ImgClose), static_cast<QWidget *>(ImgMax),
                       static_cast<QWidget *>(ImgMin), static_cast<QWidget *>(lblTitle)})
        w->lower();
}

void MainForm::ImgClose_Click()
{
    // Unloading the window only hides it while no exit was asked for.
    close();
}

void MainForm::ImgMax_Click()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void MainForm::ImgMin_Click()
{
    hide();
}

void MainForm::lblTitle_DblClick()
{
    showMaximized();
}

int MainForm::formWidthTwips() const
{
    return pixelsToTwips(Client->width()) + kFrameWidthTwips;
}

int MainForm::formHeightTwips() const
{
    return pixelsToTwips(Client->height()) + kFrameHeightTwips;
}

void MainForm::Form_Resize()
{
    if (isMinimized())
        return;
    setLeft(Picture_Left, 0);
    setLeft(Picture_right, formWidthTwips() - W(Picture_right) - 120);

    // Size limits apply to a normal window only; a maximised one keeps its size.
    if (!isMaximized() && !isFullScreen()) {
        const QSize screen = screenTwips();
        const int maxW = screen.width() - 1000, maxH = screen.height() - 1000;
        int w = formWidthTwips(), h = formHeightTwips();
        const int newW = std::clamp(w, 600, std::max(600, maxW));
        const int newH = std::clamp(h, 400, std::max(400, maxH));
        if (newW != w || newH != h) {
            const int dw = twipsToPixels(newW - w), dh = twipsToPixels(newH - h);
            resize(width() + dw, height() + dh);
            return; // the resize comes back here with the new size
        }
    }

    const int statusH = H(StatusBar1);
    place(Picture_Bar, L(Picture_Bar), T(Picture_Bar), W(Picture_Bar),
          formHeightTwips() - T(Picture_Bar) - statusH - kFrameHeightTwips);
    place(Picture_Left, L(Picture_Left), T(Picture_Bar), W(Picture_Left), H(Picture_Bar));
    place(Picture_right, L(Picture_right), T(Picture_Bar), W(Picture_right), H(Picture_Bar));
    const int treeLeft = W(Picture_right);
    place(TreeView1, treeLeft, T(Picture_Bar), L(Picture_Bar) - treeLeft, H(Picture_Bar));
    const int tabTop = H(PictureCback);
    const int tabLeft = L(Picture_Bar) + W(Picture_Bar);
    place(SSTab1, tabLeft, tabTop, formWidthTwips() - tabLeft - W(Picture_right) - 120,
          H(Picture_Bar) - tabTop + T(Picture_Bar));
    place(StatusBar1, 0, pixelsToTwips(Client->height()) - statusH, pixelsToTwips(Client->width()), statusH);
    调整播放列表大小();
    positionProgressBar();
}

void MainForm::调整播放列表大小()
{
    place(PictureCback, L(SSTab1), T(PictureCback), W(SSTab1), H(PictureCback));
    layoutTransportPanel();
    // Our tab strip runs along the top, so the shown list takes its whole page; the list of
    // the hidden tab keeps its size until it is shown.
    ListView *shown = SSTab1->Tab() == 0 ? ListView1 : ListView2;
    QWidget *page = SSTab1->page(SSTab1->Tab());
    page->setGeometry(SSTab1->currentWidget()->geometry());
    shown->setGeometry(0, 0, page->width(), page->height());
}

void MainForm::Picture_Bar_MouseMove(int button, double x)
{
    Picture_Bar->raise();
    if (!(button & 1))
        return;
    // The limits are tested before the move, so one move may pass them.
    const int left = L(Picture_Bar);
    if (left >= 500 && left <= formWidthTwips() / 2)
        setLeft(Picture_Bar, left + int(roundHalfEven(x)));
}

void MainForm::Picture_Bar_MouseUp()
{
    const int half = formWidthTwips() / 2;
    if (L(Picture_Bar) < 500)
        setLeft(Picture_Bar, 500);
    if (L(Picture_Bar) > half)
        setLeft(Picture_Bar, half - 100);
    setWidth(TreeView1, L(Picture_Bar) - L(TreeView1));
    setLeft(SSTab1, L(Picture_Bar) + W(Picture_Bar));
    setWidth(SSTab1, formWidthTwips() - L(SSTab1) - W(Picture_right) - 120);
    调整播放列表大小();
}

void MainForm::positionProgressBar()
{
    // The progress bar lies over panel 4 of the status bar, whose place follows the bar's width
    // (panel 2 takes the room left): lay the bar out now, even while it is hidden.
    ProgressBar1->raise();
    if (QLayout *panels = StatusBar1->layout()) {
        panels->invalidate();
        panels->activate();
    }
    const QRect panel = StatusBar1->Panels().Item(4)->geometry();
    place(ProgressBar1, L(StatusBar1) + pixelsToTwips(panel.x()) + 40, T(StatusBar1) + 40,
          pixelsToTwips(panel.width()) - 40, H(StatusBar1) - 100);
}

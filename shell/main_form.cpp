/*
 * Assembles the main window and decides what resizing, closing and a tray click do to it. The
 * constructor registers the form for instance(), then builds menus and controls before it connects
 * handlers, since the connections use those objects. Controls sit at coordinates given in twips,
 * and size or state changes lead to Form_Resize(). A close normally just hides or minimises the
 * window, and trayActivated() brings it back; once an exit is under way, closeEvent() runs
 * shutdown() and lets the window go.
 */
#include "shell/main_form.h"

#include "controls/uc_slider/uc_slider.h"
#include "platform/controls/image_list.h"
#include "platform/controls/list_view.h"
#include "platform/controls/status_bar.h"
#include "platform/controls/tab_controls.h"
#include "platform/controls/tree_view.h"
#include "platform/runtime/app.h"
#include "platform/controls/image_control.h"
#include "platform/runtime/numbers.h"
#include "shell/mod_tray.h"
#include "shell/program_icon.h"
#include "shell/qt_translation.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QSystemTrayIcon>

namespace {

// Created at first use, so instance() may be called at any time and gives null while no form
// exists. The QPointer also clears itself when the form is destroyed.
QPointer<MainForm> &currentMainForm()
{
    static QPointer<MainForm> form;
    return form;
}

// Takes left, top, width and height, not right and bottom. At 15 twips to the pixel, a width of
// 150 becomes 10 pixels.
void placeTwips(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

ImageControl *strip(QWidget *parent)
{
    auto *w = new ImageControl(parent);
    // The Window colour set below is painted only because the background fill is on. The parent
    // owns the returned control.
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, QColor(255, 153, 51));
    w->setPalette(pal);
    w->setAttribute(Qt::WA_NoSystemBackground, false);
    return w;
}

} // namespace

MainForm *MainForm::instance()
{
    return currentMainForm();
}

MainForm::MainForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Orvenda[Quorbel]"));
    // Also the tray icon's picture.
    setWindowIcon(ProgramIcon::forStart());
    // Every box and dialog of the window speaks Chinese, as its captions do.
    installQtChineseTranslation();
    // Set before the builders run, so code they call already gets this form from instance(),
    // though its controls may still be null. A second form would take the first one's place.
    currentMainForm() = this;
    // The order matters: connectShellHandlers() uses the menu actions, Picture_Bar and SSTab1,
    // which must exist by then.
    buildMenus();
    buildControls();
    connectShellHandlers();
    connectPlaybackHandlers();
    connectNetworkHandlers();
    // Comes to 12870 by 7255 twips. It stands after the builders because a resize leads to
    // Form_Resize().
    resize(twipsToPixels(12990 - 120), twipsToPixels(7935 - 680));
}

MainForm::~MainForm()
{
    // Only the registered form withdraws itself; destroying an older one must not unregister its
    // successor. Done here, instance() is already null while the base class destructors run.
    if (currentMainForm() == this)
        currentMainForm() = nullptr;
}

void MainForm::buildControls()
{
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(Client);

    Picture_Left = strip(Client);
    Picture_right = strip(Client);
    Picture_Bar = strip(Client);
    Picture_Bar->setCursor(Qt::SizeHorCursor);
    // Starting positions that fit together: the right strip ends at 12720 + 150 = 12870, the
    // window width set by the constructor, and the bar ends at 3000 + 150 = 3150, where
    // PictureCback begins.
    placeTwips(Picture_Left, 0, 0, 150, 6000);
    placeTwips(Picture_right, 12720, 0, 150, 6000);
    placeTwips(Picture_Bar, 3000, 0, 150, 6000);

    TreeView1 = new TreeView(Client);
    TreeView1->setToolTip(QStringLiteral("专集列表"));
    ImageList_TV = new ImageList(this);

    SSTab1 = new SSTab(Client);
    ListView1 = new ListView(SSTab1->AddTab(QStringLiteral("播放列表")));
    ListView2 = new ListView(SSTab1->AddTab(QStringLiteral("查找结果")));
    // The play-list columns: caption and width in twips; the size column is right-aligned.
    const std::pair<QString, int> columns[] = {
        {QStringLiteral("文件名"), 7056}, {QStringLiteral("大小(KB)"), 2293}, {QStringLiteral("类型"), 1058},
        {QStringLiteral("采样"), 1764},   {QStringLiteral("位率"), 1764},     {QStringLiteral("歌名"), 1764},
        {QStringLiteral("歌手"), 1764},   {QStringLiteral("唱片"), 1764},     {QStringLiteral("作词"), 1764},
        {QStringLiteral("作曲"), 1764},   {QStringLiteral("年代"), 1764},     {QStringLiteral("歌词"), 3528},
        {QStringLiteral("备注"), 5292}};
    // Both lists get the same columns in the same order, so a column number means the same in
    // either. Item() counts from 1, which makes 2 the size column.
    for (ListView *lv : {ListView1, ListView2}) {
        for (const auto &[caption, twips] : columns)
            lv->ColumnHeaders().Add(caption, twipsToPixels(twips));
        lv->ColumnHeaders().Item(2).setAlignment(Qt::AlignRight);
    }
    // One image list serves both views, so an icon index is valid in either; the form owns it.
    iml16 = new ImageList(this);
    ListView1->setSmallIcons(iml16);
    ListView2->setSmallIcons(iml16);

    StatusBar1 = new StatusBar(Client);
    for (int i = 0; i < 4; ++i)
        StatusBar1->Panels().Add(QString(), twipsToPixels(i == 3 ? 3000 : 2000));
    // Panel 2 tells what was played, not found or not added, often with a whole path: it takes
    // the room the other panels leave.
    StatusBar1->Panels().Item(2)->setAutoSize(StatusPanel::sbrSpring);
    ProgressBar1 = new ProgressBar(Client);

    buildTransportPanel();
    buildFrameImages();
}

void MainForm::buildTransportPanel()
{
    PictureCback = new QWidget(Client);
    PictureCback->setObjectName(QStringLiteral("PictureCback"));
    PictureCback->setAutoFillBackground(true);
    placeTwips(PictureCback, 3150, 0, 10380, 1305);

    // PictureCback must exist before the first call, since it becomes the parent. Stretching is
    // off unless asked for, as it is for the two wide filler pieces, Image2 and Image9.
    auto image = [this](int left, int top, int width, int height, bool stretch = false) {
        auto *w = new ImageControl(PictureCback);
        w->moveTwips(left, top, width, height);
        w->setStretch(stretch);
        return w;
    };
    // The first five pieces form the backdrop from left to right and overlap slightly: Image7 ends
    // at 15 + 150 = 165 while Image2 starts at 132. Qt stacks later siblings on top, so the
    // buttons must be created after the backdrop or it would cover them.
    Image7 = image(15, 15, 150, 735);
    Image2 = image(132, 15, 390, 735, true);
    Image8 = image(489, 15, 3585, 735);
    Image9 = image(4041, 15, 5145, 735, true);
    Image10 = image(9150, 15, 945, 735);
    Image1 = image(645, 105, 540, 540);
    Image5 = image(1215, 173, 405, 405);
    Image3 = image(1710, 195, 390, 390);
    Image4 = image(2115, 195, 390, 390);
    Image6 = image(2610, 225, 330, 330);
    Image11 = image(9495, 225, 315, 315);
    Image1->setToolTip(QStringLiteral("播放"));
    Image5->setToolTip(QStringLiteral("停止"));
    Image3->setToolTip(QStringLiteral("播放上一首"));
    Image4->setToolTip(QStringLiteral("播放下一首"));
    Image6->setToolTip(QStringLiteral("静音"));
    Image11->setToolTip(QStringLiteral("加入"));

    LabelFileName = new QLabel(QStringLiteral("等待播放..."), PictureCback);
    LabelFileName->setWordWrap(true);
    // The transparent background lets the backdrop piece Image9 show behind the text.
    LabelFileName->setStyleSheet(QStringLiteral("color: #00a000; background: transparent;"));
    placeTwips(LabelFileName, 4050, 135, 5160, 390);

    ucSliderProgress = new ucSlider(PictureCback);
    ucSliderProgress->setOrientation(0);
    ucSliderProgress->setSliderIcon(ucSlider::ProgressThumb());
    ucSliderProgress->setRailStyle(3);
    ucSliderProgress->setBackColor(OleColor(0xC0C0C0));
    // Lies directly under the backdrop, whose bottom is 15 + 735 = 750, and ends at the same right
    // edge, 15 + 10080 = 10095.
    placeTwips(ucSliderProgress, 15, 750, 10080, 135);

    // The volume row along the bottom of the bar; layoutTransportPanel places it.
    vsVolume = new QSlider(Qt::Horizontal, PictureCback);
    vsVolume->setToolTip(QStringLiteral("音量调节"));
    Label10 = new QLabel(QStringLiteral("主音量：0"), PictureCback);
    Slider_VL = new QSlider(Qt::Horizontal, PictureCback);
    Slider_VL->setToolTip(QStringLiteral("左声道调节"));
    Label11 = new QLabel(QStringLiteral("左声道音量"), PictureCback);
    Slider_VR = new QSlider(Qt::Horizontal, PictureCback);
    Slider_VR->setToolTip(QStringLiteral("右声道调节"));
    Label1 = new QLabel(QStringLiteral("右声道音量"), PictureCback);
}

void MainForm::connectShellHandlers()
{
    // Intervals are in milliseconds. No timer is started here, and only Timer1 and TimerExit get
    // their timeout handlers in this method.
    Timer1.setInterval(3000);
    Timer_DownLoad.setInterval(1000);
    Timer_Test.setInterval(1000);
    TimerExit.setInterval(300);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(&TimerExit, &QTimer::timeout, this, [this] { TimerExit_Timer(); });

    connect(menu退出, &QAction::triggered, this, [this] { menu退出_Click(); });
    connect(menu退出Orvenda, &QAction::triggered, this, [this] { menu退出Orvenda_Click(); });
    connect(menu显示播放界面, &QAction::triggered, this, [this] { menu显示播放界面_Click(); });

    // The bar moves sideways only, so the handler gets the button and x while the other two values
    // are dropped.
    connect(Picture_Bar, &ImageControl::mouseMoved, this,
            [this](int button, int, double x, double) { Picture_Bar_MouseMove(button, x); });
    connect(Picture_Bar, &ImageControl::mouseUp, this, [this](int, int, double, double) { Picture_Bar_MouseUp(); });
    connect(SSTab1, &SSTab::click, this, [this] { 调整播放列表大小(); });
    connectPageMenus();
}

void MainForm::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    Form_Resize();
}

void MainForm::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    // The event comes both on entering and on leaving a state, and isMinimized() already tells the
    // new one: minimising is skipped, restoring or maximising lays the window out again.
    if (e->type() == QEvent::WindowStateChange && !isMinimized())
        Form_Resize();
}

void MainForm::closeEvent(QCloseEvent *e)
{
    // Either flag lets the close through. shutdown() is called even when m_shutdownDone is already
    // set, so it has to tolerate a repeated call.
    if (ExitFlag || m_shutdownDone) {
        shutdown(false);
        e->accept();
        return;
    }
    // Closing only hides the window to the tray; without an icon really shown there it
    // would be stranded, so it is minimised instead.
    e->ignore();
    if (modTray::shownInTray())
        hide();
    else
        showMinimized();
}

void MainForm::trayActivated(int reason)
{
    // Other activation reasons, such as the context menu or a double click, do nothing here.
    if (reason == QSystemTrayIcon::Trigger) {
        show();
        // showNormal() only for a minimised window, because it would also take a maximised one
        // back to its normal size.
        if (isMinimized())
            showNormal();
        // raise() changes the stacking order and activateWindow() asks for the keyboard focus;
        // neither does the other's work.
        raise();
        activateWindow();
    }
}

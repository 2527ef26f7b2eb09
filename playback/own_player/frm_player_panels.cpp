// The own audio player's face: controls, information panels, tag list, dialog, drop, tabs,
// equaliser and effects panels, and the visualisation tick.
#include "playback/own_player/frm_player.h"

#include "controls/msg_scroller/msg_scroller.h"
#include "controls/uc_slider/uc_slider.h"
#include "platform/controls/common_dialog.h"
#include "platform/controls/list_view.h"
#include "platform/controls/tab_controls.h"
#include "platform/runtime/msg_box.h"
#include "playback/own_player/mod_draw.h"
#include "playback/own_player/mod_functions.h"
#include "playback/own_player/mod_velmora_stream.h"

#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QUrl>

#include <cmath>

VisPicture::VisPicture(QWidget *parent) : QWidget(parent)
{
    // Qt does not erase the box before a paint, so paintEvent has to cover it all; the image does
    // that because it is kept as large as the box.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VisPicture::Cls()
{
    image().fill(Qt::black);
    update();
}

void VisPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, m_image);
}

QImage &VisPicture::image()
{
    // The player's window is never shown, and a hidden widget hears of no resize: the image
    // follows the size it was given all the same, so the tick has something to draw into.
    fitImage();
    return m_image;
}

// Keeps the image as large as the box. At an unchanged size it returns early, so the picture
// survives from call to call; a new size starts again from black and drops the old picture. A box
// without area gets a null image.
void VisPicture::fitImage()
{
    if (m_image.size() == size())
        return;
    if (size().isEmpty()) {
        m_image = QImage();
        return;
    }
    QImage next(size(), QImage::Format_RGB32);
    // A new QImage of a given size holds uninitialised pixels, so it is filled before anyone can
    // see it.
    next.fill(Qt::black);
    m_image = next;
}

void VisPicture::resizeEvent(QResizeEvent *)
{
    fitImage();
}

// Counts as a click only when the left button is let go inside the box; dragging out before the
// release cancels it.
void VisPicture::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

namespace {

// The parent owns the label through Qt's object tree, so the returned pointer is never deleted by
// hand. The same holds for the two helpers below.
QLabel *label(QWidget *parent, const QString &text, int x, int y, int w, int h)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(x, y, w, h);
    return l;
}

ucSlider *slider(QWidget *parent, int orientation, int min, int max, int value)
{
    auto *s = new ucSlider(parent);
    s->setOrientation(orientation);
    s->setRailStyle(3);
    // Max first: setting Min moves the value to it.
    s->setMax(max);
    s->setMin(min);
    s->setValue(value);
    return s;
}

QPushButton *button(QWidget *parent, const QString &text, int x, int y, int w, int h)
{
    auto *b = new QPushButton(text, parent);
    b->setGeometry(x, y, w, h);
    return b;
}

} // namespace

// Creates the controls and gives them their starting values. The constructor calls this before
// connectControls, so no handler runs for these values; they must agree with the defaults in
// DspChain, where the preamp is 0 and the switches are off. Controls placed at 0, 0 here get their
// position in layoutControls, while those on the EQ and FX panels are placed at once.
void frmPlayer::buildControls()
{
    setFixedSize(330, 520);
    lvwFiles = new ListView(this);
    lvwFiles->ColumnHeaders().Add(QStringLiteral("文件名"), 220);
    lvwFiles->ColumnHeaders().Add(QStringLiteral("长度"), 60);
    lvwFiles->setMultiSelect(true);
    lvwFiles->setOLEDropMode(1);
    cmdPLAdd = button(this, QStringLiteral("+"), 0, 0, 24, 24);
    cmdPLRem = button(this, QStringLiteral("-"), 0, 0, 24, 24);
    scrlTitle = new MsgScroller(this);
    scrlTitle->setFont(QFont(QStringLiteral("宋体"), 9));

    picTimeVis = new QWidget(this);
    picTimeVis->setAutoFillBackground(true);
    QPalette pal = picTimeVis->palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xE0, 0xC0)); // 0x00C0E0FF as BGR
    picTimeVis->setPalette(pal);
    picVis = new VisPicture(picTimeVis);
    picVis->setGeometry(4, 4, 115, 40);
    lblVisName = label(picTimeVis, QStringLiteral("Bars"), 124, 4, 60, 16);
    lblTime = label(picTimeVis, QStringLiteral("00:00"), 124, 24, 60, 20);
    lblChannels = label(picTimeVis, QString(), 190, 4, 70, 16);
    lblBitrate = label(picTimeVis, QStringLiteral("bps"), 190, 20, 70, 16);
    lblSamplerate = label(picTimeVis, QStringLiteral("kHz"), 190, 36, 70, 16);

    sldVolume = slider(this, 1, 0, 100, 100);
    sldPan = slider(this, 0, -2000, 2000, 0);
    // The maximum of 10 only stands until openEntry sets the duration of the opened file in
    // milliseconds.
    sldPosition = slider(this, 0, 0, 10, 0);
    sldPosition->setSliderIcon(ucSlider::PositionThumb());
    cmdPrev = button(this, QStringLiteral("|<"), 0, 0, 36, 24);
    cmdPlay = button(this, QStringLiteral(">"), 0, 0, 36, 24);
    cmdPause = button(this, QStringLiteral("||"), 0, 0, 36, 24);
    cmdStop = button(this, QStringLiteral("[]"), 0, 0, 36, 24);
    cmdNext = button(this, QStringLiteral(">|"), 0, 0, 36, 24);
    cmdOpen = button(this, QStringLiteral("^"), 0, 0, 36, 24);

    tabCtrl = new TabStrip(this);
    tabCtrl->AddTab(QStringLiteral("TAGS"), QStringLiteral("TAGS"));
    tabCtrl->AddTab(QStringLiteral("EQ"), QStringLiteral("EQ"));
    tabCtrl->AddTab(QStringLiteral("FX"), QStringLiteral("FX"));
    lvwTags = new ListView(this);
    lvwTags->ColumnHeaders().Add(QStringLiteral("名称"), 100);
    lvwTags->ColumnHeaders().Add(QStringLiteral("值"), 200);

    picTabEQ = new QWidget(this);
    // Tenths of a dB, so the range is -12 to +12 dB; the band sliders below use the same unit.
    sldPreamp = slider(picTabEQ, 1, -120, 120, 0);
    sldPreamp->setGeometry(40, 20, 20, 110);
    lblPreamp = label(picTabEQ, QStringLiteral("Preamp"), 28, 150, 50, 16);
    lblDB[0] = label(picTabEQ, QStringLiteral("0 dB"), 30, 132, 50, 16);
    // lblDB[0] belongs to the preamp, so band i has its gain label at i + 1. Columns are 40 pixels
    // apart: band 2 has its slider at x 190 and its labels at x 184.
    for (int i = 0; i < DspChain::kBands; ++i) {
        sldEQBand[i] = slider(picTabEQ, 1, -120, 120, 0);
        sldEQBand[i]->setGeometry(110 + 40 * i, 20, 20, 110);
        lblDB[i + 1] = label(picTabEQ, QStringLiteral("0 dB"), 104 + 40 * i, 2, 40, 16);
        lblEQBand[i] = label(picTabEQ, QStringLiteral("0 Hz"), 104 + 40 * i, 132, 44, 16);
    }
    // Scale marks beside sliders that reach from y 20 to 130. With labels 16 high, the top one
    // starts at 20, the bottom one ends at 114 + 16 = 130, and the middle one is centred on 67 + 8
    // = 75.
    lblDBID[0] = label(picTabEQ, QStringLiteral("+12 dB"), 64, 20, 40, 16);
    lblDBID[1] = label(picTabEQ, QStringLiteral("-12 dB"), 64, 114, 40, 16);
    lblDBID[2] = label(picTabEQ, QStringLiteral("0 dB"), 64, 67, 40, 16);
    chkEQ = new QCheckBox(QStringLiteral("允许"), picTabEQ);
    chkEQ->setGeometry(4, 2, 60, 18);
    picTabEQ->hide();

    picTabFX = new QWidget(this);
    auto fxSlider = [this](int value) {
        auto *s = new QSlider(Qt::Horizontal, picTabFX);
        // The range comes before the value: a new QSlider ends at 99 and would clamp 10000 to
        // that. The value goes to CreateFilter unscaled as its frequency argument.
        s->setRange(30, 16000);
        s->setValue(value);
        s->setPageStep(5);
        s->setSingleStep(1);
        s->setTickPosition(QSlider::NoTicks);
        return s;
    };
    chkFXLowPass = new QCheckBox(QStringLiteral("低通滤波器"), picTabFX);
    chkFXLowPass->setGeometry(4, 4, 120, 18);
    Label1 = label(picTabFX, QStringLiteral("关掉:"), 4, 26, 40, 18);
    sldFXLowPass = fxSlider(10000);
    sldFXLowPass->setGeometry(46, 26, 250, 20);
    chkFXHighPass = new QCheckBox(QStringLiteral("高通滤波器"), picTabFX);
    chkFXHighPass->setGeometry(4, 54, 120, 18);
    Label2 = label(picTabFX, QStringLiteral("关掉:"), 4, 76, 40, 18);
    sldFXHighPass = fxSlider(1000);
    sldFXHighPass->setGeometry(46, 76, 250, 20);
    chkFXFlanger = new QCheckBox(QStringLiteral("Flanger"), picTabFX);
    chkFXFlanger->setGeometry(4, 104, 120, 18);
    chkFXEcho = new QCheckBox(QStringLiteral("回声"), picTabFX);
    chkFXEcho->setGeometry(4, 128, 120, 18);
    // Both other panels start hidden, which leaves the tag list as the one on view, in step with
    // the first tab.
    picTabFX->hide();

    dlg = new CommonDialog(this);
}

void frmPlayer::layoutControls()
{
    // Top to bottom: list, title, time and picture with the volume beside, pan, position,
    // transport, tabs with their panels.
    lvwFiles->setGeometry(4, 4, 290, 110);
    cmdPLAdd->move(300, 4);
    cmdPLRem->move(300, 32);
    scrlTitle->setGeometry(4, 118, 322, 18);
    picTimeVis->setGeometry(4, 140, 296, 48);
    sldVolume->setGeometry(306, 140, 20, 48);
    sldPan->setGeometry(4, 192, 322, 12);
    sldPosition->setGeometry(4, 208, 322, 12);
    QPushButton *row[] = {cmdPrev, cmdPlay, cmdPause, cmdStop, cmdNext, cmdOpen};
    for (int i = 0; i < 6; ++i)
        row[i]->move(4 + 40 * i, 224);
    tabCtrl->setGeometry(4, 252, 322, tabCtrl->sizeHint().height());
    // The panel begins below the tabs and stops 4 pixels above the window's lower edge. Were
    // ClientTop 24, it would start at 276 and be 240 high, ending at 516 of 520.
    const QRect panel(4, 252 + tabCtrl->ClientTop(), 322, 520 - 256 - tabCtrl->ClientTop());
    // The cast gives the braced list a single element type; without it the list could not be
    // deduced from a ListView pointer next to QWidget pointers.
    for (QWidget *w : {static_cast<QWidget *>(lvwTags), picTabEQ, picTabFX})
        w->setGeometry(panel);
}

// Wires the controls to their handlers. The constructor calls this before Form_Load has made the
// sound output, and Form_Unload releases the output while the controls still exist, so the
// handlers that use SoundOut test it first.
void frmPlayer::connectControls()
{
    connect(cmdPLAdd, &QPushButton::clicked, this, [this] { openFiles(false); });
    connect(cmdOpen, &QPushButton::clicked, this, [this] { openFiles(true); });
    connect(cmdPLRem, &QPushButton::clicked, this, [this] { cmdPLRem_Click(); });
    connect(cmdPrev, &QPushButton::clicked, this, [this] { PlayListPlayPrev(); });
    connect(cmdPlay, &QPushButton::clicked, this, [this] { cmdPlay_Click(); });
    connect(cmdPause, &QPushButton::clicked, this, [this] { cmdPause_Click(); });
    connect(cmdStop, &QPushButton::clicked, this, [this] { cmdStop_Click(); });
    connect(cmdNext, &QPushButton::clicked, this, [this] { PlayListPlayNext(); });
    connect(lvwFiles, &ListView::dblClick, this, [this] { lvwFiles_DblClick(); });
    connect(lvwFiles, &ListView::oleDragOver, this,
            [](const QMimeData *data, int &effect, int, int, int, int, int) { effect = data->hasUrls() ? 1 : 0; });
    connect(lvwFiles, &ListView::oleDragDrop, this,
            [this](const QMimeData *data, int &, int, int, int, int) { lvwFiles_OLEDragDrop(data); });
    // A volume or pan moved while there is no output is not lost: openEntry hands both slider
    // values to the output whenever it opens a file.
    connect(sldVolume, &ucSlider::change, this, [this] {
        if (SoundOut)
            SoundOut->SetVolume(sldVolume->Value());
    });
    connect(sldPan, &ucSlider::change, this, [this] {
        if (SoundOut)
            SoundOut->SetPan(sldPan->Value());
    });
    connect(sldPosition, &ucSlider::change, this, [this] { sldPosition_Change(); });
    // While the handle is held, blnDontMovePos keeps clsTimerPos_Timer from pulling the slider
    // back to the playing position and stops sldPosition_Change from passing values to the main
    // window. The release clears the flag and seeks.
    connect(sldPosition, &ucSlider::mouseDown, this, [this](int) { blnDontMovePos = true; });
    connect(sldPosition, &ucSlider::mouseUp, this, [this](int shift) { sldPosition_MouseUp(shift); });
    connect(tabCtrl, &TabStrip::click, this, [this] { tabCtrl_Click(); });
    connect(picVis, &VisPicture::clicked, this, [this] { picVis_Click(); });
    // The chain reads the switches and the preamp once per block, from the next block on.
    connect(sldPreamp, &ucSlider::change, this, [this] { m_chain.setPreampTenths(sldPreamp->Value()); });
    connect(chkEQ, &QCheckBox::stateChanged, this, [this](int s) { m_chain.setEqOn(s != Qt::Unchecked); });
    connect(chkFXEcho, &QCheckBox::stateChanged, this, [this](int s) { m_chain.setEchoOn(s != Qt::Unchecked); });
    connect(chkFXLowPass, &QCheckBox::stateChanged, this,
            [this](int s) { m_chain.setLowPassOn(s != Qt::Unchecked); });
    connect(chkFXHighPass, &QCheckBox::stateChanged, this,
            [this](int s) { m_chain.setHighPassOn(s != Qt::Unchecked); });
    connect(chkFXFlanger, &QCheckBox::stateChanged, this,
            [this](int s) { m_chain.setFlangerOn(s != Qt::Unchecked); });
    // A new low-pass at every change of its slider, a new high-pass at every click on its own.
    connect(sldFXLowPass, &QSlider::valueChanged, this, [this] {
        if (SoundOut && modVelmoraStream::Dsp()) {
            LowPass = modVelmoraStream::Dsp()->CreateFilter(0, 0, float(sldFXLowPass->value()),
                                                            float(SoundOut->SampleRate()), 1.5f);
            // The finished filter is swapped in as a whole. A block being processed keeps its own
            // reference to the old one, so replacing LowPass here does not destroy a filter in
            // use.
            m_chain.setLowPass(LowPass);
        }
    });
    // A click is any move the user ends: the handle let go, a click in the groove, a key.
    // The groove and the keys report before the value is taken, so the position is read.
    auto rebuildHighPass = [this] {
        if (SoundOut && modVelmoraStream::Dsp()) {
            HighPass = modVelmoraStream::Dsp()->CreateFilter(1, 0, float(sldFXHighPass->sliderPosition()),
                                                             float(SoundOut->SampleRate()), 1.5f);
            m_chain.setHighPass(HighPass);
        }
    };
    connect(sldFXHighPass, &QSlider::sliderReleased, this, rebuildHighPass);
    connect(sldFXHighPass, &QSlider::actionTriggered, this, [this, rebuildHighPass](int action) {
        // Dragging the handle ends with its release.
        if (action != QAbstractSlider::SliderMove && !sldFXHighPass->isSliderDown())
            rebuildHighPass();
    });
}

// The table is built once, at the first call. Names must match exactly, case included: "Author" is
// translated, while "author" comes back as it is.
QString frmPlayer::tagCaption(const QString &name)
{
    static const QHash<QString, QString> captions {
        {QStringLiteral("FileSize"), QStringLiteral("文件大小")},
        {QStringLiteral("Author"), QStringLiteral("艺术家")},
        {QStringLiteral("Description"), QStringLiteral("描述")},
        {QStringLiteral("Title"), QStringLiteral("标题")},
        {QStringLiteral("CurrentBitrate"), QStringLiteral("当前比特率")},
        {QStringLiteral("OptimalBitrate"), QStringLiteral("优化比特率")},
        {QStringLiteral("WM/AlbumTitle"), QStringLiteral("专辑")},
        {QStringLiteral("WM/Year"), QStringLiteral("年代")},
        {QStringLiteral("WM/Genre"), QStringLiteral("流派")},
        {QStringLiteral("Bitrate"), QStringLiteral("比特率")},
        {QStringLiteral("Is_Protected"), QStringLiteral("版权保护")},
        {QStringLiteral("Copyright"), QStringLiteral("版权")},
        {QStringLiteral("CopyrightURL"), QStringLiteral("版权链接")},
        {QStringLiteral("WM/GenreID"), QStringLiteral("流派编码")},
        {QStringLiteral("WM/OriginalArtist"), QStringLiteral("原作者")},
        {QStringLiteral("WM/EncodedBy"), QStringLiteral("编码")},
        {QStringLiteral("WM/Lyrics"), QStringLiteral("歌词")},
        {QStringLiteral("WM/TrackNumber"), QStringLiteral("轨道号")},
        {QStringLiteral("WM/EncodingTime"), QStringLiteral("解码时间")},
        {QStringLiteral("WM/Composer"), QStringLiteral("作曲")},
    };
    return captions.value(name, name);
}

// Shows the current stream's tags and format, and decides whether the player can take it.
// openEntry calls this before opening the output, so a false result turns the file away before any
// of it is played. By then the tag list, bitrate and sample rate already show the rejected file,
// while the channel label keeps its former text.
bool frmPlayer::ShowStreamInfo()
{
    const std::shared_ptr<IDecoderStream> &stream = modVelmoraStream::CurrentStream();
    if (!stream)
        return false;
    const IStreamInfo &info = stream->Info();
    lvwTags->ListItems().Clear();
    for (const IStreamTag &tag : info.Tags) {
        ListItem item = lvwTags->ListItems().Add(QString(), tagCaption(tag.Name));
        item.setSubItems(1, tag.Value);
    }
    lblBitrate->setText(QString::number(info.Bitrate / 1000) + QStringLiteral(" bps"));
    lblSamplerate->setText(QString::number(info.SampleRate / 1000) + QStringLiteral(" kHz"));
    if (info.Channels == 1)
        lblChannels->setText(QStringLiteral("单声道"));
    else if (info.Channels == 2)
        lblChannels->setText(QStringLiteral("立体声"));
    else
        return false; // the player plays mono and stereo only
    return true;
}

// Empties the list only: neither the playing stream nor CurrentIndex changes, so a caller that
// starts a new list has to reset the index itself, as openFiles does.
void frmPlayer::ClearPlaylist()
{
    lvwFiles->ListItems().Clear();
}

// Rows count from 1, and an index without a row is ignored. The time is rounded to whole seconds
// before formatting, so 61700 ms counts as 62 seconds.
void frmPlayer::SetItemDuration(int index, int ms)
{
    ListItem item = lvwFiles->ListItems().Item(index);
    if (!item.isNull())
        item.setSubItems(1, modFunctions::FormatMinSec(int(std::nearbyint(ms / 1000.0))));
}

QString frmPlayer::GetItemPath(int index) const
{
    const ListItem item = lvwFiles->ListItems().Item(index);
    return item.isNull() ? QString() : item.Tag().toString();
}

void frmPlayer::SetItemText(int index, const QString &text)
{
    ListItem item = lvwFiles->ListItems().Item(index);
    if (!item.isNull())
        item.setText(text);
}

// Passes one band's slider to the equaliser and refreshes its labels. prepareDsp calls it for each
// band once the output is open, since the centres depend on the output rate. The index counts from
// 0.
void frmPlayer::SetEQBand(int index)
{
    if (index < 0 || index >= DspChain::kBands)
        return;
    // Without an output the rate is 0 and eqBand refuses it: the equaliser and the frequency label
    // then stay as they were, and only the gain label below is renewed.
    const int rate = SoundOut ? SoundOut->SampleRate() : 0;
    DspChain::Band band;
    if (DspChain::eqBand(rate, index, band)) {
        // The equaliser gets the exact gain while the label drops the fraction: a slider at 45
        // sets 4.5 dB and reads "4 dB".
        if (EQ)
            EQ->SetBand(uint8_t(index), float(sldEQBand[index]->Value()) / 10, band.centreHz, band.width);
        lblEQBand[index]->setText(band.label);
    }
    lblDB[index + 1]->setText(DspChain::gainLabel(sldEQBand[index]->Value()));
}

// Touches the label only; the chain gets the preamp from the slider's change handler in
// connectControls.
void frmPlayer::ShowPreampDB()
{
    lblDB[0]->setText(DspChain::gainLabel(sldPreamp->Value()));
}

void frmPlayer::openFiles(bool replaceList)
{
    const QStringList exts = modVelmoraStream::GetSupportedExtensions();
    dlg->setFileName(QString());
    // Description and pattern, with a bar between them: for ape and ogg this gives "ape;
    // ogg|*.ape;*.ogg".
    dlg->setFilter(exts.join(QStringLiteral("; ")) + QStringLiteral("|*.") + exts.join(QStringLiteral(";*.")));
    dlg->setFlags(2621952); // several files, Explorer style, long names
    // Leaving here on a cancelled dialog comes before the list is cleared, so cancelling keeps the
    // old list.
    if (!dlg->ShowOpen() || dlg->FileName().isEmpty())
        return;
    if (replaceList)
        ClearPlaylist();
    // Several files come as the folder and the names, NUL between them.
    const QStringList parts = dlg->FileName().split(QChar(0));
    // A single part is already a full path. With more, part 0 is the folder and the names start at
    // 1: "D:\Music", "a.ape" and "b.ogg" add two entries, each with the folder put in front.
    if (parts.size() == 1) {
        PlaylistAddFile(parts.first());
    } else {
        for (int i = 1; i < parts.size(); ++i)
            PlaylistAddFile(modFunctions::AddBackslash(parts.first()) + parts[i]);
    }
    if (replaceList) {
        // PlayListPlayNext raises the index before opening, so 0 makes it begin with row 1. If
        // PlaylistAddFile accepted none of the files, the list is empty and that call stops
        // playback and unloads the window.
        CurrentIndex = 0;
        PlayListPlayNext();
    }
}

void frmPlayer::cmdPLRem_Click()
{
    ListItemCollection items = lvwFiles->ListItems();
    // Goes from the last row to the first, because a removal shifts the rows after it and a
    // forward loop would skip one.
    for (int i = items.Count(); i >= 1; --i) {
        if (!items.Item(i).Selected())
            continue;
        items.Remove(i);
        // Keeps CurrentIndex on the same entry when a row before it goes. With 4 current and rows
        // 2 and 5 selected, removing 5 changes nothing and removing 2 makes it 3. If the current
        // row 3 itself goes, the index becomes 2, so that the next step plays the row that moved
        // up into place 3.
        if (CurrentIndex >= i && CurrentIndex > 1)
            --CurrentIndex;
    }
}

void frmPlayer::lvwFiles_DblClick()
{
    const ListItem item = lvwFiles->SelectedItem();
    if (item.isNull())
        return; // nothing chosen: nothing to open
    if (!PlaylistOpenFile(item.Index()))
        MsgBox(QStringLiteral("Could not open the file!"), Vb::vbExclamation);
}

// Appends the dropped files without starting any. URLs that are not local give an empty path and
// are passed over, and PlaylistAddFile drops unsupported extensions without a message.
void frmPlayer::lvwFiles_OLEDragDrop(const QMimeData *data)
{
    if (!data)
        return;
    for (const QUrl &url : data->urls()) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        if (!path.isEmpty() && modFunctions::IsFile(path))
            PlaylistAddFile(path);
    }
}

void frmPlayer::tabCtrl_Click()
{
    const QString key = tabCtrl->SelectedKey();
    QWidget *shown = nullptr;
    if (key == QLatin1String("TAGS"))
        shown = lvwTags;
    else if (key == QLatin1String("EQ"))
        shown = picTabEQ;
    else if (key == QLatin1String("FX"))
        shown = picTabFX;
    // An unknown or empty key leaves before anything is hidden, so the panel on view stays.
    if (!shown)
        return;
    for (QWidget *w : {static_cast<QWidget *>(lvwTags), picTabEQ, picTabFX})
        w->setVisible(w == shown);
    // The same corner that layoutControls works out, taken from the strip's present place; the
    // size is left alone.
    shown->move(tabCtrl->x(), tabCtrl->y() + tabCtrl->ClientTop());
}

void frmPlayer::picVis_Click()
{
    // Steps through 0, 1, 2, 3 and back to 0. VisType is public, and a value above 3 also returns
    // to 0, which keeps the index within the four names.
    VisType = VisType >= 3 ? 0 : VisType + 1;
    static const char *const names[] = {"Bars", "Osc", "Peaks", "None"};
    lblVisName->setText(QString::fromLatin1(names[VisType]));
    // The oscilloscope draws straight to the screen; the others keep their picture.
    picVis->AutoRedraw = VisType != 1;
}

// Draws one frame of the chosen picture from the samples now being heard. OnStatusChanged lets the
// timer run only during playback, and the frame is drawn into the image first and painted later.
void frmPlayer::clsTimerVis_Timer()
{
    // The samples are read as int16_t, so an output of another width is not drawn.
    if (!SoundOut || SoundOut->BitsPerSample() != 16)
        return;
    int16_t heard[modDraw::kSamples];
    // The size is given in bytes, twice kSamples, not as a number of samples.
    SoundOut->GetPlayingSamples(heard, int(sizeof heard));
    const std::shared_ptr<IDspToolkit> &dsp = modVelmoraStream::Dsp();
    const std::shared_ptr<IDecoderStream> &stream = modVelmoraStream::CurrentStream();
    switch (VisType) {
    case 0:
        // The bars need the toolkit; without one the previous picture stays.
        if (dsp)
            modDraw::DrawSpectrumBars(heard, *dsp, picVis->image());
        break;
    case 1:
        modDraw::DrawOscilloscope(heard, picVis->image());
        break;
    case 2:
        // With no current stream the meter assumes stereo.
        modDraw::DrawPeakMeter(heard, stream ? stream->Info().Channels : 2, picVis->image());
        break;
    default:
        picVis->image().fill(Qt::black);
        break;
    }
    // image() only changes pixels in memory; this asks Qt for the paintEvent that copies them to
    // the box.
    picVis->update();
}

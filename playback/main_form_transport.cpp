// The transport bar: picture buttons, play/pause, and holding and releasing the progress slider.
#include "shell/main_form.h"

#include "controls/uc_slider/uc_slider.h"
#include "core/module1_placement.h"
#include "platform/controls/image_control.h"
#include "platform/controls/image_list.h"
#include "platform/runtime/numbers.h"
#include "playback/form_dvd.h"
#include "playback/form_flash.h"
#include "playback/form_qt.h"
#include "playback/form_real.h"
#include "playback/form_wmp.h"
#include "playback/own_player/frm_player.h"
#include "playback/player_windows.h"
#include "playback/transport_images.h"

#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QSlider>

#include <algorithm>
#include <iterator>

namespace {

using TransportImages::Face;
using TransportImages::State;

// The values are offsets: showLook adds them to the base image of a button, so they must follow
// the order in which addFaces appends its three states.
enum class Look { Normal = 1, Over = 2, Press = 3 };

// The bar is designed 10380 twips wide. On a narrower or wider panel the right-hand group
// (add button, volume) keeps to the right edge, the file name and the progress slider take
// up the difference; the buttons on the left stay where they are.
constexpr int kDesignWidthTwips = 10380;
// Must equal the design left of Image10 in layoutTransportPanel, since the lower limit of the
// shift there is worked out from it.
constexpr int kRightGroupLeftTwips = 9150;
// The right-hand group never comes closer than this to the left edge: the file name keeps
// some room after the buttons.
constexpr int kRightGroupMinLeftTwips = 4641;
// 10380 - (9150 - 4641) = 5871 twips: the width at which the right-hand group reaches its leftmost
// place.
constexpr int kTransportMinWidthTwips = kDesignWidthTwips - (kRightGroupLeftTwips - kRightGroupMinLeftTwips);
// Where the tab control (and the bar over it) starts, and the frame to its right.
constexpr int kTabLeftTwips = 3150;
// With the two widths above, the first window asks for 3150 + 5871 + 270 = 9291 twips.
constexpr int kRightFrameTwips = 150 + 120;

void placeTwips(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), std::max(0, twipsToPixels(width)),
                   std::max(0, twipsToPixels(height)));
}

// Appends exactly three images, in the order of Look. Calling it twice on one list therefore puts
// the first face at images 1 to 3 and the second at 4 to 6, which is what the bases 1 and 4 in
// facesOf count on.
void addFaces(ImageList *list, const QString &name, Face face, int size)
{
    const struct {
        const char *suffix;
        State state;
    } states[] = {{"_Normal", State::Normal}, {"_Over", State::Over}, {"_Press", State::Press}};
    for (const auto &s : states)
        list->ListImages().Add(QStringLiteral("Button_") + name + QLatin1String(s.suffix),
                               TransportImages::draw(face, s.state, size));
}

// The list and first image of a button's picture for the given look.
struct ButtonFaces {
    // Null for a button that has no faces; showLook then leaves its picture alone.
    ImageList *list = nullptr;
    int base = 0;   // image of the normal look; over and press follow
};

// Picks the images by which button it is and, for Image1 and Image6, by the Tag, so the Tag has to
// be set before the look is drawn. The bases depend on the order of the addFaces calls in
// buildTransportImages.
ButtonFaces facesOf(MainForm *m, ImageControl *button)
{
    if (button == m->Image1)
        return {m->ImageListPlay, button->Tag == QLatin1String("Playing") ? 4 : 1};
    if (button == m->Image5)
        return {m->ImageListStop, 1};
    // Image3 is the previous button: its faces were added to the shared list after those of Next,
    // so they start at 4.
    if (button == m->Image3)
        return {m->ImageListNext, 4};
    if (button == m->Image4)
        return {m->ImageListNext, 1};
    if (button == m->Image6)
        return {m->ImageListMute, button->Tag == QLatin1String("mute") ? 4 : 1};
    return {};
}

// Item counts from 1, hence the -1. Image1 tagged "Playing" under the mouse gives 4 + 2 - 1 = 5,
// the Over face of Pause.
void showLook(MainForm *m, ImageControl *button, Look look)
{
    const ButtonFaces faces = facesOf(m, button);
    if (faces.list)
        button->setPicture(faces.list->ListImages().Item(faces.base + int(look) - 1));
}

} // namespace

// Meant to run once: a second call would make new lists and connect every click again, so one
// click would act twice. connectPlaybackHandlers calls it before anything else, so the lists exist
// by the time a handler draws from them.
void MainForm::buildTransportImages()
{
    const int big = twipsToPixels(540), small = twipsToPixels(405), mid = twipsToPixels(390), mute = twipsToPixels(330);
    ImageListPlay = new ImageList(this);
    addFaces(ImageListPlay, QStringLiteral("Play"), Face::Play, big);
    addFaces(ImageListPlay, QStringLiteral("Pause"), Face::Pause, big);
    ImageListStop = new ImageList(this);
    addFaces(ImageListStop, QStringLiteral("Stop"), Face::Stop, small);
    ImageListNext = new ImageList(this);
    addFaces(ImageListNext, QStringLiteral("Next"), Face::Next, mid);
    addFaces(ImageListNext, QStringLiteral("Prev"), Face::Prev, mid);
    ImageListMute = new ImageList(this);
    addFaces(ImageListMute, QStringLiteral("Mute"), Face::Mute, mute);
    addFaces(ImageListMute, QStringLiteral("NonMute"), Face::NonMute, mute);

    // The lists must be filled before this loop, because showLook reads them at once. Each lambda
    // captures b by value, as the loop variable is gone when the signal arrives.
    for (ImageControl *b : {Image1, Image5, Image3, Image4, Image6}) {
        b->setStretch(true);
        showLook(this, b, Look::Normal);
        connect(b, &ImageControl::mouseDown, this, [this, b](int, int, double, double) { transportMouseDown(b); });
        connect(b, &ImageControl::mouseMoved, this, [this, b](int, int, double, double) { transportMouseMove(b); });
    }
    // Image8 is not one of the buttons: a move over it passes null, which matches no button and
    // returns all five to the normal look.
    connect(Image8, &ImageControl::mouseMoved, this, [this](int, int, double, double) { transportMouseMove(nullptr); });
    connect(Image1, &ImageControl::clicked, this, [this] { Image1_Click(); });
    connect(Image5, &ImageControl::clicked, this, [this] { menu停止播放所有文件_Click(); });
    connect(Image3, &ImageControl::clicked, this, [this] { menu播放上一首_Click(); });
    connect(Image4, &ImageControl::clicked, this, [this] { menu播放下一首_Click(); });
    connect(Image6, &ImageControl::clicked, this, [this] { Image6_Click(); });
    Image11->setStretch(true);
    Image11->setPicture(TransportImages::draw(Face::Add, State::Normal, twipsToPixels(315)));
    connect(Image11, &ImageControl::clicked, this, [this] { menu加入->popup(QCursor::pos()); });
    // The first window is made wide enough for the whole bar beside the album tree.
    setProperty(Module1::kMinimumFirstSizeProperty,
                QSize(twipsToPixels(kTabLeftTwips + kTransportMinWidthTwips + kRightFrameTwips), 0));
    connect(ucSliderProgress, &ucSlider::mouseDown, this, [this](int) { ucSliderProgress_MouseDown(); });
    connect(ucSliderProgress, &ucSlider::mouseUp, this, [this](int) { ucSliderProgress_MouseUp(); });
}

// Shifts and stretches the bar by one difference, dx, from the design width. A panel of 12000
// twips gives dx = 1620, so Image10 moves to 10770 and the file name grows to 6780.
void MainForm::layoutTransportPanel()
{
    // The lower limit is 4641 - 9150 = -4509. A panel of 5000 twips would need -5380 but gets
    // -4509: the group stops at 4641 and its right end is cut off by the panel. The limit also
    // keeps the widths below positive; Image9 shrinks to 636 at the least.
    const int dx = std::max(pixelsToTwips(PictureCback->width()) - kDesignWidthTwips,
                            kRightGroupMinLeftTwips - kRightGroupLeftTwips);
    placeTwips(Image9, 4041, 15, 5145 + dx, 735);
    placeTwips(LabelFileName, 4050, 135, 5160 + dx, 390);
    placeTwips(Image10, 9150 + dx, 15, 945, 735);
    placeTwips(Image11, 9495 + dx, 225, 315, 315);
    placeTwips(ucSliderProgress, 15, 750, 10080 + dx, 135);
    layoutVolumeRow();
}

// Places the volume row by its own rule instead of dx: at design width or more it stays at its
// design places and does not stretch.
void MainForm::layoutVolumeRow()
{
    struct Place {
        QWidget *w;
        int left, top, width, height;
        const char *widest; // a label's longest text; null for a slider
    };
    // The order is left to right and matters: the narrow layout below places each widget after the
    // one before it and starts from the left of the first.
    const Place row[] = {
        {vsVolume, 15, 975, 2985, 240, nullptr},          {Label10, 3060, 960, 1560, 270, "主音量：100"},
        {Slider_VL, 4680, 975, 1290, 240, nullptr},       {Label11, 6030, 960, 1740, 270, "左声道音量"},
        {Slider_VR, 7830, 975, 1290, 240, nullptr},       {Label1, 9180, 960, 1200, 270, "右声道音量"},
    };
    const int panel = pixelsToTwips(PictureCback->width());
    if (panel >= kDesignWidthTwips) {
        for (const Place &p : row)
            placeTwips(p.w, p.left, p.top, p.width, p.height);
        return;
    }
    // Narrower than designed: the labels keep the width of their text, the sliders share
    // what is left in their design proportions.
    constexpr int gap = 60;
    // Both sums are in twips. Label widths are measured in pixels with 4 pixels to spare, then
    // converted; the longest text is measured, not the current one, so the row does not shift as
    // the percentage changes.
    int labels = 0, sliders = 0;
    for (const Place &p : row) {
        if (p.widest)
            labels += pixelsToTwips(p.w->fontMetrics().horizontalAdvance(QString::fromUtf8(p.widest)) + 4);
        else
            sliders += p.width;
    }
    // Six gaps are taken off, five between the widgets and one after the last. If the labels alone
    // fill the panel, room is 0: the sliders vanish and the labels may still run past the edge.
    const int room = std::max(0, panel - row[0].left - labels - gap * int(std::size(row)));
    // Sliders never grow past their design width. With a panel of 8000 and labels of 3000, room is
    // 8000 - 15 - 3000 - 360 = 4625, k is 4625 / 5565, about 0.83, and vsVolume gets 2480 of its
    // 2985 twips. The cast keeps the division from being cut to a whole number.
    const double k = std::min(1.0, double(room) / sliders);
    int x = row[0].left;
    for (const Place &p : row) {
        const int width = p.widest ? pixelsToTwips(p.w->fontMetrics().horizontalAdvance(QString::fromUtf8(p.widest)) + 4)
                                   : int(p.width * k);
        placeTwips(p.w, x, p.top, width, p.height);
        x += width + gap;
    }
}

// No release handler is connected to the buttons here, so the pressed look lasts until the picture
// is next set, for example by transportMouseMove.
void MainForm::transportMouseDown(ImageControl *button)
{
    showLook(this, button, Look::Press);
}

// Redraws all five buttons, so the one the mouse has left needs no leave event. It also brings a
// changed Tag into the picture, as Image1_Click sets only the Tag.
void MainForm::transportMouseMove(ImageControl *button)
{
    for (ImageControl *b : {Image1, Image5, Image3, Image4, Image6})
        showLook(this, b, b == button ? Look::Over : Look::Normal);
}

// Play and pause in one button, for the first player window only. The Tag, not the player, mostly
// decides which of the two is meant, so each branch must leave it matching the command it sent.
void MainForm::Image1_Click()
{
    const bool playing = Image1->Tag == QLatin1String("Playing");
    QWidget *w = PlayerWindows::first();
    // Without a window there is nothing to pause: a leftover "Playing" is only cleared, and it
    // takes the next click to start playback.
    if (!w) {
        if (playing)
            Image1->Tag = QString();
        else
            开始播放();
        return;
    }
    auto tag = [this](bool nowPlaying) { Image1->Tag = nowPlaying ? QStringLiteral("Playing") : QString(); };
    if (auto *wmp = qobject_cast<Form_WMP *>(w)) {
        auto &c = wmp->WindowsMediaPlayer1;
        // Play needs both an empty Tag and a control that reports paused; every other combination
        // sends pause and clears the Tag.
        if (!playing && c.playState() == WindowsMediaPlayer::wmppsPaused) {
            c.controls.play();
            tag(true);
        } else {
            c.controls.pause();
            tag(false);
        }
    } else if (auto *real = qobject_cast<Form_Real *>(w)) {
        // The control is null when it could not be created; the Tag then stays as it is.
        if (!real->RealAudio1)
            return;
        if (playing) {
            real->RealAudio1->Invoke(RealPlayerControl::kPause);
            tag(false);
            return;
        }
        // The two idle states need different commands: Play from stopped, PlayPause from paused.
        // In any other state nothing is sent and the Tag is kept.
        const int state = real->RealAudio1->Invoke(RealPlayerControl::kPlayState, DispatchKind::PropertyGet).value.toInt();
        if (state == RealPlayerControl::Stopped) {
            real->RealAudio1->Invoke(RealPlayerControl::kPlay);
            tag(true);
        } else if (state == RealPlayerControl::Paused) {
            real->RealAudio1->Invoke(RealPlayerControl::kPlayPause);
            tag(true);
        }
    } else if (auto *qt = qobject_cast<Form_QT *>(w)) {
        if (QuickTimeMovie *movie = qt->QTControl1.Movie()) {
            if (playing)
                movie->Pause();
            else
                movie->Play();
        }
        tag(!playing);
    } else if (auto *own = qobject_cast<frmPlayer *>(w)) {
        if (playing)
            own->cmdPause_Click();
        else
            own->cmdPlay_Click();
        tag(!playing);
    } else if (auto *flash = qobject_cast<Form_Flash *>(w)) {
        if (playing)
            flash->ShockwaveFlash1.StopPlay();
        else
            flash->ShockwaveFlash1.Play();
        tag(!playing);
    } else if (auto *dvd = qobject_cast<Form_DVD *>(w)) {
        if (playing) {
            dvd->MSWebDVD1.Pause();
        } else {
            // From pause, Play alone is sent; from any other state Stop goes first.
            if (dvd->MSWebDVD1.PlayState() != DvdControl::dvdState_Paused)
                dvd->MSWebDVD1.Stop();
            dvd->MSWebDVD1.Play();
        }
        tag(!playing);
    }
}

void MainForm::ucSliderProgress_MouseDown()
{
    // Held until the matching call with false at the end of ucSliderProgress_MouseUp.
    set音乐进度条按下(true);
    // The own player's position tick leaves the slider alone while it is held.
    for (QWidget *w : PlayerWindows::loaded())
        if (auto *own = qobject_cast<frmPlayer *>(w))
            own->blnDontMovePos = true;
}

// Sends the new position to every loaded player window, unlike Image1_Click, which serves only the
// first.
void MainForm::ucSliderProgress_MouseUp()
{
    // Read once before the loop, so all windows get the same target even if the slider is moved by
    // a report during the seeks.
    const int v = ucSliderProgress->Value();
    for (QWidget *w : PlayerWindows::loaded()) {
        // Form_WMP::reportProgress reports whole seconds, so the value goes back as seconds
        // without conversion.
        if (auto *wmp = qobject_cast<Form_WMP *>(w))
            wmp->WindowsMediaPlayer1.controls.setCurrentPosition(v);
        else if (auto *real = qobject_cast<Form_Real *>(w)) {
            if (real->RealAudio1)
                real->RealAudio1->Invoke(RealPlayerControl::kSetPosition, DispatchKind::Method, {v});
        } else if (auto *qt = qobject_cast<Form_QT *>(w)) {
            if (QuickTimeMovie *movie = qt->QTControl1.Movie())
                movie->setTime(v);
        } else if (auto *own = qobject_cast<frmPlayer *>(w)) {
            // The value is set first so that the release handler finds the new position when it
            // runs.
            own->sldPosition->setValue(v);
            own->sldPosition_MouseUp(1);
        }
        else if (auto *flash = qobject_cast<Form_Flash *>(w))
            flash->ShockwaveFlash1.GotoFrame(v); // not supported: the movie goes on where it is
        // The DVD window takes no seek.
    }
    // Cleared only after the last seek, so the hold covers the whole loop.
    set音乐进度条按下(false);
}

#pragma once
// frmPlayer: the own audio player window (APE and Ogg entries). It is never seen: it hides at
// load and at every paint. The main window drives it:
//
//   QString error;
//   frmPlayer *w = frmPlayer::load(&error);    // nullptr when no sound output could be made;
//                                              // error says why (without it: a warning box)
//   w->lvwFiles->ListItems().Clear();
//   w->PlaylistAddFile(path);
//   if (!w->PlaylistOpenFile(1)) { error = w->openError(); PlayerWindows::unload(w); }
//   w->cmdPause_Click(); w->cmdPlay_Click();
//   w->blnDontMovePos = true; ... w->sldPosition->setValue(ms); w->sldPosition_MouseUp(1);
//
// Decoding and the DSP chain run on the sound output's worker (Samples); status changes and the
// end of the stream come back on the UI thread. At the end the entry opens again, so it
// repeats until the main window unloads the window. When no entry of its list opens, the window
// stops and unloads itself, and the main window's auto-advance moves on.

#include "platform/sound/sound_interfaces.h"
#include "playback/own_player/dsp_chain.h"

#include <QImage>
#include <QWidget>

#include <memory>

class clsTimer;
class CommonDialog;
class ListView;
class MsgScroller;
class QCheckBox;
class QLabel;
class QMimeData;
class QPushButton;
class QSlider;
class TabStrip;
class ucSlider;

// The picture box the visualisations draw into: it keeps its image (AutoRedraw) and reports
// clicks.
class VisPicture : public QWidget {
    Q_OBJECT
public:
    explicit VisPicture(QWidget *parent = nullptr);
    // The picture, as large as the box.
    QImage &image();
    bool AutoRedraw = true;
    void Cls(); // clears to the back colour (black)

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void fitImage();
    QImage m_image;
};

class frmPlayer : public QWidget, public IDSOutCallback {
    Q_OBJECT
public:
    static frmPlayer *load(QString *error = nullptr);
    ~frmPlayer() override;

    // State the main window reads and writes.
    bool blnDontMovePos = false;
    int 播放状态 = 0; // 0 stopped, 1 paused, 2 playing

    std::shared_ptr<ISoundDevice> Device;
    std::shared_ptr<ISoundOut> SoundOut;
    std::shared_ptr<IEqualizer> EQ;
    std::shared_ptr<IAudioFilter> LowPass, HighPass;
    int VisType = 0;
    int CurrentIndex = 0;
    clsTimer *clsTimerPos = nullptr;
    clsTimer *clsTimerVis = nullptr;

    // Controls.
    ListView *lvwFiles = nullptr;
    QPushButton *cmdPLAdd = nullptr, *cmdPLRem = nullptr;
    MsgScroller *scrlTitle = nullptr;
    QWidget *picTimeVis = nullptr;
    VisPicture *picVis = nullptr;
    QLabel *lblVisName = nullptr, *lblTime = nullptr, *lblChannels = nullptr, *lblBitrate = nullptr,
           *lblSamplerate = nullptr;
    ucSlider *sldVolume = nullptr, *sldPan = nullptr, *sldPosition = nullptr;
    QPushButton *cmdPrev = nullptr, *cmdPlay = nullptr, *cmdPause = nullptr, *cmdStop = nullptr,
                *cmdNext = nullptr, *cmdOpen = nullptr;
    TabStrip *tabCtrl = nullptr;
    ListView *lvwTags = nullptr;
    QWidget *picTabEQ = nullptr, *picTabFX = nullptr;
    ucSlider *sldPreamp = nullptr;
    ucSlider *sldEQBand[DspChain::kBands] {};
    QCheckBox *chkEQ = nullptr;
    QLabel *lblDB[DspChain::kBands + 1] {};
    QLabel *lblEQBand[DspChain::kBands] {};
    QLabel *lblDBID[3] {};
    QLabel *lblPreamp = nullptr;
    QCheckBox *chkFXLowPass = nullptr, *chkFXHighPass = nullptr, *chkFXFlanger = nullptr, *chkFXEcho = nullptr;
    QSlider *sldFXLowPass = nullptr, *sldFXHighPass = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr;
    CommonDialog *dlg = nullptr;

    // Load and unload.
    void Form_Load();
    Q_INVOKABLE void Form_Unload();

    // Play list and transport.
    void PlaylistAddFile(const QString &file);
    bool PlaylistOpenFile(int index);
    // Why the last PlaylistOpenFile failed, in the user's words.
    QString openError() const { return m_openError; }
    void PlayListPlayNext();
    void PlayListPlayPrev();
    void cmdPlay_Click();
    void cmdPause_Click();
    void cmdStop_Click();
    void sldPosition_MouseUp(int shift);

    // Panels (frm_player_panels.cpp).
    bool ShowStreamInfo();
    void ClearPlaylist();
    void SetItemDuration(int index, int ms);
    QString GetItemPath(int index) const;
    void SetItemText(int index, const QString &text);
    void SetEQBand(int index);
    void ShowPreampDB();
    void openFiles(bool replaceList); // cmdOpen (true) and cmdPLAdd (false)
    void cmdPLRem_Click();
    void lvwFiles_DblClick();
    void lvwFiles_OLEDragDrop(const QMimeData *data);
    void tabCtrl_Click();
    void picVis_Click();
    void clsTimerPos_Timer();
    void clsTimerVis_Timer();
    // The shown name of a tag ("Author" -> "艺术家"); other names unchanged.
    static QString tagCaption(const QString &name);

    DspChain &chain() { return m_chain; }

    // IDSOutCallback
    void OnEndOfStream(ISoundOut *sndout) override;
    void OnStatusChanged(ISoundOut *sndout, int udeStat) override;
    void Samples(ISoundOut *sndout, int16_t *intSamples, int datalength, int channels) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    explicit frmPlayer(QWidget *parent = nullptr);
    void buildControls();
    void layoutControls();
    void connectControls();
    void prepareDsp(int rate);
    void sldPosition_Change();
    void unloadLater();
    bool openEntry(int index);
    bool openFailed(const QString &reason);
    QString m_loadError;
    QString m_openError;

    DspChain m_chain;
    bool m_unloaded = false;
    bool m_loadFailed = false;
};

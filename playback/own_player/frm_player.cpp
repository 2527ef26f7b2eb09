// The own audio player: load and unload, opening entries, transport, and the output's callbacks.
#include "playback/own_player/frm_player.h"

#include "controls/msg_scroller/msg_scroller.h"
#include "controls/uc_slider/uc_slider.h"
#include "core/cls_timer.h"
#include "platform/controls/list_view.h"
#include "platform/runtime/forms.h"
#include "platform/runtime/msg_box.h"
#include "platform/sound/decoder_stream.h"
#include "platform/sound/dsp_toolkit.h"
#include "platform/sound/equalizer.h"
#include "platform/sound/sound_device.h"
#include "playback/own_player/mod_dsp.h"
#include "playback/own_player/mod_functions.h"
#include "playback/own_player/mod_velmora_stream.h"
#include "playback/player_windows.h"
#include "shell/main_form.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QTimer>

#include <cmath>

frmPlayer *frmPlayer::load(QString *error)
{
    if (auto *w = Forms::Find<frmPlayer>(QStringLiteral("frmPlayer")))
        return w;
    auto *w = new frmPlayer;
    Forms::Load(w);
    w->Form_Load();
    if (Forms::IsLoaded(w))
        return w;
    // The sound output could not be set up: the window has unloaded itself. The caller that
    // knows the entry tells it; anyone else gets the warning here.
    if (error)
        *error = w->m_loadError;
    else
        MsgBox(w->m_loadError, Vb::vbExclamation);
    return nullptr;
}

frmPlayer::frmPlayer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmPlayer"));
    setWindowTitle(QStringLiteral("通OrvendaAPE播放模块"));
    buildControls();
    layoutControls();
    connectControls();
}

frmPlayer::~frmPlayer()
{
    // The worker calls Samples on this object until the output is gone.
    if (SoundOut)
        SoundOut->Stop();
    SoundOut.reset();
}

void frmPlayer::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // The window is never seen: whatever shows it, it hides again at its first paint.
    QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
}

void frmPlayer::Form_Load()
{
    hide();
    modVelmoraStream::ClearStreams();
    // The user-interface thread keeps its normal priority here: the sound output's own threads
    // ask for a high priority themselves, and a raised UI thread would only starve the desktop.
    modVelmoraStream::RegisterStream(std::make_shared<DecoderStream1>());
    modVelmoraStream::RegisterStream(std::make_shared<DecoderStream2>());
    modVelmoraStream::RegisterStream(std::make_shared<DecoderStream3>());
    modVelmoraStream::RegisterStream(std::make_shared<DecoderStream4>());
    modVelmoraStream::RegisterStream(std::make_shared<DecoderStream5>());
    modVelmoraStream::RegisterStream(std::make_shared<DecoderStream6>());

    EQ = std::make_shared<Equalizer>();
    Device = std::make_shared<SoundDevice>();
    modVelmoraStream::Dsp() = std::make_shared<DspToolkit>();
    clsTimerPos = new clsTimer(this);
    clsTimerVis = new clsTimer(this);
    clsTimerPos->setInterval(200);
    clsTimerVis->setInterval(50);
    connect(clsTimerPos, &clsTimer::timerTick, this, [this] { clsTimerPos_Timer(); });
    connect(clsTimerVis, &clsTimer::timerTick, this, [this] { clsTimerVis_Timer(); });
    EQ->SetSampleRate(44100);
    EQ->SetBands(DspChain::kBands);
    m_chain.setToolkit(modVelmoraStream::Dsp());
    m_chain.setEqualizer(EQ);

    if (!Device->Init(44100, 2, 16, QString())) {
        m_loadError = QStringLiteral("无法打开声音设备（Konnte DirectSound 8 (Default Device) nicht initialisieren!）");
        PlayerWindows::unload(this);
        return;
    }
    SoundOut = Device->CreateSoundOut();
    if (!SoundOut) {
        m_loadError = QStringLiteral("无法创建声音输出（Could not create SoundOut!）");
        PlayerWindows::unload(this);
        return;
    }
    SoundOut->SetFlagSetting(true);
    SoundOut->SetIntSetting(1);
}

void frmPlayer::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    cmdStop_Click();
    // Releasing the output joins its worker: no block reaches this window afterwards.
    SoundOut.reset();
    Device.reset();
    modVelmoraStream::ClearStreams();
    m_chain.setEqualizer(nullptr);
    m_chain.setLowPass(nullptr);
    m_chain.setHighPass(nullptr);
    EQ.reset();
    LowPass.reset();
    HighPass.reset();
    // The unload may come from inside a tick: the timers stop now and go later.
    for (clsTimer *t : {clsTimerPos, clsTimerVis}) {
        t->setEnabled(false);
        t->deleteLater();
    }
    clsTimerPos = nullptr;
    clsTimerVis = nullptr;
    PlayerWindows::reportIdle();
}

void frmPlayer::unloadLater()
{
    // Not from inside the output's own callback: unloading releases the output.
    QPointer<frmPlayer> self = this;
    QTimer::singleShot(0, this, [self] {
        if (self)
            PlayerWindows::unload(self);
    });
}

void frmPlayer::PlaylistAddFile(const QString &file)
{
    const QString ext = modFunctions::GetExtension(file);
    if (!modVelmoraStream::GetSupportedExtensions().join(QLatin1Char(';')).contains(ext, Qt::CaseInsensitive))
        return;
    ListItem item = lvwFiles->ListItems().Add(QString(), modFunctions::GetFileName(file));
    item.setTag(file);
}

bool frmPlayer::PlaylistOpenFile(int index)
{
    std::shared_ptr<IDecoderStream> &current = modVelmoraStream::CurrentStream();
    const bool ok = openEntry(index);
    if (!ok) {
        if (current)
            current->Close();
        if (SoundOut)
            SoundOut->Stop();
    }
    return ok;
}

bool frmPlayer::openFailed(const QString &reason)
{
    m_openError = reason;
    return false;
}

namespace {

QString decoderError(int code)
{
    switch (code) {
    case DecoderCannotRead:
        return QStringLiteral("文件无法打开");
    case DecoderWrongFormat:
        return QStringLiteral("文件内容与扩展名不符");
    case DecoderNoAudio:
        return QStringLiteral("文件里没有能解码的声音");
    case DecoderBroken:
        return QStringLiteral("文件已损坏，无法解码");
    case DecoderTruncated:
        return QStringLiteral("文件不完整");
    default:
        return QStringLiteral("文件无法解码");
    }
}

} // namespace

bool frmPlayer::openEntry(int index)
{
    std::shared_ptr<IDecoderStream> &current = modVelmoraStream::CurrentStream();
    m_openError.clear();
    ListItem item = lvwFiles->ListItems().Item(index);
    if (item.isNull())
        return openFailed(QStringLiteral("播放列表里没有这一项"));
    if (!SoundOut)
        return openFailed(QStringLiteral("没有声音输出"));
    const QString path = item.Tag().toString();
    if (current) {
        current->Close();
        SoundOut->Stop();
    }
    current = modVelmoraStream::FindStreamForFile(path);
    if (!current)
        return openFailed(QStringLiteral("没有能读这种文件的解码器"));
    if (const int code = current->Open(path); code != 0)
        return openFailed(decoderError(code));
    const int duration = current->Info().Duration;
    sldPosition->setMax(duration);
    const QString length = modFunctions::FormatMinSec(int(std::nearbyint(duration / 1000.0)));
    item.setSubItems(1, length);
    if (!ShowStreamInfo())
        return openFailed(QStringLiteral("不支持的声道数"));
    if (!SoundOut->Open(current, this))
        return openFailed(QStringLiteral("声音输出无法打开该文件"));
    SoundOut->SetVolume(sldVolume->Value());
    SoundOut->SetPan(sldPan->Value());
    scrlTitle->Clear();
    scrlTitle->AddItem(modFunctions::GetFileName(path) + QStringLiteral(" (") + length + QLatin1Char(')'));
    prepareDsp(SoundOut->SampleRate());
    if (!SoundOut->Play())
        return openFailed(QStringLiteral("声音输出无法开始播放"));
    CurrentIndex = index;
    return true;
}

void frmPlayer::prepareDsp(int rate)
{
    EQ->SetSampleRate(rate);
    for (int i = 0; i < DspChain::kBands; ++i)
        SetEQBand(i);
    IDspToolkit &dsp = *modVelmoraStream::Dsp();
    LowPass = dsp.CreateFilter(0, 0, float(sldFXLowPass->value()), float(rate), 1.5f);
    HighPass = dsp.CreateFilter(1, 0, float(sldFXHighPass->value()), float(rate), 1.5f);
    m_chain.setLowPass(LowPass);
    m_chain.setHighPass(HighPass);
    // The output is stopped here, so no block is in the echo line while it is renewed.
    modDSP::InitEcho(rate, 500, 0.4f);
}

void frmPlayer::PlayListPlayNext()
{
    // One pass over the list at most: when no entry opens, stop and go, so that the main
    // window's auto-advance moves on instead of the player trying for ever.
    const int count = lvwFiles->ListItems().Count();
    for (int tried = 0; tried < count; ++tried) {
        ++CurrentIndex;
        if (CurrentIndex > lvwFiles->ListItems().Count())
            CurrentIndex = 1;
        if (PlaylistOpenFile(CurrentIndex))
            return;
    }
    cmdStop_Click();
    unloadLater();
}

void frmPlayer::PlayListPlayPrev()
{
    --CurrentIndex;
    if (CurrentIndex < 1) {
        CurrentIndex = 1;
        return;
    }
    if (!PlaylistOpenFile(CurrentIndex))
        PlayListPlayNext();
}

void frmPlayer::cmdPlay_Click()
{
    if (SoundOut && !SoundOut->Play())
        MsgBox(QStringLiteral("Could not play!"), Vb::vbExclamation);
}

void frmPlayer::cmdPause_Click()
{
    if (SoundOut)
        SoundOut->Pause();
}

void frmPlayer::cmdStop_Click()
{
    if (!SoundOut)
        return;
    SoundOut->Stop();
    SoundOut->Seek(0, 0);
}

void frmPlayer::sldPosition_MouseUp(int /*shift*/)
{
    blnDontMovePos = false;
    if (!modVelmoraStream::CurrentStream() || !SoundOut)
        return;
    // Seconds in 32 bits: a 16-bit count would wrap after nine hours.
    SoundOut->Seek(int(std::nearbyint(sldPosition->Value() / 1000.0)), 1);
}

void frmPlayer::clsTimerPos_Timer()
{
    if (!SoundOut)
        return;
    const int position = SoundOut->Position();
    lblTime->setText(modFunctions::FormatMinSec(int(std::nearbyint(position / 1000.0))));
    if (!blnDontMovePos && position <= sldPosition->Max())
        sldPosition->setValue(position);
}

void frmPlayer::sldPosition_Change()
{
    if (blnDontMovePos)
        return;
    MainForm *main = MainForm::instance();
    if (!main || !main->ucSliderProgress)
        return;
    main->ucSliderProgress->setMax(sldPosition->Max());
    main->ucSliderProgress->setMin(sldPosition->Min());
    main->ucSliderProgress->setValue(sldPosition->Value());
}

void frmPlayer::OnEndOfStream(ISoundOut *)
{
    // With the one entry the main window gives, this opens the same file again.
    PlayListPlayNext();
}

void frmPlayer::OnStatusChanged(ISoundOut *, int udeStat)
{
    auto timers = [this](bool on) {
        if (clsTimerPos)
            clsTimerPos->setEnabled(on);
        if (clsTimerVis)
            clsTimerVis->setEnabled(on);
    };
    switch (udeStat) {
    case 1:
        timers(true);
        播放状态 = 2;
        break;
    case 2:
        timers(false);
        播放状态 = 1;
        break;
    case 0:
        timers(false);
        播放状态 = 0;
        break;
    default:
        break;
    }
    if (播放状态 == 2)
        PlayerWindows::reportPlaying();
    else
        PlayerWindows::reportIdle();
}

void frmPlayer::Samples(ISoundOut *, int16_t *intSamples, int datalength, int /*channels*/)
{
    m_chain.Process(intSamples, datalength);
}

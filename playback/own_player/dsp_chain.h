#pragma once
// DspChain: what the own audio player does to every block before it is heard, in this order:
// preamp (always, 0 dB included), echo, low-pass, high-pass, flanger, equaliser.
//
//   DspChain chain;                          // owned by the player window
//   chain.setToolkit(dsp);  chain.setEqualizer(eq);
//   chain.setLowPass(dsp->CreateFilter(0, 0, 10000, rate, 1.5f));   // any time, any thread
//   chain.setPreampTenths(-35);  chain.setEchoOn(true);              // from the next block on
//   chain.Process(block, datalength);        // the output's worker, datalength in bytes
//
// Switches and the preamp are atomics, read once per block; a filter is replaced whole, so a
// block never sees one half made. The echo line and the flanger are modDSP's (program-wide).
//
// The equaliser's band layout at an output rate: eqBand(rate, index) gives the centre, width and
// label that the player passes to IEqualizer::SetBand and shows.

#include "platform/sound/sound_interfaces.h"

#include <QString>

#include <atomic>
#include <memory>

class DspChain {
public:
    static constexpr int kBands = 5;

    void setToolkit(std::shared_ptr<IDspToolkit> toolkit);
    void setEqualizer(std::shared_ptr<IEqualizer> eq);
    void setLowPass(std::shared_ptr<IAudioFilter> filter);
    void setHighPass(std::shared_ptr<IAudioFilter> filter);
    std::shared_ptr<IAudioFilter> lowPass() const { return m_lowPass.load(); }
    std::shared_ptr<IAudioFilter> highPass() const { return m_highPass.load(); }

    void setPreampTenths(int tenths) { m_preampTenths.store(tenths); }
    void setEchoOn(bool on) { m_echo.store(on); }
    void setLowPassOn(bool on) { m_lowPassOn.store(on); }
    void setHighPassOn(bool on) { m_highPassOn.store(on); }
    void setFlangerOn(bool on) { m_flanger.store(on); }
    void setEqOn(bool on) { m_eq.store(on); }

    // One block of interleaved 16-bit samples, datalength bytes long, changed in place.
    void Process(int16_t *block, int datalength);

    struct Band {
        float centreHz = 0;
        float width = 0;      // ln of the ratio between neighbouring centres
        QString label;        // "80 Hz", "1 kHz"
    };
    // Five bands from 80 Hz to a third of the rate in equal ratios; nothing for a rate <= 0.
    static bool eqBand(int rate, int index, Band &band);
    // A gain in tenths of a dB as the labels show it: whole dB towards 0, "-3 dB".
    static QString gainLabel(int tenths);

private:
    std::atomic<std::shared_ptr<IDspToolkit>> m_toolkit;
    std::atomic<std::shared_ptr<IEqualizer>> m_eqObject;
    std::atomic<std::shared_ptr<IAudioFilter>> m_lowPass;
    std::atomic<std::shared_ptr<IAudioFilter>> m_highPass;
    std::atomic<int> m_preampTenths {0};
    std::atomic<bool> m_echo {false};
    std::atomic<bool> m_lowPassOn {false};
    std::atomic<bool> m_highPassOn {false};
    std::atomic<bool> m_flanger {false};
    std::atomic<bool> m_eq {false};
};

/*
 * Runs each audio block through the effect stages in place, and works out the equaliser's band
 * layout and the gain labels. The setters swap whole shared pointers into atomic slots. Process
 * takes its own copy of a slot for the length of a stage, so an object replaced meanwhile lives
 * until that stage is done. A stage whose object is null is skipped.
 */
#include "playback/own_player/dsp_chain.h"

#include "playback/own_player/mod_dsp.h"

#include <cmath>

void DspChain::setToolkit(std::shared_ptr<IDspToolkit> toolkit)
{
    m_toolkit.store(std::move(toolkit));
}

void DspChain::setEqualizer(std::shared_ptr<IEqualizer> eq)
{
    m_eqObject.store(std::move(eq));
}

void DspChain::setLowPass(std::shared_ptr<IAudioFilter> filter)
{
    m_lowPass.store(std::move(filter));
}

void DspChain::setHighPass(std::shared_ptr<IAudioFilter> filter)
{
    m_highPass.store(std::move(filter));
}

void DspChain::Process(int16_t *block, int datalength)
{
    if (!block || datalength <= 0)
        return;
    // The stages take the index of the last sample, not a count: 4096 bytes are 2048 samples, so
    // 2047.
    const int lastIndex = int(std::nearbyint(datalength / 2.0 - 1));
    // The preamp runs at 0 dB too; the toolkit leaves the block as it is then.
    if (const std::shared_ptr<IDspToolkit> dsp = m_toolkit.load())
        dsp->Amplify(block, lastIndex, float(m_preampTenths.load()) / 10, 0);
    if (m_echo.load())
        modDSP::ApplyEcho(block, lastIndex);
    if (m_lowPassOn.load())
        if (const std::shared_ptr<IAudioFilter> f = m_lowPass.load())
            f->Process(block, lastIndex);
    if (m_highPassOn.load())
        if (const std::shared_ptr<IAudioFilter> f = m_highPass.load())
            f->Process(block, lastIndex);
    if (m_flanger.load())
        modDSP::ApplyFlanger(block, lastIndex);
    if (m_eq.load())
        if (const std::shared_ptr<IEqualizer> eq = m_eqObject.load())
            eq->Process(block, lastIndex);
}

bool DspChain::eqBand(int rate, int index, Band &band)
{
    if (rate <= 0)
        return false;
    // At 44100, k is 14700 and a is 183.75. Its fourth root, about 3.68, is the step between
    // centres: roughly 80, 294, 1084, 3992 and 14700 Hz, the last labelled "14 kHz".
    const double k = std::nearbyint(rate / 3.0);
    const double a = k / 80;
    band.width = float(std::log(a) / 4);
    band.centreHz = float(80 * std::pow(a, index / 4.0));
    const double centre = 80 * std::pow(a, index / 4.0);
    band.label = centre > 1000 ? QString::number(qint64(std::trunc(centre / 1000))) + QStringLiteral(" kHz")
                               : QString::number(qint64(std::trunc(centre))) + QStringLiteral(" Hz");
    return true;
}

QString DspChain::gainLabel(int tenths)
{
    return QString::number(int(std::trunc(tenths / 10.0))) + QStringLiteral(" dB");
}

/*
 * Swaps the program's mixer backend for one kept in memory. Constructing a FakeMixer installs a
 * factory whose backends hold the same FakeCard through a shared pointer, so a test sets the
 * card's fields before the code under test opens a mixer and reads them back afterwards. Each
 * backend keeps its own open flag: until open() has succeeded, reads give nullopt and writes give
 * false.
 */
#pragma once

// A mixer for tests: every backend made while a FakeMixer lives shares its card.
#include "platform/mixer/mixer_backend.h"

#include <memory>

struct FakeCard {
    int openResult = 0;
    bool hardware = true;
    int opens = 0;
    std::optional<MixerBackend::Range> speakerRange = MixerBackend::Range{0, 65535};
    long speaker = 40000;
    bool speakerReadFails = false;
    std::optional<MixerBackend::Range> micRange = MixerBackend::Range{0, 65535};
    long mic = 1000;
    std::optional<MixerBackend::Levels> wave = MixerBackend::Levels{65535, 65535};
    int speakerWrites = 0;
};

class FakeMixerBackend : public MixerBackend {
public:
    explicit FakeMixerBackend(std::shared_ptr<FakeCard> card) : m_card(std::move(card)) {}
    int open() override
    {
        ++m_card->opens;
        // Any result but 0 leaves this backend closed, also when an earlier open() had worked.
        m_open = m_card->openResult == 0;
        return m_card->openResult;
    }
    bool hasSoundHardware() const override { return m_card->hardware; }
    std::optional<Range> range(Line line) override
    {
        if (!m_open)
            return std::nullopt;
        return line == Line::Speaker ? m_card->speakerRange : m_card->micRange;
    }
    std::optional<long> volume(Line line) override
    {
        if (!m_open || (line == Line::Speaker && m_card->speakerReadFails))
            return std::nullopt;
        return line == Line::Speaker ? m_card->speaker : m_card->mic;
    }
    bool setVolume(Line line, long value) override
    {
        if (!m_open)
            return false;
        if (line == Line::Speaker) {
            // The value is stored without a check against speakerRange, so a test sees the exact
            // number its caller sent: 60000 stays 60000 under a maximum of 50000.
            m_card->speaker = value;
            ++m_card->speakerWrites;
        } else {
            m_card->mic = value;
        }
        return true;
    }
    std::optional<Levels> waveLevels() override { return m_open ? m_card->wave : std::nullopt; }
    bool setWaveLevels(Levels levels) override
    {
        if (!m_open || !m_card->wave)
            return false;
        m_card->wave = levels;
        return true;
    }

private:
    std::shared_ptr<FakeCard> m_card;
    bool m_open = false;
};

// Puts the fake in place for its lifetime.
class FakeMixer {
public:
    FakeMixer() : card(std::make_shared<FakeCard>())
    {
        // The lambda copies the shared pointer, so backends made from it keep the card alive even
        // after the FakeMixer is gone.
        MixerBackends::setFactory([c = card] { return std::make_unique<FakeMixerBackend>(c); });
    }
    ~FakeMixer() { MixerBackends::setFactory({}); }
    FakeMixer(const FakeMixer &) = delete;
    FakeMixer &operator=(const FakeMixer &) = delete;
    std::shared_ptr<FakeCard> card;
};

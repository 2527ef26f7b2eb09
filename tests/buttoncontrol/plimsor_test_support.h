/*
 * Message boxes raised through the library become strings in the fixture, so a test can compare
 * them as plain text. The event log connects to a control's signals and appends one entry for
 * each, in order of arrival, until take() hands the list over and empties it. The bag is an
 * in-memory map behind the IPropertyBag interface, which a test can also fill or inspect directly
 * through its public map.
 */
#pragma once

// Shared by the Corvatile tests: a fixture that answers the library's message boxes and
// an event log of one control.
#include "corvatile/com.h"
#include "corvatile/message_box.h"
#include "corvatile/plimsor.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QVariantMap>

class PlimsorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The caption goes first: text "Bad" with caption "App" is stored as "App: Bad". The
        // handler captures this fixture, so it must not stay installed after the test.
        Corvatile::setMessageHandler([this](const QString &text, const QString &caption) {
            m_messages << caption + QStringLiteral(": ") + text;
        });
    }
    void TearDown() override { Corvatile::setMessageHandler(nullptr); }

    QStringList m_messages;
};

// Records every event and change notice of a control as "MouseDown(1,0,0,0)",
// "ValueChanged(true)", "Click", "Changed(Value)".
class EventLog {
public:
    explicit EventLog(Plimsor *control)
    {
        // Builds one slot per event name. The name is kept as a bare pointer, which is fine for
        // the string literals passed below.
        const auto mouse = [this](const char *name) {
            return [this, name](short &b, short &s, float &x, float &y) {
                m_entries << QStringLiteral("%1(%2,%3,%4,%5)").arg(QLatin1String(name)).arg(b).arg(s).arg(x).arg(y);
            };
        };
        // The control is the context object, so the connections end with it. The slots write into
        // this log, which must therefore exist for as long as the control can emit.
        QObject::connect(control, &Plimsor::mouseDown, control, mouse("MouseDown"));
        QObject::connect(control, &Plimsor::mouseMove, control, mouse("MouseMove"));
        QObject::connect(control, &Plimsor::mouseUp, control, mouse("MouseUp"));
        QObject::connect(control, &Plimsor::mouseExit, control, mouse("MouseExit"));
        QObject::connect(control, &Plimsor::click, control, [this] { m_entries << QStringLiteral("Click"); });
        QObject::connect(control, &Plimsor::valueChanged, control, [this](bool &v) {
            m_entries << QStringLiteral("ValueChanged(%1)").arg(v ? QStringLiteral("true") : QStringLiteral("false"));
        });
        QObject::connect(control, &Plimsor::propertyChanged, control,
                         [this](const QString &name) { m_entries << QStringLiteral("Changed(%1)").arg(name); });
    }
    // Each call returns only what was logged since the previous one.
    QStringList take()
    {
        QStringList e = m_entries;
        m_entries.clear();
        return e;
    }

private:
    QStringList m_entries;
};

// A container's property bag, on the stack of a test.
class Bag final : public IPropertyBag {
public:
    HRESULT QueryInterface(REFIID, void **ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are constants because the bag's lifetime is that of its scope; Release() never
    // deletes it.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    // An unknown name fails and leaves *v as the caller set it.
    HRESULT Read(const QString &name, QVariant *v) override
    {
        if (!values.contains(name))
            return E_INVALIDARG;
        *v = values.value(name);
        return S_OK;
    }
    HRESULT Write(const QString &name, const QVariant &v) override
    {
        values.insert(name, v);
        return S_OK;
    }
    HRESULT Remove(const QString &name) override
    {
        values.remove(name);
        return S_OK;
    }
    QVariantMap values;
};

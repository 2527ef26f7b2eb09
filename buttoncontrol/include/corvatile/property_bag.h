#pragma once

#include "corvatile/corvatile_export.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace Corvatile {

// A container's stored properties of one control: values under property names, over a
// key/value store. A value equal to the default given with it is not stored, and reading a
// name that is not stored gives the default.
class CORVATILE_EXPORT PropertyBag {
public:
    virtual ~PropertyBag();
    QVariant ReadProperty(const QString &name, const QVariant &defaultValue = QVariant()) const;
    void WriteProperty(const QString &name, const QVariant &value, const QVariant &defaultValue = QVariant());

    // The store.
    virtual bool contains(const QString &name) const = 0;
    virtual QVariant value(const QString &name) const = 0;
    virtual void setValue(const QString &name, const QVariant &value) = 0;
    virtual void remove(const QString &name) = 0;

    // Whether a value equals a default in the bag's sense: numbers (Booleans included)
    // by value, pictures and fonts by content, none equal to an empty picture.
    static bool sameValue(const QVariant &a, const QVariant &b);
};

// A bag over a map, with a byte form for hosts that keep it in a file.
class CORVATILE_EXPORT MemoryPropertyBag : public PropertyBag {
public:
    bool contains(const QString &name) const override { return m_values.contains(name); }
    QVariant value(const QString &name) const override { return m_values.value(name); }
    void setValue(const QString &name, const QVariant &value) override { m_values.insert(name, value); }
    void remove(const QString &name) override { m_values.remove(name); }

    const QVariantMap &values() const { return m_values; }
    QByteArray toBytes() const;
    // False when the bytes are not a stored bag (the bag is then empty).
    bool fromBytes(const QByteArray &bytes);

private:
    QVariantMap m_values;
};

} // namespace Corvatile

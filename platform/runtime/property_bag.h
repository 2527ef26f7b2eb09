#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// Design-time properties of a control, stored by the host under the property's name.
// A value equal to its default is not stored.
class PropertyBag {
public:
    virtual ~PropertyBag() = default;
    virtual QVariant ReadProperty(const QString &name, const QVariant &defaultValue) const = 0;
    virtual void WriteProperty(const QString &name, const QVariant &value, const QVariant &defaultValue) = 0;
};

// A property bag over a map, as hosts that build controls in code use.
class MemoryPropertyBag : public PropertyBag {
public:
    QVariant ReadProperty(const QString &name, const QVariant &defaultValue) const override;
    void WriteProperty(const QString &name, const QVariant &value, const QVariant &defaultValue) override;
    bool Contains(const QString &name) const { return m_values.contains(name); }
    const QVariantMap &Values() const { return m_values; }

private:
    QVariantMap m_values;
};

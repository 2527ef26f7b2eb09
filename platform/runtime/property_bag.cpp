/*
 * Keeps only values that differ from their defaults, so a read that finds no entry answers with
 * the default its caller passes.
 */
#include "platform/runtime/property_bag.h"

QVariant MemoryPropertyBag::ReadProperty(const QString &name, const QVariant &defaultValue) const
{
    auto it = m_values.constFind(name);
    return it == m_values.constEnd() ? defaultValue : it.value();
}

void MemoryPropertyBag::WriteProperty(const QString &name, const QVariant &value, const QVariant &defaultValue)
{
    if (value == defaultValue)
        m_values.remove(name);
    else
        m_values.insert(name, value);
}

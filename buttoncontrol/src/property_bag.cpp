/*
 * Decides which property values a bag stores and turns the in-memory bag into bytes and back.
 * WriteProperty leaves out values equal to their default and ReadProperty supplies the default
 * again, so both must be given the same default for a name.
 */
#include "corvatile/property_bag.h"

#include <QDataStream>
#include <QFont>
#include <QIODevice>
#include <QPixmap>

namespace Corvatile {

PropertyBag::~PropertyBag() = default;

bool PropertyBag::sameValue(const QVariant &a, const QVariant &b)
{
    const auto isNone = [](const QVariant &v) {
        // In Qt 6 a QVariant holding a null QPixmap does not count as null itself, so the picture
        // has to be asked.
        return !v.isValid() || v.isNull() || (v.metaType().id() == QMetaType::QPixmap && v.value<QPixmap>().isNull());
    };
    if (isNone(a) || isNone(b))
        return isNone(a) && isNone(b);
    const auto isNumber = [](const QVariant &v) {
        switch (v.metaType().id()) {
        case QMetaType::Bool:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return true;
        default:
            return false;
        }
    };
    // Numbers are compared by value across types: a short 1 equals an int 1, and true equals 1.
    if (isNumber(a) && isNumber(b))
        return a.toLongLong() == b.toLongLong();
    // QPixmap has no comparison of its own, so the pixels are compared as images.
    if (a.metaType().id() == QMetaType::QPixmap && b.metaType().id() == QMetaType::QPixmap)
        return a.value<QPixmap>().toImage() == b.value<QPixmap>().toImage();
    if (a.metaType().id() == QMetaType::QFont && b.metaType().id() == QMetaType::QFont)
        return a.value<QFont>() == b.value<QFont>();
    return a == b;
}

QVariant PropertyBag::ReadProperty(const QString &name, const QVariant &defaultValue) const
{
    return contains(name) ? value(name) : defaultValue;
}

void PropertyBag::WriteProperty(const QString &name, const QVariant &v, const QVariant &defaultValue)
{
    // Removing the name also drops an older stored value, which would otherwise return at the next
    // read.
    if (sameValue(v, defaultValue))
        remove(name);
    else
        setValue(name, v);
}

namespace {
constexpr quint32 kBagMagic = 0x43525642; // "CRVB"
constexpr quint16 kBagVersion = 1;
} // namespace

QByteArray MemoryPropertyBag::toBytes() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << kBagMagic << kBagVersion << m_values;
    return bytes;
}

bool MemoryPropertyBag::fromBytes(const QByteArray &bytes)
{
    // Clearing first means that a failed load leaves the bag empty. Input too short for the header
    // reads as zeros and fails the magic test.
    m_values.clear();
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint16 version = 0;
    in >> magic >> version;
    if (magic != kBagMagic || version != kBagVersion)
        return false;
    QVariantMap values;
    in >> values;
    if (in.status() != QDataStream::Ok)
        return false;
    m_values = values;
    return true;
}

} // namespace Corvatile

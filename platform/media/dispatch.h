#pragma once

// Calls by dispatch id, as the hosted controls were driven: one entry point per adapter,
//   DispatchResult r = control.Invoke(260, DispatchKind::PropertyGet);
//   if (r.ok) state = r.value.toInt();
// A call the control does not know, or that fails, gives ok = false and a description in
// error; callers that ignore errors simply do not look.

#include <QString>
#include <QVariant>

enum class DispatchKind { Method, PropertyGet, PropertyPut };

struct DispatchResult {
    bool ok = true;
    QVariant value;
    QString error;

    static DispatchResult done(const QVariant &value = QVariant()) { return {true, value, QString()}; }
    static DispatchResult fail(const QString &error) { return {false, QVariant(), error}; }
    static DispatchResult unknown(int dispId)
    {
        return fail(QStringLiteral("对象不支持该属性或方法 (%1)").arg(dispId));
    }
};

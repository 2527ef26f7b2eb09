/*
 * Deletes objects waiting on deleteLater, then runs other pending events.
 */
#include "platform/runtime/do_events.h"

#include <QCoreApplication>

void DoEvents()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

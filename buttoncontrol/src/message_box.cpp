/*
 * Passes a message to the handler set through setMessageHandler or, when that is empty, shows it
 * in a modal box that blocks the caller until it is closed.
 */
#include "corvatile/message_box.h"

#include <QApplication>
#include <QMessageBox>

namespace Corvatile {

namespace {

MessageHandler &handler()
{
    static MessageHandler h;
    return h;
}

} // namespace

void setMessageHandler(MessageHandler h)
{
    handler() = std::move(h);
}

void showMessage(const QString &text)
{
    const QString caption = QStringLiteral("Corvatile");
    if (handler()) {
        handler()(text, caption);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

} // namespace Corvatile

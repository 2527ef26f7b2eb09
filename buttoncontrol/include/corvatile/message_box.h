#pragma once

#include "corvatile/corvatile_export.h"

#include <QString>

#include <functional>

namespace Corvatile {

// Every message the library shows passes here. With a handler installed (a host showing
// its own boxes, a test) the handler gets the text and caption and no box is shown;
// otherwise a modal box with an OK button appears, captioned "Corvatile".
using MessageHandler = std::function<void(const QString &text, const QString &caption)>;
CORVATILE_EXPORT void setMessageHandler(MessageHandler handler);
CORVATILE_EXPORT void showMessage(const QString &text);

} // namespace Corvatile

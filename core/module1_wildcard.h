#pragma once

// File patterns of Module1: "*" any run of characters, "?" one character, nothing else special
// ("[" and "]" are ordinary: our own names carry "[0001]").
//
//   QRegularExpression rx(QRegularExpression::anchoredPattern(Module1::wildcardExpression("*.mp3")));

#include <QString>

namespace Module1 {

// The regular expression of one pattern, not anchored.
QString wildcardExpression(const QString &pattern);

} // namespace Module1

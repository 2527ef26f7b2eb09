#pragma once

// Why a file operation failed, in the user's words with the system's own text after it:
//   SystemErrorText::describe(ENAMETOOLONG)  // "文件名太长（File name too long）"
// An error without words of ours gives "系统错误" and the system's text.

#include <QString>

namespace SystemErrorText {

QString describe(int err);

} // namespace SystemErrorText

#pragma once

// Opens the maker's pages in the desktop's browser and the feedback mail in its mail program.
// Where nothing on the desktop can open them, the user is told so, with the address to open
// or write to by hand:
//   PageOpener::openPage(UserSettings::HomePage());
//   PageOpener::openMail(link, UserSettings::FeedbackMail());

#include <QString>

namespace PageOpener {

bool openPage(const QString &address);
// link: the whole mailto link; to: the address it writes to, for the user to write by hand.
bool openMail(const QString &link, const QString &to);

} // namespace PageOpener

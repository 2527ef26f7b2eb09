#pragma once

// What must hold before the first embedded browser starts, kept free of QtWebEngine so the
// program can call it without mapping the browser libraries.
//
//   WebSandbox::prepare();   // then load the module that creates the first QWebEngine object
#include <QStringList>

namespace WebSandbox {

// Chromium's browser process refuses to start as root with its sandbox on (root can leave
// any sandbox anyway); for any other user the sandbox stays on. The browser also draws
// through a context shared with the application's OpenGL contexts: Qt makes that one at
// start-up only when asked before the application exists, which would map the OpenGL driver
// at every start, so it is made here, the first time a browser is needed.
void prepare();

// Where a browser module may be, in the order to try: the file named by envVar when set,
// beside the program, the installed lib/quorbel, then the build tree's copy (builtPath).
QStringList moduleCandidates(const char *envVar, const QString &fileName, const QString &builtPath);

} // namespace WebSandbox

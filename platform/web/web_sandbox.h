#pragma once

// What must hold before the first embedded browser starts, kept free of QtWebEngine so the
// program can call it without mapping the browser libraries.
//
//   WebSandbox::prepare();   // then create the first QWebEngine object
namespace WebSandbox {

// Chromium's browser process refuses to start as root with its sandbox on (root can leave
// any sandbox anyway); for any other user the sandbox stays on.
void prepare();

} // namespace WebSandbox

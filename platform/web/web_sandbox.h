#pragma once

// What must hold before the first embedded browser starts, kept free of QtWebEngine so the
// program can call it without mapping the browser libraries.
//
//   WebSandbox::prepareApplication();   // in main(), before the QApplication
//   WebSandbox::prepare();              // then create the first QWebEngine object
namespace WebSandbox {

// The browser draws through OpenGL contexts shared with the application's; Qt must know
// before the application object exists, even though the browser is loaded much later.
void prepareApplication();

// Chromium's browser process refuses to start as root with its sandbox on (root can leave
// any sandbox anyway); for any other user the sandbox stays on.
void prepare();

} // namespace WebSandbox

#pragma once

// A later start's end of the single-instance link (see dde_link.h for the protocol).
//
//   if (!DdeClient::sendExecute(commandLine, 5000)) ...the first instance did not take it...
//
// sendExecute connects to the first instance's socket, retrying until the time runs out
// (the first instance may still be starting), sends one framed string and waits for the
// acknowledgement. The string is sent at most once: only failed connections are retried.
// True only when the first instance said it queued the string; false when
// it refused it, the text is too long, or nobody answered in time. Blocking; needs no
// event loop.

#include <QString>

class DdeClient {
public:
    static constexpr int kDefaultTimeoutMs = 5000;

    static bool sendExecute(const QString &text, int timeoutMs = kDefaultTimeoutMs);
    // The same against an explicit socket path (tests, tools).
    static bool sendExecuteTo(const QString &socketPath, const QString &text, int timeoutMs = kDefaultTimeoutMs);
};

#pragma once

// What the server and the client of the single-instance link share.
//
// The link keeps the names of the DDE conversation it replaces: application "Orvenda", topic
// "FormDDE". It lives in a per-user folder, $XDG_RUNTIME_DIR/Orvenda (mode 0700, owned by
// the user; when XDG_RUNTIME_DIR is unset or too long for a socket path,
// <temp>/orvenda-runtime-<uid>):
//   Orvenda.FormDDE        the local socket of the first instance
//   Orvenda.FormDDE.lock   the lock file held by the first instance for its whole run
//
// One conversation carries exactly one execute string:
//   client -> server   "ODDE" (4 bytes), length N (4 bytes, big-endian), N bytes of UTF-8
//   server -> client   one byte: kAck once the whole frame is in, kNak when it was refused
//   client -> server   one byte: kConfirm, unless the client gave up meanwhile
// N is at most kMaxMessageBytes; the server reads the frame under kReadTimeoutMs and takes
// the string only on the confirmation (waited for kConfirmTimeoutMs). So a client that ran
// out of time while the first instance was stopped or swamped, and says so, never has its
// string played after all; and one that confirmed has it queued in the first instance, on a
// thread of the link's own, whatever the user-interface thread is doing.

// The constants, and the Qt-free client a later start uses, are in dde_wire.h.

#include "platform/dde/dde_wire.h"

#include <QByteArray>
#include <QString>

namespace Dde {

// The per-user folder of the link, created 0700 when missing. Gives "" when it cannot be
// made safe (not a folder, owned by another user, a symbolic link).
QString linkFolder();
// The socket and lock file in that folder ("" when the folder is unusable).
QString socketPath();
QString lockPath();

// One framed message; empty when the text is longer than kMaxMessageBytes in UTF-8.
QByteArray encodeFrame(const QString &text);

// Result of looking at the bytes received so far.
struct FrameParse {
    enum class State { NeedMore, Complete, Invalid } state = State::NeedMore;
    QString text;     // Complete: the message
    QString reason;   // Invalid: why it was refused
};
FrameParse parseFrame(const QByteArray &bytes);

} // namespace Dde

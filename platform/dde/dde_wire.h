#pragma once

// The single-instance link in plain C++ and POSIX, without Qt: what a later start needs to
// hand its command line over before it loads anything (see dde_link.h for the protocol).
//
//   int fd = -1;
//   switch (DdeWire::takeFirstLock(&fd)) {
//   case DdeWire::Lock::Held:  return DdeWire::sendExecute(DdeWire::socketPath(), line, 5000) ? 0 : 1;
//   case DdeWire::Lock::Taken: DdeWire::passLockOn(fd); ...exec the player...
//   case DdeWire::Lock::Failed: ...run alone...
//   }
//
// The player adopts a lock handed on this way with adoptLock() (DdeServer does).

#include <string>
#include <string_view>

namespace Dde {

inline constexpr char kApplication[] = "Orvenda";
inline constexpr char kTopic[] = "FormDDE";
inline constexpr char kMagic[4] = {'O', 'D', 'D', 'E'};
inline constexpr int kHeaderBytes = 8;
inline constexpr int kMaxMessageBytes = 32 * 1024;
inline constexpr int kReadTimeoutMs = 2000;
inline constexpr char kAck = 0x06;
inline constexpr char kNak = 0x15;
inline constexpr char kConfirm = 0x11;
// Instead of kAck: the first instance is ending and takes nothing more. The sender waits for
// it to let go of the lock and starts a new player itself.
inline constexpr char kEnding = 0x04;
// How long a sender told kEnding waits for the ending player to let go (its exit compacts
// the database, which takes seconds on a big file).
inline constexpr int kEndingWaitMs = 120000;
// How long the first instance waits for the confirmation after its kAck.
inline constexpr int kConfirmTimeoutMs = 5000;

} // namespace Dde

namespace DdeWire {

// The per-user folder of the link, created 0700 when missing; "" when it cannot be made safe.
std::string linkFolder();
std::string socketPath();
std::string lockPath();

// One framed message; "" when the text is longer than the bound.
std::string encodeFrame(std::string_view utf8);

enum class Lock { Taken, Held, Failed };
// Takes the first instance's lock without waiting. Taken: *fd holds it (close-on-exec).
Lock takeFirstLock(int *fd);
// Keeps the taken lock across exec() of the player, which adopts it.
bool passLockOn(int fd);
// The lock this process was handed by the command that started it, or -1. Once only.
int adoptLock();

// Connects (retrying while nobody listens yet), sends one string, waits for the answer and
// confirms it. True only when the confirmation went out: from then on the first instance
// has the string, and without it the string is dropped there. Sent at most once.
bool sendExecute(const std::string &socketPath, std::string_view utf8, int timeoutMs);

// What a later start does with its line: hand it to the running player, or, when that player
// is ending (it said so, or its socket went), wait until it let go of the lock and become the
// first instance itself. An attempt that ended without the confirmation is made again while
// there is time: the player takes a line only on its confirmation, so none plays twice.
enum class Outcome {
    Taken,    // the running player has the line
    First,    // the lock is ours now (*lockFd): start the player with the line
    Refused,  // the player refused the line itself (too long, bad frame)
    Failed,   // nobody took it in time
};
Outcome handOver(const std::string &socketPath, std::string_view utf8, int timeoutMs, int *lockFd);

} // namespace DdeWire

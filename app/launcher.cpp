// The `quorbel` command. A later start hands its command line to the running player and
// ends before anything of the player is loaded; the first start goes on as the player
// itself (quorbel-app beside this program), keeping the lock that makes it the first. A start
// while the running player exits waits for it to end and then goes on as the first.
#include "platform/dde/command_line.h"
#include "platform/dde/dde_wire.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kHandOverMs = 5000;

std::string ownFolder()
{
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return std::string();
    const std::string self(buffer.data(), std::size_t(n));
    const std::size_t slash = self.rfind('/');
    return slash == std::string::npos ? std::string() : self.substr(0, slash);
}

} // namespace

int main(int argc, char **argv)
{
    int lock = -1;
    switch (DdeWire::takeFirstLock(&lock)) {
    case DdeWire::Lock::Held: {
        // Paths go out absolute: the running player has another working folder. An empty
        // line asks it to show its window.
        const std::string line = CommandLine::absolute(CommandLine::join(argc - 1, argv + 1), CommandLine::workingFolder());
        switch (DdeWire::handOver(DdeWire::socketPath(), line, kHandOverMs, &lock)) {
        case DdeWire::Outcome::Taken:
            return 0;
        case DdeWire::Outcome::First:
            // The running player was ending: this start becomes the player, with its line.
            DdeWire::passLockOn(lock);
            break;
        case DdeWire::Outcome::Refused:
            std::fprintf(stderr, "quorbel: the running player refused the command line\n");
            return 1;
        case DdeWire::Outcome::Failed:
            std::fprintf(stderr, "quorbel: the running player did not take the command line\n");
            return 1;
        }
        break;
    }
    case DdeWire::Lock::Taken:
        DdeWire::passLockOn(lock);
        break;
    case DdeWire::Lock::Failed:
        // No link can be made here: the player runs alone.
        break;
    }
    const std::string program = ownFolder() + "/quorbel-app";
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "quorbel: %s: %s\n", program.c_str(), std::strerror(errno));
    return 127;
}

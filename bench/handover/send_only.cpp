// The reference of the hand-over bench: a process that only connects to the running
// player's socket, sends one framed string, waits for the acknowledgement and confirms it.
//   handover_send_only <socket> <text>
#include <cstdint>
#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 64;
    const std::string text = argv[2];
    std::string frame = "ODDE";
    const auto len = std::uint32_t(text.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        frame += char((len >> shift) & 0xFF);
    frame += text;
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, argv[1], sizeof addr.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        return 1;
    if (::write(fd, frame.data(), frame.size()) != ssize_t(frame.size()))
        return 1;
    char answer = 0;
    const char confirm = 0x11;
    const bool ok = ::read(fd, &answer, 1) == 1 && answer == 0x06 && ::write(fd, &confirm, 1) == 1;
    ::close(fd);
    return ok ? 0 : 1;
}

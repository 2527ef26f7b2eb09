/*
 * Gives the tag readers bounds-checked access to a file or a block of memory. The public reads of
 * ByteSource compare the request with size() and only then call the virtual fetch, so the
 * implementations rely on a range already checked. A failed read is reported by false, or by an
 * empty array from readUpTo.
 */
#include "library/tags/byte_source.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ModuleMusic {

bool ByteSource::readInto(std::uint64_t offset, void *buffer, std::size_t n)
{
    if (!contains(offset, n))
        return false;
    return n == 0 || fetch(offset, buffer, n);
}

bool ByteSource::read(std::uint64_t offset, std::size_t n, QByteArray &out)
{
    // The second test is needed because QByteArray sizes are signed.
    if (!contains(offset, n) || n > std::size_t(std::numeric_limits<qsizetype>::max()))
        return false;
    QByteArray bytes(qsizetype(n), Qt::Uninitialized);
    if (n != 0 && !fetch(offset, bytes.data(), n))
        return false;
    // The caller's array is replaced only after a full read; on failure it keeps its content.
    out = std::move(bytes);
    return true;
}

QByteArray ByteSource::readUpTo(std::uint64_t offset, std::size_t n)
{
    const std::uint64_t total = size();
    if (offset >= total)
        return {};
    // With 100 bytes in the source, 20 asked for at offset 90 become 10.
    const std::size_t available = std::size_t(std::min<std::uint64_t>(n, total - offset));
    QByteArray out;
    read(offset, available, out);
    return out;
}

FileSource::FileSource(const QString &path)
{
    // O_NONBLOCK: opening a FIFO or a terminal must not wait for a writer; such files are
    // turned away by the fstat below.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return;
    struct stat st {};
    // Checks the descriptor already opened, so the file tested is the file read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return;
    }
    // Set only after the checks, so isOpen() implies a regular file. The size is taken once and
    // does not follow later growth.
    m_fd = fd;
    m_size = std::uint64_t(st.st_size);
}

FileSource::~FileSource()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileSource::fetch(std::uint64_t offset, void *buffer, std::size_t n)
{
    auto *out = static_cast<char *>(buffer);
    while (n > 0) {
        // pread may deliver fewer bytes than asked for, so the loop continues with the rest.
        const ssize_t got = ::pread(m_fd, out, n, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // A file that shrank under the reader ends the read.
        if (got <= 0)
            return false;
        out += got;
        offset += std::uint64_t(got);
        n -= std::size_t(got);
    }
    return true;
}

bool MemorySource::fetch(std::uint64_t offset, void *buffer, std::size_t n)
{
    std::memcpy(buffer, m_bytes.constData() + offset, n);
    return true;
}

bool isRegularFile(const QString &path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace ModuleMusic

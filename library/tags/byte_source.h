#pragma once

// Bounded reads for the tag readers: every read names a 64-bit offset and a length and is
// checked against the size of the source before anything is touched.
//   FileSource file(path);           // regular files only; a FIFO or device never blocks
//   if (!file.isOpen()) return false;
//   QByteArray head;
//   if (!file.read(0, 10, head)) ... // exactly 10 bytes or false
//   MemorySource mem(bytes);         // the same over bytes already in memory (tests, fuzzing)

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace ModuleMusic {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;

    // Exactly n bytes at offset into buffer; false (buffer untouched) when they are not there.
    bool readInto(std::uint64_t offset, void *buffer, std::size_t n);
    // Exactly n bytes at offset; false when they are not there.
    bool read(std::uint64_t offset, std::size_t n, QByteArray &out);
    // Up to n bytes at offset: fewer at the end of the source, none past it.
    QByteArray readUpTo(std::uint64_t offset, std::size_t n);
    // Whether [offset, offset + n) lies inside the source (no overflow).
    bool contains(std::uint64_t offset, std::uint64_t n) const
    {
        const std::uint64_t total = size();
        return offset <= total && n <= total - offset;
    }

protected:
    // Reads exactly n bytes known to lie inside the source.
    virtual bool fetch(std::uint64_t offset, void *buffer, std::size_t n) = 0;
};

class FileSource : public ByteSource {
public:
    explicit FileSource(const QString &path);
    ~FileSource() override;
    FileSource(const FileSource &) = delete;
    FileSource &operator=(const FileSource &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    std::uint64_t size() const override { return m_size; }

protected:
    bool fetch(std::uint64_t offset, void *buffer, std::size_t n) override;

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    MemorySource(const std::uint8_t *data, std::size_t n)
        : m_bytes(reinterpret_cast<const char *>(data), qsizetype(n)) {}
    std::uint64_t size() const override { return std::uint64_t(m_bytes.size()); }

protected:
    bool fetch(std::uint64_t offset, void *buffer, std::size_t n) override;

private:
    QByteArray m_bytes;
};

// Whether path names a regular file (symbolic links followed); never opens it.
bool isRegularFile(const QString &path);

} // namespace ModuleMusic

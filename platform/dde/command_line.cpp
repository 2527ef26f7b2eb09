/*
 * Builds the text that a start passes on: join() flattens the arguments into one line, and
 * absolute() ties a relative path to a folder such as the one from workingFolder(). Paths are
 * worked out by text alone; the disk is consulted just in join(), to decide whether outer blanks
 * belong to a name.
 */
#include "platform/dde/command_line.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace CommandLine {

std::string join(int count, const char *const *arguments)
{
    std::string line;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            line += ' ';
        for (const char *c = arguments[i]; *c; ++c)
            if (*c != '"')
                line += *c;
    }
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    // A name may end in a blank ("tb.wav "): blanks go only when the line as given names
    // nothing (relative to the working folder, as the caller then makes it absolute).
    struct stat st {};
    // Asked only when trimming would change the line. lstat also finds a link whose target is
    // gone.
    if ((first > 0 || line.back() == ' ') && ::lstat(line.c_str(), &st) == 0)
        return line;
    // For " a b " first is 1 and the last non-blank is at 3, so 3 characters remain: "a b".
    return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

bool isRelativePath(std::string_view text)
{
    if (text.empty() || text.front() == '/' || text.find("://") != std::string_view::npos)
        return false;
    // "file:" without slashes is no path either; leave it to the URL rules.
    static constexpr std::string_view kFile = "file:";
    if (text.size() >= kFile.size()) {
        bool file = true;
        // Case is ignored, so "FILE:x" is no relative path. The cast is needed because tolower is
        // undefined for most negative values.
        for (std::size_t i = 0; i < kFile.size() && file; ++i)
            file = std::tolower(static_cast<unsigned char>(text[i])) == kFile[i];
        if (file)
            return false;
    }
    return true;
}

std::string absolute(std::string_view text, std::string_view folder)
{
    if (!isRelativePath(text) || folder.empty() || folder.front() != '/')
        return std::string(text);
    const std::string whole = std::string(folder) + '/' + std::string(text);
    std::vector<std::string_view> parts;
    std::string_view rest(whole);
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        // Against "/home/a", "../b//c" collects home and a, drops a, then adds b and c:
        // "/home/b/c". At the root there is nothing to drop.
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (std::string_view p : parts) {
        out += '/';
        out += p;
    }
    return out.empty() ? std::string("/") : out;
}

std::string workingFolder()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()))
            return std::string(buffer.data());
        // Only a buffer that is too small is worth another try. Doubling ends once one above 1 MiB
        // has failed too.
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace CommandLine

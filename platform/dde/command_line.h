#pragma once

// The command line of a start as one text, in plain C++ so that a later start can hand it
// over before it loads anything.
//
//   std::string line = CommandLine::absolute(CommandLine::join(argc - 1, argv + 1), cwd);
//
// join(): the arguments joined by one space, every double quote removed, spaces trimmed
// unless the line as given names something on the disk.
// absolute(): a relative path made absolute against the given folder (".", ".." and
// doubled slashes resolved by text); absolute paths, addresses ("scheme://") and "file:"
// texts come back unchanged, as does "". Its result for an absolute path is the same.

#include <string>
#include <string_view>

namespace CommandLine {

std::string join(int count, const char *const *arguments);
bool isRelativePath(std::string_view text);
std::string absolute(std::string_view text, std::string_view folder);
// The process's working folder ("" when it cannot be read).
std::string workingFolder();

} // namespace CommandLine

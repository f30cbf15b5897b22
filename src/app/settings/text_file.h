// Reading the small text files of the working directory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace settings {

// True only when a file, not a folder, exists at path.
bool FileExists(const std::filesystem::path& path);

// Splits text at CR LF, lone CR and lone LF. A break at the very end adds no empty
// line; an empty text has no lines. Lines are not trimmed.
std::vector<std::string> SplitLines(const std::string& text);

// The whole file as UTF-8 text, decoded by its byte-order mark (UTF-8, UTF-16 LE,
// UTF-16 BE); without one, in the system's code page. Throws std::runtime_error
// naming the file when it cannot be read.
std::string ReadTextByByteOrderMark(const std::filesystem::path& path);

// The whole file as UTF-8 text, a UTF-8 byte-order mark skipped.
std::string ReadUtf8Text(const std::filesystem::path& path);

}  // namespace settings

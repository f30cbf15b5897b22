// Reading the small text files of the working directory.
#pragma once

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace settings {

// True only when a file, not a folder, exists at path.
bool FileExists(const std::filesystem::path& path);

// Splits text at CR LF, lone CR and lone LF, up to maxLines lines. A break at the
// very end adds no empty line; an empty text has no lines. Lines are not trimmed.
std::vector<std::string> SplitLines(const std::string& text,
                                    size_t maxLines = std::numeric_limits<size_t>::max());

// The whole file as UTF-8 text, decoded by its byte-order mark (UTF-8, UTF-16 LE,
// UTF-16 BE); without one, in the system's code page. Throws std::runtime_error
// naming the file when it cannot be read.
std::string ReadTextByByteOrderMark(const std::filesystem::path& path);

struct TextHead {
  std::string text;
  bool cut = false;  // the file went on beyond the text
};

// The file as UTF-8 text, a UTF-8 byte-order mark skipped, read no further than its
// first maxBytes bytes; when it is longer, only the whole lines within them.
TextHead ReadUtf8TextHead(const std::filesystem::path& path, size_t maxBytes);

}  // namespace settings

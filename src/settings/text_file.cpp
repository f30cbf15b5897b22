/*
 * Turns the bytes of a file into UTF-8 text, and text into lines. Both readers get their bytes
 * from ReadBytes, which reports a failure with the file's name. One then picks a decoder by the
 * leading bytes; the other takes the bytes as UTF-8 and drops an unfinished last line when the
 * file is too long.
 */
#include "settings/text_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "platform/code_page.h"
#include "text/utf16.h"
#include "text/utf8.h"

namespace settings {

namespace {

// At most maxBytes of the file's first bytes.
std::string ReadBytes(const std::filesystem::path& path,
                      size_t maxBytes = std::numeric_limits<size_t>::max()) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw std::runtime_error("Cannot open file \"" + platform::PathToUtf8(path) + "\". " +
                             std::strerror(errno));
  }
  try {
    std::string bytes;
    for (std::istreambuf_iterator<char> byte(file), end; byte != end && bytes.size() < maxBytes;
         ++byte)
      bytes += *byte;
    if (!file.bad()) return bytes;
  } catch (const std::exception&) {
    // The stream buffer reports a failed read by throwing; reported below with the name.
  }
  throw std::runtime_error("Cannot read file \"" + platform::PathToUtf8(path) + "\".");
}

// Pairs the bytes by hand, so the result does not depend on the machine's own byte order:
// little-endian 42 30 gives the unit 0x3042. An odd last byte is left out by the division. The
// byte-order mark is still in front here; Utf8FromUtf16 removes it.
std::string Utf16BytesToUtf8(std::string_view bytes, bool bigEndian) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    const auto high = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 0 : 1)]);
    const auto low = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 1 : 0)]);
    units[i] = static_cast<char16_t>(high << 8 | low);
  }
  return text::Utf8FromUtf16(units);
}

}  // namespace

bool FileExists(const std::filesystem::path& path) {
  // With an error code the check does not throw: a path that cannot be examined counts as no file.
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

std::vector<std::string> SplitLines(const std::string& text, size_t maxLines) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size() && lines.size() < maxLines) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    // CR LF is one break: in "a\r\nb" the break is at 1 and the next line starts at 3. LF CR is
    // two breaks with an empty line between them.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

std::string ReadTextByByteOrderMark(const std::filesystem::path& path) {
  const std::string bytes = ReadBytes(path);
  const std::string_view view(bytes);
  if (view.starts_with(text::kUtf8ByteOrderMark)) return text::ValidUtf8(view);
  if (view.starts_with("\xFF\xFE")) return Utf16BytesToUtf8(view, false);
  if (view.starts_with("\xFE\xFF")) return Utf16BytesToUtf8(view, true);
  return platform::FromSystemCodePage(view);
}

TextHead ReadUtf8TextHead(const std::filesystem::path& path, size_t maxBytes) {
  // The one byte beyond the limit only shows whether the file goes on.
  std::string bytes = ReadBytes(path, maxBytes + 1);
  const bool cut = bytes.size() > maxBytes;
  if (cut) {
    // With maxBytes 5, "ab\ncde" keeps "ab\n". A first line that does not end within the limit
    // leaves an empty text.
    const size_t lastBreak = bytes.find_last_of("\r\n", maxBytes - 1);
    bytes.resize(lastBreak == std::string::npos ? 0 : lastBreak + 1);
  }
  return {text::ValidUtf8(bytes), cut};
}

}  // namespace settings

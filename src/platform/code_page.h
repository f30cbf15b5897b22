// Text and paths: the program keeps text as UTF-8 and meets the system's own forms
// of text and file names only here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Text conversion between UTF-8 and the system's 8-bit code page (on Windows the
// ANSI code page, elsewhere UTF-8). A character the code page lacks becomes its
// default character; bytes that are not UTF-8 become U+FFFD.
std::string ToSystemCodePage(std::string_view utf8);
std::string FromSystemCodePage(std::string_view bytes);

// A path is made from UTF-8 and read back only through these two, which convert to
// and from the system's own form of file names (UTF-16 on Windows, where a narrow
// std::string would be read in the ANSI code page).
inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string PathToUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// The separator between a folder and a name in a path the program joins as text.
char PathSeparator();

}  // namespace platform

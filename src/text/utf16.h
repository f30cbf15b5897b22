// UTF-16, as Windows and some settings files keep text, to and from the UTF-8 the
// program keeps.
#pragma once

#include <string>
#include <string_view>

namespace text {

// A leading byte-order mark is dropped, as ValidUtf8 drops UTF-8's, and each
// surrogate without its partner becomes '?', as the program's earlier Qt conversion
// wrote it.
std::string Utf8FromUtf16(std::u16string_view units);

// utf8 read as ValidUtf8 reads it.
std::u16string Utf16FromUtf8(std::string_view utf8);

}  // namespace text

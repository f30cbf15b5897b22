/*
 * Prints the recorder's messages as prefixed lines on a given stream, and escapes control
 * characters in text meant for a terminal.
 */
#include "record/console.h"

#include <cstdio>

namespace record {

std::string Printable(std::string_view text) {
  std::string printable;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      printable += c;
      continue;
    }
    // Room for the backslash, the x, two hex digits and the final NUL.
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    printable += escaped;
  }
  return printable;
}

void PrintedMessages::ShowMessage(const std::string& text) {
  stream_ << "ondolin-record: " << text << std::endl;
}

void PrintedMessages::ShowError(const std::string& text) {
  stream_ << "ondolin-record: " << messages::WithFinalPeriod(text) << std::endl;
}

}  // namespace record

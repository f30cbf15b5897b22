// The values an HLS playlist's lines are made of (RFC 8216, 4.2), read strictly:
// what does not read is none, for the playlist reader to name.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

namespace documents {

inline bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal-integer: digits only, in Integer's range.
template <class Integer>
std::optional<Integer> ReadDecimalInteger(std::string_view text) {
  Integer value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || !IsDecimalDigit(text.front()) || error != std::errc() || stop != end) {
    return std::nullopt;
  }
  return value;
}

// A decimal-floating-point: digits with at most one point, no sign, exponent or
// infinity.
std::optional<double> ReadDecimalFloat(std::string_view text);

struct Attribute {
  std::string_view name;
  std::string_view value;  // without its quotes
};

// An attribute list: NAME=value pairs between commas, where a quoted value may hold
// commas. Blanks before a name are passed over, as some servers write them.
std::optional<std::vector<Attribute>> ReadAttributes(std::string_view list);

// The value of the first attribute of that name.
std::optional<std::string_view> FindAttribute(const std::vector<Attribute>& attributes,
                                              std::string_view name);

// 0x and at most 128 bits of hexadecimal digits.
bool IsInitialisationVector(std::string_view iv);

}  // namespace documents

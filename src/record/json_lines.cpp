/*
 * Writes an object as one JSON line and reads single values back from the token stream. The three
 * readers take a value's first token, which the caller has already read; two only look at it,
 * while PassOver moves the stream, so a caller that walks an object calls it last for each member.
 */
#include "record/json_lines.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "text/utf8.h"

namespace record {

namespace {

using documents::TokenKind;

// Whole numbers up to 2^53 are written as integers: every one of them is a double.
constexpr double kLargestExactWhole = 9007199254740992.0;

std::string NumberText(double value) {
  if (!std::isfinite(value)) return "null";
  char text[32];
  // The double overload picks the shortest form, which would turn 100000 into 1e+05; the integer
  // one writes 100000.
  const auto written =
      value == std::trunc(value) && std::abs(value) <= kLargestExactWhole
          ? std::to_chars(std::begin(text), std::end(text), static_cast<long long>(value))
          : std::to_chars(std::begin(text), std::end(text), value);
  return std::string(text, written.ptr);
}

}  // namespace

std::string JsonLine(std::vector<JsonMember> members) {
  std::stable_sort(members.begin(), members.end(),
                   [](const JsonMember& a, const JsonMember& b) { return a.name < b.name; });
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  for (const JsonMember& member : members) {
    writer.Key(member.name.data(), static_cast<rapidjson::SizeType>(member.name.size()));
    if (const auto* text = std::get_if<std::string_view>(&member.value)) {
      const std::string valid = text::ValidUtf8(*text);
      writer.String(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
    } else {
      const std::string number = NumberText(std::get<double>(member.value));
      // Raw, because the writer's own Double would put 3600 down as 3600.0.
      writer.RawValue(number.data(), number.size(), rapidjson::kNumberType);
    }
  }
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize()) + '\n';
}

std::string TextOf(const documents::JsonTokenStream& tokens, documents::Token value) {
  return value.kind == TokenKind::String ? text::ValidUtf8(tokens.Text(value)) : std::string();
}

std::optional<double> NumberOf(const documents::JsonTokenStream& tokens, documents::Token value) {
  if (value.kind != TokenKind::WholeNumber && value.kind != TokenKind::OtherNumber) {
    return std::nullopt;
  }
  const std::string_view text = tokens.Text(value);
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // A number beyond a double's range, such as 1e999, gives none, not infinity.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

void PassOver(documents::JsonTokenStream& tokens, documents::Token value) {
  const auto opens = [](TokenKind kind) {
    return kind == TokenKind::ObjectStart || kind == TokenKind::ArrayStart;
  };
  // Counts open brackets: for [[1],2] it goes 1, 2, 1, 0. A value that opens nothing starts at 0,
  // so nothing is read.
  size_t depth = opens(value.kind) ? 1 : 0;
  while (depth > 0) {
    const TokenKind kind = tokens.Read().kind;
    if (opens(kind)) ++depth;
    if (kind == TokenKind::ObjectEnd || kind == TokenKind::ArrayEnd) --depth;
    // A text that ends inside the value would otherwise never bring depth to 0.
    if (kind == TokenKind::EndOfText) return;
  }
}

}  // namespace record

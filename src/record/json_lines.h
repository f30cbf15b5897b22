// The JSON the recorder writes (the history file, the --json listings) and reads
// (the history file, ffprobe's account): one compact object per line, read with
// the catalogue's token stream.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "documents/json_tokens.h"

namespace record {

struct JsonMember {
  std::string_view name;
  std::variant<std::string_view, double> value;  // a text or a number
};

// The members as one compact JSON object followed by a line break, sorted by name
// as the recorder has always written them: texts as valid UTF-8 (a byte that starts
// no character becomes U+FFFD), numbers in their shortest form, whole ones without
// a fraction or exponent.
std::string JsonLine(std::vector<JsonMember> members);

// Reading a value whose first token has just been read: the text of a string as
// JsonLine would write it, or empty; the value of a number, or none.
std::string TextOf(const documents::JsonTokenStream& tokens, documents::Token value);
std::optional<double> NumberOf(const documents::JsonTokenStream& tokens, documents::Token value);
// Reads the rest of an object or array that value opens; nothing for other values.
void PassOver(documents::JsonTokenStream& tokens, documents::Token value);

}  // namespace record

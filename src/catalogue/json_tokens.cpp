#include "catalogue/json_tokens.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <optional>

namespace catalogue {

namespace {

TokenKind ClassifyNumber(std::string_view text, int64_t& whole) {
  if (text.find_first_of(".eE") != std::string_view::npos) return TokenKind::OtherNumber;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole);
  const bool fits = error == std::errc() && end == text.data() + text.size();
  return fits ? TokenKind::WholeNumber : TokenKind::OtherNumber;
}

// Receives RapidJSON's events and appends one token per event.
class TokenCollector : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TokenCollector> {
 public:
  explicit TokenCollector(std::vector<Token>& tokens) : tokens_(tokens) {}

  bool Null() { return Add(TokenKind::Null); }
  bool Bool(bool) { return Add(TokenKind::Boolean); }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    Token token{TokenKind::OtherNumber, {}, 0};
    token.kind = ClassifyNumber(std::string_view(text, length), token.whole);
    tokens_.push_back(std::move(token));
    return true;
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    return Add(TokenKind::String, std::string(text, length));
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    return Add(TokenKind::MemberName, std::string(text, length));
  }
  bool StartObject() { return Add(TokenKind::ObjectStart); }
  bool EndObject(rapidjson::SizeType) { return Add(TokenKind::ObjectEnd); }
  bool StartArray() { return Add(TokenKind::ArrayStart); }
  bool EndArray(rapidjson::SizeType) { return Add(TokenKind::ArrayEnd); }

 private:
  bool Add(TokenKind kind, std::string text = {}) {
    tokens_.push_back(Token{kind, std::move(text), 0});
    return true;
  }
  std::vector<Token>& tokens_;
};

// The UTF-16 code unit of the \uXXXX escape at text[at], if one stands there.
std::optional<unsigned> EscapedUnit(std::string_view text, size_t at) {
  if (text.size() < at + 6 || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  const auto [end, error] = std::from_chars(text.data() + at + 2, text.data() + at + 6, unit, 16);
  if (error != std::errc() || end != text.data() + at + 6) return std::nullopt;
  return unit;
}

bool IsHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// RapidJSON rejects a high surrogate escape that lacks its low half, and decodes a
// lone low one into bytes that are not UTF-8, which the keyword then refuses. Every
// lone surrogate escape becomes \uFFFD, as the download does with invalid bytes;
// the escape keeps its length, so error offsets stay those of the original text.
// Gives text itself when it holds no lone surrogate, else the repaired copy.
std::string_view WithLoneSurrogatesReplaced(std::string_view text, std::string& repaired) {
  for (size_t at = text.find('\\'); at != std::string_view::npos;) {
    const std::optional<unsigned> unit = EscapedUnit(text, at);
    if (!unit) {  // a short escape, or a malformed one that the reader reports
      at = text.find('\\', at + 2);
      continue;
    }
    if (IsHighSurrogate(*unit)) {
      const std::optional<unsigned> low = EscapedUnit(text, at + 6);
      if (low && IsLowSurrogate(*low)) {
        at = text.find('\\', at + 12);
        continue;
      }
    }
    if (IsHighSurrogate(*unit) || IsLowSurrogate(*unit)) {
      if (repaired.empty()) repaired = text;
      repaired.replace(at + 2, 4, "FFFD");
    }
    at = text.find('\\', at + 6);
  }
  return repaired.empty() ? text : std::string_view(repaired);
}

constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag |
                                 rapidjson::kParseValidateEncodingFlag |
                                 rapidjson::kParseNumbersAsStringsFlag;

}  // namespace

JsonTokenStream::JsonTokenStream(std::string_view original) {
  std::string repaired;
  const std::string_view text = WithLoneSurrogatesReplaced(original, repaired);
  // RapidJSON takes a NUL byte for the end of the text, so it reads only up to one.
  const size_t nul = text.find('\0');
  rapidjson::MemoryStream input(text.data(), std::min(nul, text.size()));
  TokenCollector collector(tokens_);
  rapidjson::Reader reader;
  const rapidjson::ParseResult result = reader.Parse<kParseFlags>(input, collector);
  // An empty document holds nothing to read; that is not an error for the cursor.
  const auto readerError = [](size_t offset, std::string_view what) {
    return "JSON reader error at offset " + std::to_string(offset) + ": " + std::string(what);
  };
  if (result.IsError() &&
      !(result.Code() == rapidjson::kParseErrorDocumentEmpty && nul == std::string_view::npos)) {
    pendingError_ = readerError(result.Offset(), rapidjson::GetParseError_En(result.Code()));
  } else if (nul != std::string_view::npos) {
    pendingError_ = readerError(nul, "A NUL character is not allowed here.");
  }
}

const Token& JsonTokenStream::Read() {
  if (position_ < tokens_.size()) return tokens_[position_++];
  if (!pendingError_.empty()) throw JsonReaderError(pendingError_);
  return endOfText_;
}

}  // namespace catalogue

#include "documents/json_tokens.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <optional>

namespace documents {

namespace {

bool IsWholeNumber(std::string_view text) {
  if (text.find_first_of(".eE") != std::string_view::npos) return false;
  int64_t whole = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole);
  return error == std::errc() && end == text.data() + text.size();
}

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
void ReplaceLoneSurrogates(std::string& text) {
  for (size_t at = text.find('\\'); at != std::string::npos;) {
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
    if (IsHighSurrogate(*unit) || IsLowSurrogate(*unit)) text.replace(at + 2, 4, "FFFD");
    at = text.find('\\', at + 6);
  }
}

}  // namespace

// Receives RapidJSON's events and appends one token per event. Reading in place,
// RapidJSON hands out pointers into the stream's own copy of the text.
class JsonTokenStream::Collector
    : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Collector> {
 public:
  explicit Collector(JsonTokenStream& stream) : stream_(stream) {}

  bool Null() { return Add(TokenKind::Null); }
  bool Bool(bool) { return Add(TokenKind::Boolean); }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    const bool whole = IsWholeNumber(std::string_view(text, length));
    return Add(whole ? TokenKind::WholeNumber : TokenKind::OtherNumber, text, length);
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    return Add(TokenKind::String, text, length);
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    return Add(TokenKind::MemberName, text, length);
  }
  bool StartObject() { return Add(TokenKind::ObjectStart); }
  bool EndObject(rapidjson::SizeType) { return Add(TokenKind::ObjectEnd); }
  bool StartArray() { return Add(TokenKind::ArrayStart); }
  bool EndArray(rapidjson::SizeType) { return Add(TokenKind::ArrayEnd); }

 private:
  bool Add(TokenKind kind, const char* text = nullptr, rapidjson::SizeType length = 0) {
    const size_t start = text == nullptr ? 0 : static_cast<size_t>(text - stream_.text_.data());
    stream_.Append(kind, start, length);
    return true;
  }
  JsonTokenStream& stream_;
};

namespace {

constexpr unsigned kParseFlags = rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag |
                                 rapidjson::kParseValidateEncodingFlag |
                                 rapidjson::kParseNumbersAsStringsFlag;

std::string ReaderError(size_t offset, std::string_view what) {
  return "JSON reader error at offset " + std::to_string(offset) + ": " + std::string(what);
}

}  // namespace

JsonTokenStream::JsonTokenStream(std::string_view text) {
  // The room is taken at once: growing the copy afterwards would move it and hold
  // twice its size.
  const size_t end = std::min(text.size(), kMaxTextSize);
  text_.reserve(end + kSpareBytes);
  text_.assign(text.substr(0, end));
  Parse(text.size());
}

JsonTokenStream::JsonTokenStream(std::string&& text) : text_(std::move(text)) {
  const size_t givenSize = text_.size();
  const size_t end = std::min(givenSize, kMaxTextSize);
  text_.resize(end);
  if (text_.capacity() < end + kSpareBytes) {
    // Reserved on a new string, since reserve on one that holds room would double it.
    std::string roomy;
    roomy.reserve(end + kSpareBytes);
    roomy.assign(text_);
    text_ = std::move(roomy);
  }
  Parse(givenSize);
}

// Reads text_, cut to the reader's size from givenSize bytes.
void JsonTokenStream::Parse(size_t givenSize) {
  const size_t end = text_.size();
  ReplaceLoneSurrogates(text_);
  text_.append(kSpareBytes, '\0');
  rapidjson::InsituStringStream input(text_.data());
  Collector collector(*this);
  rapidjson::Reader reader;
  const rapidjson::ParseResult result = reader.Parse<kParseFlags>(input, collector);
  // RapidJSON takes a NUL byte for the end of the text, so it stops at the first one.
  const size_t stop = result.IsError() ? result.Offset() : input.Tell();
  if (end < givenSize && stop >= end) {
    pendingError_ = ReaderError(end, "The text is longer than the reader takes.");
  } else if (result.IsError()) {
    // An empty document holds nothing to read; that is not an error for the cursor.
    if (result.Code() != rapidjson::kParseErrorDocumentEmpty || stop < givenSize) {
      pendingError_ = ReaderError(stop, rapidjson::GetParseError_En(result.Code()));
    }
  } else if (stop < givenSize) {
    pendingError_ = ReaderError(stop, "A NUL character is not allowed here.");
  }
}

void JsonTokenStream::AddChunk() {
  chunks_.push_back(std::make_unique_for_overwrite<PackedToken[]>(kChunkMask + 1));
}

Token JsonTokenStream::AtEnd() const {
  if (!pendingError_.empty()) throw JsonReaderError(pendingError_);
  return {};
}

}  // namespace documents

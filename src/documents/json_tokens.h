// Turns a JSON text into a flat token stream with RapidJSON's SAX reader in
// iterative mode, so that nesting depth never grows the call stack. A reader error
// is kept pending: the tokens before the faulty place read normally, and the error
// is raised only when a caller asks for the token where the text goes wrong.
//
// The stream reads its own copy of the text in place, or the text itself when it is
// handed over: strings are decoded where they stand and a token is eight bytes that
// point into the text, so the stream holds little more than the text itself and
// allocates nothing per value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace documents {

class JsonReaderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// 32 bits wide although a byte would do: a narrower kind made every read of a token
// stall on a store forwarded into a wider load.
enum class TokenKind : uint32_t {
  ObjectStart,
  ObjectEnd,
  ArrayStart,
  ArrayEnd,
  MemberName,
  String,
  WholeNumber,  // no decimal point or exponent, and fits a signed 64-bit integer
  OtherNumber,
  Boolean,
  Null,
  EndOfText,
};

// A token and where its text stands in the stream: the decoded text of a member
// name or string, the written text of a number, nothing for the others.
struct Token {
  TokenKind kind = TokenKind::EndOfText;
  uint32_t start = 0;
  uint32_t length = 0;
};

class JsonTokenStream {
 public:
  // Texts longer than this read up to it and then fail with a reader error.
  static constexpr size_t kMaxTextSize = (size_t{1} << 28) - 1;

  // The reader reads this many bytes past the text's end (its encoding check takes a
  // sequence's tail bytes before it tests them).
  static constexpr size_t kSpareBytes = 3;

  explicit JsonTokenStream(std::string_view text);
  explicit JsonTokenStream(const char* text) : JsonTokenStream(std::string_view(text)) {}
  // Takes text over: read where it lies when its buffer holds kSpareBytes beyond
  // it, else copied once into one that does.
  explicit JsonTokenStream(std::string&& text);

  // The token at the current position, then moves past it. Past the last token
  // this gives EndOfText, or throws the pending reader error.
  Token Read() {
    if (position_ == count_) return AtEnd();
    const PackedToken packed = chunks_[position_ >> kChunkBits][position_ & kChunkMask];
    ++position_;
    return {static_cast<TokenKind>(packed.lengthAndKind & kKindMask), packed.start,
            packed.lengthAndKind >> kKindBits};
  }
  void Rewind() { position_ = 0; }

  std::string_view Text(const Token& token) const {
    return {text_.data() + token.start, token.length};
  }

 private:
  class Collector;
  struct PackedToken {
    uint32_t start;
    uint32_t lengthAndKind;
  };
  static constexpr unsigned kKindBits = 4;
  static constexpr uint32_t kKindMask = (1u << kKindBits) - 1;
  static constexpr unsigned kChunkBits = 12;
  static constexpr size_t kChunkMask = (size_t{1} << kChunkBits) - 1;

  void Append(TokenKind kind, size_t start = 0, size_t length = 0) {
    if ((count_ & kChunkMask) == 0) AddChunk();
    chunks_.back()[count_ & kChunkMask] = {
        static_cast<uint32_t>(start),
        static_cast<uint32_t>(length << kKindBits) | static_cast<uint32_t>(kind)};
    ++count_;
  }
  void Parse(size_t givenSize);
  void AddChunk();
  Token AtEnd() const;

  std::string text_;  // the text, decoded in place; its end is the reader's end
  std::vector<std::unique_ptr<PackedToken[]>> chunks_;  // chunks never move: no copies
  size_t count_ = 0;
  size_t position_ = 0;
  std::string pendingError_;  // empty when the whole text read cleanly
};

}  // namespace documents

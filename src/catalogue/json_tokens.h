// Turns a JSON text into a flat token stream with RapidJSON's SAX reader in
// iterative mode, so that nesting depth never grows the call stack. A reader error
// is kept pending: the tokens before the faulty place read normally, and the error
// is raised only when a caller asks for the token where the text goes wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace catalogue {

class JsonReaderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TokenKind {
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

struct Token {
  TokenKind kind;
  std::string text;   // member name or string value, escapes decoded
  int64_t whole = 0;  // value of a WholeNumber
};

class JsonTokenStream {
 public:
  explicit JsonTokenStream(std::string_view text);

  // The token at the current position, then moves past it. Past the last token
  // this gives EndOfText, or throws the pending reader error.
  const Token& Read();
  void Rewind() { position_ = 0; }

 private:
  std::vector<Token> tokens_;
  size_t position_ = 0;
  std::string pendingError_;  // empty when the whole text read cleanly
  Token endOfText_{TokenKind::EndOfText, {}, 0};
};

}  // namespace catalogue

/*
 * Presents a flat token stream as a cursor over the elements of a top-level array. Find puts the
 * reader at an element, Recurse only sets a mark, and the following Next enters the marked
 * container or passes over an unmarked one. stack_ holds the containers entered, so after a
 * successful Find two entries mean the reader is directly inside the array; atContainerStart_
 * tells that a start token has been read but not entered. Reader position, stack and flags have to
 * move together, since skipping relies on all three. DocumentWalk drives these calls for whole
 * arrays.
 */
#include "documents/document_cursor.h"

#include <algorithm>
#include <charconv>

namespace documents {

namespace {

ValueKind KindOf(TokenKind kind) {
  switch (kind) {
    case TokenKind::ObjectStart:
      return ValueKind::ObjectStart;
    case TokenKind::ArrayStart:
      return ValueKind::ArrayStart;
    case TokenKind::String:
      return ValueKind::String;
    case TokenKind::WholeNumber:
      return ValueKind::WholeNumber;
    case TokenKind::OtherNumber:
      return ValueKind::OtherNumber;
    case TokenKind::Boolean:
      return ValueKind::Boolean;
    case TokenKind::Null:
      return ValueKind::Null;
    default:
      return ValueKind::None;
  }
}

bool IsContainerStart(TokenKind kind) {
  return kind == TokenKind::ObjectStart || kind == TokenKind::ArrayStart;
}

bool IsContainerEnd(TokenKind kind) {
  return kind == TokenKind::ObjectEnd || kind == TokenKind::ArrayEnd;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Member names are ASCII; other letters are compared as they are.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

struct ElementPath {
  std::string_view name;
  size_t index = 0;
  bool valid = false;
};

ElementPath ParsePath(std::string_view path) {
  const size_t open = path.rfind('[');
  // At least one character must stand between the brackets: "a[0]" has size 4 with open at 1 and
  // passes, "a[]" does not. Characters after the digits, or an index too large for size_t, leave
  // valid false below.
  if (open == std::string_view::npos || path.size() < open + 3 || path.back() != ']') return {};
  const std::string_view digits = path.substr(open + 1, path.size() - open - 2);
  ElementPath parsed{path.substr(0, open), 0, false};
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), parsed.index);
  parsed.valid = error == std::errc() && end == digits.data() + digits.size();
  return parsed;
}

}  // namespace

InvalidCastError::InvalidCastError() : std::runtime_error("無効なクラス型キャスト") {}

DocumentCursor::DocumentCursor(std::string_view text) : tokens_(text) {}
DocumentCursor::DocumentCursor(std::string&& text) : tokens_(std::move(text)) {}

void DocumentCursor::Restart() {
  tokens_.Rewind();
  stack_.clear();
  arrayValuesRead_ = 0;
  ClearCurrentValue();
}

void DocumentCursor::ClearCurrentValue() {
  current_ = {};
  atContainerStart_ = false;
  entryMark_ = false;
  finished_ = false;
  key_ = {};
  keyTextMade_ = false;
  type_ = ValueKind::None;
}

void DocumentCursor::TakeValue(Token value, Token key) {
  current_ = value;
  key_ = key;
  keyTextMade_ = false;
  type_ = KindOf(value.kind);
  atContainerStart_ = IsContainerStart(value.kind);
  if (ArrayIsTop()) ++arrayValuesRead_;
}

// Expects the reader inside a container and reads through its matching end. After the outer "[" of
// "[1,[2],3]", the inner pair takes depth to 1 and back, and the last bracket returns.
void DocumentCursor::SkipToEndOfContainer() {
  size_t depth = 0;
  for (;;) {
    const TokenKind kind = tokens_.Read().kind;
    if (IsContainerStart(kind)) {
      ++depth;
    } else if (IsContainerEnd(kind)) {
      if (depth == 0) return;
      --depth;
    } else if (kind == TokenKind::EndOfText) {
      return;
    }
  }
}

void DocumentCursor::PassCurrentContainer() {
  if (!atContainerStart_) return;
  SkipToEndOfContainer();
  atContainerStart_ = false;
}

// Steps through the found array, passing over count elements whole, and takes the
// element after them as the current value.
bool DocumentCursor::SeekElement(size_t count) {
  for (size_t passed = 0;; ++passed) {
    const Token token = tokens_.Read();
    if (token.kind == TokenKind::ArrayEnd || token.kind == TokenKind::EndOfText) return false;
    // Passed elements are taken as well, because that keeps arrayValuesRead_ counting; on success
    // it is one more than the index found.
    TakeValue(token);
    if (passed == count) return true;
    PassCurrentContainer();
  }
}

// The walk asks for elements 0, 1, 2, ... in turn. When the reader is still inside
// the array found last time and has not read past the element found last time,
// the rest of that element is passed over and the search goes on from there.
bool DocumentCursor::ContinueToElement(size_t index) {
  // A container that was reached but not entered is not on the stack, so it goes first; otherwise
  // its end would be taken for that of the container around it.
  PassCurrentContainer();
  while (stack_.size() > 2) {
    SkipToEndOfContainer();
    stack_.pop_back();
  }
  ClearCurrentValue();
  // Going from element 3 to 6 passes two elements. Find only comes here with a larger index, so
  // the subtraction cannot wrap.
  const size_t toPass = index - foundIndex_ - 1;
  foundIndex_ = index;
  return SeekElement(toPass);
}

bool DocumentCursor::Find(std::string_view path) {
  const ElementPath target = ParsePath(path);
  // Continuing needs the reader still in the same array. When the found element is a plain value,
  // Next reads its neighbours, arrayValuesRead_ runs ahead of foundIndex_ + 1, and the search
  // restarts from the beginning.
  if (target.valid && stack_.size() >= 2 && !foundName_.empty() && target.index > foundIndex_ &&
      arrayValuesRead_ == foundIndex_ + 1 && target.name == foundName_) {
    return ContinueToElement(target.index) || NotFound();
  }
  Restart();
  foundName_.clear();
  if (!target.valid) return NotFound();
  if (tokens_.Read().kind != TokenKind::ObjectStart) return NotFound();
  stack_.push_back(TokenKind::ObjectStart);
  for (;;) {
    const Token member = tokens_.Read();
    if (member.kind != TokenKind::MemberName) return NotFound();
    const Token value = tokens_.Read();
    if (!SameNameIgnoringCase(tokens_.Text(member), target.name)) {
      if (IsContainerStart(value.kind)) SkipToEndOfContainer();
      continue;
    }
    // The first member with a matching name decides: when it holds no array, later members of the
    // same name are not tried.
    if (value.kind != TokenKind::ArrayStart) return NotFound();
    stack_.push_back(TokenKind::ArrayStart);
    if (!SeekElement(target.index)) return NotFound();
    foundName_ = std::string(target.name);
    foundIndex_ = target.index;
    return true;
  }
}

// A failed Find leaves the reader wherever the search stopped, which need not match
// the stack, so nothing more is read until the next Find starts afresh.
bool DocumentCursor::NotFound() {
  ClearCurrentValue();
  finished_ = true;
  foundName_.clear();
  return false;
}

bool DocumentCursor::Recurse() {
  if (!atContainerStart_) return false;
  entryMark_ = true;
  return true;
}

bool DocumentCursor::Next() {
  if (finished_) return false;
  if (atContainerStart_) {
    if (entryMark_) {
      stack_.push_back(current_.kind);
      atContainerStart_ = false;
    } else {
      PassCurrentContainer();
    }
  }
  entryMark_ = false;

  const Token token = tokens_.Read();
  if (IsContainerEnd(token.kind)) {
    stack_.pop_back();
    // Stays set until the next Find, even when an outer container still has members. Key and Type
    // keep the last value's answers.
    finished_ = true;
    current_ = {};
    return false;
  }
  if (token.kind == TokenKind::EndOfText) {
    finished_ = true;
    current_ = {};
    return false;
  }
  if (token.kind == TokenKind::MemberName) {
    TakeValue(tokens_.Read(), token);
  } else {
    TakeValue(token);
  }
  return true;
}

const std::string& DocumentCursor::Key() const {
  // The text is made once per value into one shared buffer, so a reference returned earlier shows
  // the new name once Key is called on a later value.
  if (!keyTextMade_) {
    keyText_.assign(tokens_.Text(key_));
    keyTextMade_ = true;
  }
  return keyText_;
}

std::string_view DocumentCursor::AsStringView() const {
  switch (current_.kind) {
    case TokenKind::String:
      return tokens_.Text(current_);
    case TokenKind::Null:
    case TokenKind::ObjectStart:
    case TokenKind::ArrayStart:
    case TokenKind::EndOfText:
      return {};
    default:
      throw InvalidCastError();
  }
}

int32_t DocumentCursor::AsInteger() const {
  switch (current_.kind) {
    case TokenKind::WholeNumber: {
      const std::string_view text = tokens_.Text(current_);
      int64_t whole = 0;
      std::from_chars(text.data(), text.data() + text.size(), whole);
      // Keeps the low 32 bits: 4294967297 reads as 1 and 2147483648 as -2147483648. The conversion
      // above needs no check, since only numbers that fit int64_t become WholeNumber tokens.
      return static_cast<int32_t>(static_cast<uint32_t>(whole));
    }
    case TokenKind::Null:
    case TokenKind::ObjectStart:
    case TokenKind::ArrayStart:
    case TokenKind::EndOfText:
      return 0;
    default:
      throw InvalidCastError();
  }
}

void DocumentWalk(std::string_view text, std::string_view arrayName,
                  const std::function<void(DocumentCursor&, size_t element)>& visit) {
  DocumentCursor cursor(text);
  DocumentWalk(cursor, arrayName, visit);
}

void DocumentWalk(DocumentCursor& cursor, std::string_view arrayName,
                  const std::function<void(DocumentCursor&, size_t element)>& visit) {
  std::string path;
  const auto pathOf = [&](size_t i) -> const std::string& {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, i).ptr;
    path.assign(arrayName).append("[").append(std::string_view(digits, end)).append("]");
    return path;
  };
  // Ascending indexes let Find continue rather than restart; the first index it cannot find ends
  // the walk.
  for (size_t i = 0; cursor.Find(pathOf(i)); ++i) {
    cursor.Recurse();
    // Next gives false at the first container that closes, so in {"a":{"b":1},"c":2} the visits
    // are a and b, and the walk goes on to the next element.
    while (cursor.Next()) {
      visit(cursor, i);
      if (cursor.Type() == ValueKind::ObjectStart || cursor.Type() == ValueKind::ArrayStart) {
        cursor.Recurse();
      }
    }
  }
}

}  // namespace documents

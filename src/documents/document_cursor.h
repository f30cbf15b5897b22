// A cursor over a catalogue document: the reading model every catalogue walk uses.
// Find jumps to an element of a top-level array, Recurse marks the current
// container to be entered, Next steps to the next member of the current container
// and reports false once that container has ended.
//
// Every operation may be called in any order. Before the first Find, Next reads
// the document's top-level value. After a Find that fails, the cursor stands
// nowhere: Next and Recurse give false, Key and Type are empty and the value reads
// as nothing, until the next Find. Once the reader has met a fault in the text,
// every operation that reads further raises the reader's error again; Find restarts
// and reads up to the fault afresh.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "documents/json_tokens.h"

namespace documents {

// A value read as the wrong kind.
class InvalidCastError : public std::runtime_error {
 public:
  InvalidCastError();
};

enum class ValueKind {
  None,
  ObjectStart,
  ArrayStart,
  String,
  WholeNumber,
  OtherNumber,
  Boolean,
  Null
};

class DocumentCursor {
 public:
  explicit DocumentCursor(std::string_view text);
  explicit DocumentCursor(const char* text) : DocumentCursor(std::string_view(text)) {}
  // Takes text over as JsonTokenStream does.
  explicit DocumentCursor(std::string&& text);

  // path is "name[index]": the element at index of the top-level member name
  // (matched ignoring letter case), which must hold an array.
  bool Find(std::string_view path);
  bool Recurse();
  bool Next();

  const std::string& Key() const;
  ValueKind Type() const { return type_; }
  std::string AsString() const { return std::string(AsStringView()); }
  // AsString without a copy: the view lives as long as the cursor.
  std::string_view AsStringView() const;
  int32_t AsInteger() const;

 private:
  void Restart();
  bool NotFound();
  void ClearCurrentValue();
  bool SeekElement(size_t count);
  bool ContinueToElement(size_t index);
  void TakeValue(Token value, Token key = {});
  void PassCurrentContainer();
  void SkipToEndOfContainer();
  bool ArrayIsTop() const { return stack_.size() == 2; }

  JsonTokenStream tokens_;
  std::vector<TokenKind> stack_;   // ObjectStart or ArrayStart per container entered
  Token current_;                  // EndOfText when the current value reads as nothing
  bool atContainerStart_ = false;  // the reader stands at a container not yet entered
  bool entryMark_ = false;
  bool finished_ = false;
  Token key_;                    // the member name; no text for an array element
  mutable std::string keyText_;  // key_'s text, made when Key asks for it
  mutable bool keyTextMade_ = true;
  ValueKind type_ = ValueKind::None;

  // Where the last successful Find left off, so that the next element of the same
  // array is reached without reading the document again from its start.
  std::string foundName_;
  size_t foundIndex_ = 0;
  size_t arrayValuesRead_ = 0;  // values read directly inside the found array
};

// Walks the elements of the top-level array arrayName: for each element, Find it,
// Recurse into it, and run visit (with the element's index) at every member that
// Next reaches. After each visit the walk enters the current value when it is an
// object or array.
void DocumentWalk(std::string_view text, std::string_view arrayName,
                  const std::function<void(DocumentCursor&, size_t element)>& visit);
// The same walk with a cursor kept from walk to walk, so that a document read several
// times is read into tokens once.
void DocumentWalk(DocumentCursor& cursor, std::string_view arrayName,
                  const std::function<void(DocumentCursor&, size_t element)>& visit);

}  // namespace documents

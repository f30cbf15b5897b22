// The document cursor over arbitrary text, its operations called in an order the
// input chooses. The input is the document, then a 0xFF byte (which UTF-8 text
// never holds), then one byte per operation. Without a 0xFF byte the document is
// walked the way the corner search and the episode list walk it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "documents/document_cursor.h"
#include "fuzz_checks.h"

namespace {

using documents::DocumentCursor;
using documents::InvalidCastError;

// Paths that reach the arrays the program reads, in the order a walk asks for them
// and out of it, and paths that do not read as a name and an index.
constexpr std::string_view kPaths[] = {
    "corners[0]",  "corners[1]",  "corners[2]",  "corners[3]", "CORNERS[5]",
    "episodes[0]", "episodes[1]", "episodes[2]", "a[0]",       "a[1]",
    "[0]",         "a[",          "a[]",         "a[-1]",      "a[18446744073709551616]",
    "a[1]x"};

void ReadValue(const DocumentCursor& cursor) {
  RequireUtf8(cursor.Key(), "A member name");
  static_cast<void>(cursor.Type());
  try {
    RequireUtf8(cursor.AsString(), "A string value");
  } catch (const InvalidCastError&) {
  }
  try {
    static_cast<void>(cursor.AsInteger());
  } catch (const InvalidCastError&) {
  }
}

void Walk(std::string_view document) {
  for (const std::string_view array : {"corners", "episodes"}) {
    try {
      documents::DocumentWalk(document, array,
                              [](DocumentCursor& cursor, size_t) { ReadValue(cursor); });
    } catch (const documents::JsonReaderError&) {
    }
  }
}

// Runs one operation; false once the cursor raised an error, after which the
// program drops it.
bool Run(DocumentCursor& cursor, uint8_t operation) {
  const unsigned argument = operation >> 3;
  try {
    switch (operation & 7) {
      case 0:
        cursor.Find(kPaths[argument % std::size(kPaths)]);
        break;
      case 1:
        cursor.Recurse();
        break;
      case 2:
        cursor.Next();
        break;
      case 3:
        RequireUtf8(cursor.Key(), "A member name");
        break;
      case 4:
        static_cast<void>(cursor.Type());
        break;
      case 5:
        RequireUtf8(cursor.AsString(), "A string value");
        break;
      case 6:
        static_cast<void>(cursor.AsInteger());
        break;
      default:
        for (unsigned step = 0; step <= argument && cursor.Next(); ++step) ReadValue(cursor);
        break;
    }
  } catch (const InvalidCastError&) {
  } catch (const documents::JsonReaderError&) {
    return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.rfind('\xFF');
  if (split == std::string_view::npos) {
    Walk(input);
    return 0;
  }
  DocumentCursor cursor(input.substr(0, split));
  for (const char operation : input.substr(split + 1)) {
    if (!Run(cursor, static_cast<uint8_t>(operation))) break;
  }
  return 0;
}

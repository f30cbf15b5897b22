/*
 * Finds the corners whose title passes a test and hands each one to the caller with its two ids.
 * The text overloads make a cursor for a single search, the keyword overloads wrap the pattern as
 * a title test, and all of them end in the last overload, which does the walk.
 */
#include "catalogue/corner_search.h"

namespace catalogue {

void SearchCorners(std::string_view documentText, KeywordPattern& keyword,
                   const std::function<void(CornerEntry)>& onMatch) {
  documents::DocumentCursor document(documentText);
  SearchCorners(document, keyword, onMatch);
}

void SearchCorners(std::string_view documentText,
                   const std::function<bool(std::string_view title)>& matches,
                   const std::function<void(CornerEntry)>& onMatch) {
  documents::DocumentCursor document(documentText);
  SearchCorners(document, matches, onMatch);
}

void SearchCorners(documents::DocumentCursor& document, KeywordPattern& keyword,
                   const std::function<void(CornerEntry)>& onMatch) {
  SearchCorners(
      document, [&](std::string_view title) { return keyword.MatchesValidUtf8(title); }, onMatch);
}

void SearchCorners(documents::DocumentCursor& document,
                   const std::function<bool(std::string_view title)>& matches,
                   const std::function<void(CornerEntry)>& onMatch) {
  documents::DocumentWalk(document, "corners", [&](documents::DocumentCursor& cursor, size_t) {
    cursor.AsInteger();  // position 1 must read as a whole number; its value is unused
    cursor.Next();
    const std::string_view title = cursor.AsStringView();
    const bool matched = matches(title);
    // Five steps lead from the title at position 2 to the site id at position 7. The title view is
    // read again after them, so it has to stay valid across these calls.
    for (int position = 3; position <= 7; ++position) cursor.Next();
    CornerEntry entry;
    if (matched) entry = {std::string(title), {cursor.AsString(), {}}};
    // Taken for unmatched groups too, so that each group uses up its eight members and the next
    // one starts in step.
    cursor.Next();
    if (matched) {
      entry.key.cornerSiteId = cursor.AsString();
      onMatch(std::move(entry));
    }
  });
}

}  // namespace catalogue

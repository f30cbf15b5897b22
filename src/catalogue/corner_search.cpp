#include "catalogue/corner_search.h"

#include "catalogue/document_cursor.h"

namespace catalogue {

void SearchCorners(std::string_view documentText, KeywordPattern& keyword,
                   const std::function<void(CornerEntry)>& onMatch) {
  DocumentWalk(documentText, "corners", [&](DocumentCursor& cursor, size_t) {
    cursor.AsInteger();  // position 1 must read as a whole number; its value is unused
    cursor.Next();
    CornerEntry entry{cursor.AsString(), {}};
    const bool matched = keyword.Matches(entry.title);
    for (int position = 3; position <= 7; ++position) cursor.Next();
    if (matched) entry.key.siteId = cursor.AsString();
    cursor.Next();
    if (matched) {
      entry.key.cornerSiteId = cursor.AsString();
      onMatch(std::move(entry));
    }
  });
}

}  // namespace catalogue

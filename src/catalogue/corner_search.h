// The corner search: which series of the new-arrivals document a keyword matches.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "catalogue/keyword_pattern.h"
#include "documents/document_cursor.h"

namespace catalogue {

// The two ids a listed series carries; the series address is built from them.
struct CornerKey {
  std::string siteId;
  std::string cornerSiteId;
  bool operator==(const CornerKey&) const = default;
};

// For sets and maps keyed by the series.
struct CornerKeyHash {
  size_t operator()(const CornerKey& key) const {
    const size_t site = std::hash<std::string>()(key.siteId);
    return site ^ (std::hash<std::string>()(key.cornerSiteId) + 0x9e3779b97f4a7c15u + (site << 6) +
                   (site >> 2));
  }
};

struct CornerEntry {
  std::string title;
  CornerKey key;
};

// Walks the "corners" array of a new-arrivals document, reading each corner object
// by position in groups of eight members (1: a whole number, 2: the title, 7: the
// site id, 8: the corner site id), and hands every matching group to onMatch as
// soon as it is read, so that matches found before an error stay with the caller.
void SearchCorners(std::string_view documentText, KeywordPattern& keyword,
                   const std::function<void(CornerEntry)>& onMatch);

// The same walk with any test of the titles in place of the keyword.
void SearchCorners(std::string_view documentText,
                   const std::function<bool(std::string_view title)>& matches,
                   const std::function<void(CornerEntry)>& onMatch);

// The same walks over a cursor kept for several searches of one document.
void SearchCorners(documents::DocumentCursor& document, KeywordPattern& keyword,
                   const std::function<void(CornerEntry)>& onMatch);
void SearchCorners(documents::DocumentCursor& document,
                   const std::function<bool(std::string_view title)>& matches,
                   const std::function<void(CornerEntry)>& onMatch);

}  // namespace catalogue

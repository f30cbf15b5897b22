// The catalogue as the recorder reads it: the new-arrivals document once per run,
// a series document each time one is asked for. Failures are errors whose text
// says what went wrong where, for a terminal rather than a message box.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/corner_search.h"
#include "catalogue/keyword_pattern.h"
#include "documents/document_cursor.h"
#include "net/http_client.h"
#include "record/series_episodes.h"

namespace record {

// A document that did not arrive, arrived with a status other than 2xx (redirects
// included), or arrived as something else than a catalogue document.
class CatalogueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CatalogueSource {
 public:
  explicit CatalogueSource(std::string host);

  // The series whose titles keyword matches, sorted by the bytes of their titles
  // (code point order), so that a listing and the order of recording are the same
  // on every machine; the window sorts by the user's language instead. Throws
  // CatalogueError, and catalogue::KeywordError for a bad keyword.
  std::vector<catalogue::CornerEntry> Search(catalogue::KeywordPattern& keyword);
  // Throws CatalogueError.
  std::vector<SeriesEpisode> Episodes(const catalogue::CornerKey& key);

 private:
  std::string Download(const std::string& address);

  std::string host_;
  net::HttpClient client_;
  // Read into tokens once, for every search of the run: the downloaded text is the
  // cursor's, so the document is held once.
  std::optional<documents::DocumentCursor> newArrivals_;
};

}  // namespace record

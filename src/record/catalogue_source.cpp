#include "record/catalogue_source.h"

#include <algorithm>

#include "catalogue/fetch_document.h"
#include "documents/catalogue_address.h"
#include "documents/document_cursor.h"
#include "documents/json_tokens.h"
#include "record/console.h"

namespace record {

namespace {

// Runs read over the document from address, turning its reading errors into a
// CatalogueError that names the address.
template <typename Read>
auto ReadDocument(const std::string& address, Read read) {
  try {
    return read();
  } catch (const documents::JsonReaderError& error) {
    throw CatalogueError("the answer from " + address +
                         " is not a catalogue document: " + error.what());
  } catch (const documents::InvalidCastError& error) {
    throw CatalogueError("the answer from " + address +
                         " holds a value of the wrong kind: " + error.what());
  }
}

}  // namespace

CatalogueSource::CatalogueSource(std::string host) : host_(std::move(host)) {}

std::string CatalogueSource::Download(const std::string& address) {
  try {
    // The addresses are ASCII (the host is checked, the ids percent-encoded), the
    // same in the system's code page.
    std::string text = catalogue::DownloadDocument(client_, address);
    client_.Disconnect();
    // The window reads an error status's body as the document; an unattended run
    // that did that would take a failure for an empty catalogue.
    const long status = client_.LastStatus();
    if (status < 200 || status > 299) {
      throw CatalogueError("cannot download " + Printable(address) +
                           ": the catalogue answered with status " + std::to_string(status));
    }
    return text;
  } catch (const net::HttpError& error) {
    throw CatalogueError("cannot download " + Printable(address) + ": " + error.what() + " (" +
                         error.ClassName() + ")");
  }
}

std::vector<catalogue::CornerEntry> CatalogueSource::Search(catalogue::KeywordPattern& pattern) {
  const std::string address = documents::NewArrivalsAddress(host_);
  if (!newArrivals_) newArrivals_.emplace(Download(address));
  std::vector<catalogue::CornerEntry> matches;
  ReadDocument(address, [&] {
    catalogue::SearchCorners(*newArrivals_, pattern, [&](catalogue::CornerEntry entry) {
      matches.push_back(std::move(entry));
    });
  });
  std::stable_sort(matches.begin(), matches.end(),
                   [](const auto& a, const auto& b) { return a.title < b.title; });
  return matches;
}

std::vector<SeriesEpisode> CatalogueSource::Episodes(const catalogue::CornerKey& key) {
  const std::string address = documents::SeriesAddress(host_, key.siteId, key.cornerSiteId);
  const std::string text = Download(address);
  return ReadDocument(address, [&] { return ReadSeriesEpisodes(text); });
}

}  // namespace record

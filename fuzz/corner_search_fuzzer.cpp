// The corner search over an arbitrary new-arrivals document. The keyword matches
// every non-empty title, so that each group's ids are read too.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "catalogue/corner_search.h"
#include "documents/document_cursor.h"
#include "fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  catalogue::KeywordPattern keyword(".");
  try {
    catalogue::SearchCorners(document, keyword, [](const catalogue::CornerEntry& entry) {
      RequireUtf8(entry.title, "A corner title");
      RequireUtf8(entry.key.siteId, "A site id");
      RequireUtf8(entry.key.cornerSiteId, "A corner site id");
    });
  } catch (const documents::JsonReaderError&) {
  } catch (const documents::InvalidCastError&) {
  } catch (const catalogue::KeywordError&) {
  }
  return 0;
}

// The episode list over an arbitrary series document.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "documents/broadcast_duration.h"
#include "documents/document_cursor.h"
#include "documents/episode_list.h"
#include "fuzz_checks.h"

namespace {

class CheckingListener : public documents::EpisodeListener {
 public:
  void AddLine(documents::EpisodeLine line) override { RequireUtf8(line.text, "An episode line"); }
  void SetBroadcastSeconds(int32_t seconds) override {
    if (seconds < 0) std::abort();  // a length is never negative
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  std::vector<documents::Episode> episodes;
  CheckingListener listener;
  try {
    documents::LoadEpisodes(document, episodes, listener);
  } catch (const documents::JsonReaderError&) {
  } catch (const documents::InvalidCastError&) {
  } catch (const documents::DateTimeConversionError& error) {
    RequireUtf8(error.what(), "A date-time error");
  }
  // What was read before an error stays with the caller, so it must be sound too.
  for (const documents::Episode& episode : episodes) {
    RequireUtf8(episode.title, "An episode title");
    RequireUtf8(episode.streamUrl, "A stream address");
  }
  return 0;
}

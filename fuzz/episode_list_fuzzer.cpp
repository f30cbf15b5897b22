// The episode list over an arbitrary series document.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "catalogue/broadcast_duration.h"
#include "catalogue/document_cursor.h"
#include "catalogue/episode_list.h"
#include "fuzz_checks.h"

namespace {

class CheckingListener : public catalogue::EpisodeListener {
 public:
  void AddLine(catalogue::EpisodeLine line) override { RequireUtf8(line.text, "An episode line"); }
  void SetBroadcastSeconds(int32_t seconds) override {
    if (seconds < 0) std::abort();  // a length is never negative
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  std::vector<catalogue::Episode> episodes;
  CheckingListener listener;
  try {
    catalogue::LoadEpisodes(document, episodes, listener);
  } catch (const catalogue::JsonReaderError&) {
  } catch (const catalogue::InvalidCastError&) {
  } catch (const catalogue::DateTimeConversionError& error) {
    RequireUtf8(error.what(), "A date-time error");
  }
  // What was read before an error stays with the caller, so it must be sound too.
  for (const catalogue::Episode& episode : episodes) {
    RequireUtf8(episode.title, "An episode title");
    RequireUtf8(episode.streamUrl, "A stream address");
  }
  return 0;
}

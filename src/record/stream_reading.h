// A broadcast's stream read as far as the recorder fetches it itself: its media
// playlist (through a master playlist's variant) with every address resolved, or
// why ffmpeg must read the address instead.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "documents/media_playlist.h"
#include "net/stream_fetcher.h"

namespace record {

struct FetchableStream {
  documents::MediaPlaylist playlist;
  std::vector<std::string> segmentAddresses;  // one per segment
  std::vector<std::string> keyAddresses;      // one per key
  std::optional<std::string> variant;         // the master playlist's variant taken
};

struct StreamReading {
  std::optional<FetchableStream> stream;
  std::optional<std::string> fallback;  // why ffmpeg reads the address itself
  std::optional<std::string> failure;   // the playlist could not be fetched
};

StreamReading ReadStream(net::StreamFetcher& fetcher, const std::string& address);

}  // namespace record

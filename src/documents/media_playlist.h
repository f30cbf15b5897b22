// The HLS playlists a broadcast's stream is made of, read into what the recorder
// fetches itself: the segments of a finished media playlist, or the variant of a
// master playlist to read next. Whatever the recorder cannot fetch and hand to
// ffmpeg as local files unchanged (a live playlist, fMP4, sample encryption, tags
// that change the media) is named, so that the caller lets ffmpeg read the address.
// Text in, values out: no transport, and the URIs stay as written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace documents {

struct ByteRange {
  uint64_t offset = 0;
  uint64_t length = 0;
  bool operator==(const ByteRange&) const = default;
};

// An AES-128 key (#EXT-X-KEY:METHOD=AES-128) as written: its URI and, when given,
// its IV attribute's text ("0x..." ).
struct SegmentKey {
  std::string uri;
  std::optional<std::string> iv;
  bool operator==(const SegmentKey&) const = default;
};

struct PlaylistSegment {
  std::string uri;                 // as written, relative to the playlist's address or absolute
  double seconds = 0;              // #EXTINF
  int64_t sequence = 0;            // its media sequence number
  std::optional<ByteRange> range;  // #EXT-X-BYTERANGE, the offset always filled in
  // The key that decrypts it, an index into MediaPlaylist::keys; none when clear.
  std::optional<size_t> key;
  bool discontinuity = false;  // #EXT-X-DISCONTINUITY stands before it
  bool operator==(const PlaylistSegment&) const = default;
};

// A media playlist that ends (#EXT-X-ENDLIST), every segment of it.
struct MediaPlaylist {
  double targetSeconds = 0;  // #EXT-X-TARGETDURATION
  std::vector<SegmentKey> keys;
  std::vector<PlaylistSegment> segments;

  double TotalSeconds() const;
};

// A master playlist: the URI (as written) of the variant with the highest bandwidth
// whose codecs include audio, or that names no codecs.
struct VariantChoice {
  std::string uri;
  int64_t bandwidth = 0;
};

// What the recorder cannot fetch itself, in words for its output: "a live playlist
// (no #EXT-X-ENDLIST)", "fMP4 segments (#EXT-X-MAP)", ...
struct Unfetchable {
  std::string reason;
};

// The text is no playlist, or breaks its own rules; in words.
struct PlaylistError {
  std::string reason;
};

using PlaylistReading = std::variant<MediaPlaylist, VariantChoice, Unfetchable, PlaylistError>;

PlaylistReading ReadPlaylist(std::string_view text);

}  // namespace documents

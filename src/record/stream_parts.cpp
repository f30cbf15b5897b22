/*
 * Turns a media playlist into names, checks and texts for parts kept as local files. PartName and
 * KeyFileName number files by position in the playlist, and LocalPlaylist refers to them by the
 * same numbers, so parts and keys must be stored under these names. PartStartProblem goes by the
 * ending PartName chose, PlaylistProblem weighs the list against the broadcast, and PartsSignature
 * gives a text to compare between two readings of a playlist.
 */
#include "record/stream_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <tuple>

#include "record/recording_check.h"

namespace record {

namespace {

// The URI without its query: what names the same resource when a token changes.
std::string_view UriPath(std::string_view uri) { return uri.substr(0, uri.find('?')); }

// The dot is sought only after the last slash of the path: "audio/Seg1.AAC?t=a.b" gives "aac", and
// "v1.2/seg" gives nothing.
std::string Ending(std::string_view uri) {
  const std::string_view path = UriPath(uri);
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string ending(name.substr(dot + 1));
  std::transform(ending.begin(), ending.end(), ending.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ending;
}

// Fixed at three decimals, 5 as "5.000". PartsSignature uses it too, so another format would make
// signatures already stored differ.
std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

}  // namespace

std::string PartName(size_t index, std::string_view uri) {
  static const std::set<std::string, std::less<>> kMediaEndings{"ts", "aac", "ac3", "ec3", "mp3"};
  const std::string ending = Ending(uri);
  char number[32];
  // Pads to five digits and grows beyond them: 42 gives "00042.", 123456 gives "123456.".
  std::snprintf(number, sizeof number, "%05zu.", index);
  return number + (kMediaEndings.contains(ending) ? ending : "ts");
}

// index is the key's place in playlist.keys, the number LocalPlaylist passes.
std::string KeyFileName(size_t index) { return "key" + std::to_string(index) + ".key"; }

std::optional<std::string> PartStartProblem(std::string_view name, std::string_view firstBytes,
                                            bool encrypted) {
  // Encrypted bytes show no format's start. This comes first, so an empty encrypted part gives no
  // problem here either.
  if (encrypted) return std::nullopt;
  if (firstBytes.empty()) return "the segment is empty";
  // Plain char may be signed, and 0xFF would then compare as -1.
  const auto byte = [&](size_t at) { return static_cast<unsigned char>(firstBytes[at]); };
  if (name.ends_with(".ts")) {
    if (byte(0) == 0x47) return std::nullopt;
    return "the segment does not begin as MPEG-TS";
  }
  if (name.ends_with(".aac")) {
    const bool id3 = firstBytes.starts_with("ID3");
    // An ADTS frame opens with twelve set bits: FF F1 passes, FF E0 does not. The size is tested
    // before the second byte is read.
    const bool adts = firstBytes.size() >= 2 && byte(0) == 0xFF && (byte(1) & 0xF0) == 0xF0;
    if (id3 || adts) return std::nullopt;
    return "the segment does not begin as AAC";
  }
  return std::nullopt;  // formats whose start is not looked at
}

double AllowedStreamDifference(const documents::MediaPlaylist& playlist) {
  // A target of 10 seconds allows 5; a target of 1 still allows 1.
  return std::max(1.0, playlist.targetSeconds / 2);
}

std::optional<std::string> PlaylistProblem(const documents::MediaPlaylist& playlist,
                                           int32_t broadcastSeconds) {
  std::set<std::tuple<std::string_view, uint64_t, uint64_t>> seen;
  for (const documents::PlaylistSegment& segment : playlist.segments) {
    // Segments without a range share the default one, so the same URI twice is a repeat, while two
    // different ranges of one file are not. The URI counts with its query here, unlike in
    // PartsSignature.
    const documents::ByteRange range = segment.range.value_or(documents::ByteRange{});
    if (!seen.emplace(segment.uri, range.offset, range.length).second) {
      return "the playlist lists segment " + std::to_string(segment.sequence) + " (" + segment.uri +
             ") twice";
    }
  }
  const double total = playlist.TotalSeconds();
  // Too long is refused like too short: with a target of 10 and a broadcast of 900 seconds, 895 to
  // 905 pass, both ends included.
  if (std::abs(total - broadcastSeconds) > AllowedStreamDifference(playlist)) {
    return "the playlist lasts " + FormatLength(total) + " where the broadcast lasts " +
           FormatLength(broadcastSeconds);
  }
  return std::nullopt;
}

std::string PartsSignature(const documents::MediaPlaylist& playlist) {
  std::string signature;
  for (const documents::SegmentKey& key : playlist.keys) {
    signature += "key " + std::string(UriPath(key.uri)) + " " + key.iv.value_or("-") + "\n";
  }
  for (const documents::PlaylistSegment& segment : playlist.segments) {
    // A segment with sequence 7, 5 seconds, no range and key 0 gives "7 5.000 - 0 audio/a.ts". The
    // "-" keeps the fields in place when one is absent.
    signature += std::to_string(segment.sequence) + " " + Seconds(segment.seconds) + " ";
    signature += segment.range ? std::to_string(segment.range->offset) + "@" +
                                     std::to_string(segment.range->length)
                               : "-";
    signature += " " + (segment.key ? std::to_string(*segment.key) : "-") + " " +
                 std::string(UriPath(segment.uri)) + "\n";
  }
  return signature;
}

std::string LocalPlaylist(const documents::MediaPlaylist& playlist) {
  const int64_t firstSequence = playlist.segments.empty() ? 0 : playlist.segments[0].sequence;
  std::string text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:" +
                     std::to_string(static_cast<int64_t>(std::ceil(playlist.targetSeconds))) +
                     "\n#EXT-X-MEDIA-SEQUENCE:" + std::to_string(firstSequence) + "\n";
  // The key in force. A key tag holds until the next one, so only changes are written: segments
  // with none, none, 0, 0, none get a tag before the third and METHOD=NONE before the fifth.
  std::optional<size_t> key;
  for (size_t i = 0; i < playlist.segments.size(); ++i) {
    const documents::PlaylistSegment& segment = playlist.segments[i];
    if (segment.discontinuity) text += "#EXT-X-DISCONTINUITY\n";
    if (segment.key != key) {
      key = segment.key;
      if (!key) {
        text += "#EXT-X-KEY:METHOD=NONE\n";
      } else {
        const documents::SegmentKey& written = playlist.keys[*key];
        text += "#EXT-X-KEY:METHOD=AES-128,URI=\"" + KeyFileName(*key) + "\"" +
                (written.iv ? ",IV=" + *written.iv : std::string()) + "\n";
      }
    }
    // i counts from 0 whatever the media sequence: a first segment with sequence 700 is still
    // "00000.ts".
    text += "#EXTINF:" + Seconds(segment.seconds) + ",\n" + PartName(i, segment.uri) + "\n";
  }
  // Marks the list as complete; without it ffmpeg would take the stream for a live one and wait
  // for more segments.
  return text + "#EXT-X-ENDLIST\n";
}

}  // namespace record

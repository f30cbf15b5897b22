// An arbitrary text read as an HLS playlist: what it gives keeps the reader's
// promises, and the same text with CRLF line ends reads the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "documents/media_playlist.h"
#include "fuzz_checks.h"

namespace {

// Aborting is what makes a broken promise a finding: the fuzzer keeps the input that was running
// when the process died.
void Require(bool promise, const char* what) {
  if (promise) return;
  std::fprintf(stderr, "Broken promise: %s\n", what);
  std::abort();
}

// The cast matters where char is signed: a byte such as 0xE3 would compare as negative and be
// taken for a control. Bytes from 0x80 up therefore pass, and so does 0x7F.
void RequireUri(std::string_view uri) {
  Require(!uri.empty() && uri.size() <= 8 * 1024, "a URI is empty or longer than 8 KiB");
  for (const char c : uri) Require(static_cast<unsigned char>(c) >= 0x20, "a URI holds a control");
}

// The emptiness check has to come first, because front() below needs at least one segment.
void CheckMedia(const documents::MediaPlaylist& playlist) {
  Require(!playlist.segments.empty() && playlist.segments.size() <= 100'000,
          "no segments, or more than the limit");
  Require(playlist.keys.size() <= 1'000, "more keys than the limit");
  Require(std::isfinite(playlist.targetSeconds) && playlist.targetSeconds >= 0,
          "the target duration is not a length");
  // A key's identity is its URI together with its optional IV, so one URI with two IVs, or with
  // and without one, counts as two keys.
  std::set<std::pair<std::string, std::optional<std::string>>> distinct;
  for (const auto& key : playlist.keys) distinct.emplace(key.uri, key.iv);
  Require(distinct.size() == playlist.keys.size(), "the same key stands twice");
  for (const auto& key : playlist.keys) RequireUri(key.uri);
  const int64_t first = playlist.segments.front().sequence;
  Require(first >= 0, "a negative media sequence");
  for (size_t i = 0; i < playlist.segments.size(); ++i) {
    const documents::PlaylistSegment& segment = playlist.segments[i];
    RequireUri(segment.uri);
    // Numbers must rise by one: with a first of 7, the segment at index 2 must carry 9. Adding i
    // to first instead could overflow when first is near the largest int64_t.
    Require(segment.sequence - first == static_cast<int64_t>(i), "sequences skip");
    Require(std::isfinite(segment.seconds) && segment.seconds >= 0 && segment.seconds <= 86400,
            "a segment's duration is not a length");
    Require(!segment.key || *segment.key < playlist.keys.size(), "a key index past the keys");
    // Subtracting the length from the maximum avoids the sum offset + length, which could wrap
    // round to a small number and pass. The length is tested for zero first.
    if (segment.range) {
      Require(
          segment.range->length > 0 &&
              segment.range->offset <= std::numeric_limits<uint64_t>::max() - segment.range->length,
          "a byte range is empty or ends past the largest offset");
    }
  }
  const double total = playlist.TotalSeconds();
  Require(std::isfinite(total) && total >= 0, "the total is not a length");
}

// The last branch takes whatever is left as a PlaylistError; std::get would throw if the variant
// held anything else.
void Check(const documents::PlaylistReading& reading) {
  if (const auto* media = std::get_if<documents::MediaPlaylist>(&reading)) {
    CheckMedia(*media);
  } else if (const auto* variant = std::get_if<documents::VariantChoice>(&reading)) {
    RequireUri(variant->uri);
    Require(variant->bandwidth >= 0, "a negative bandwidth");
  } else if (const auto* refusal = std::get_if<documents::Unfetchable>(&reading)) {
    Require(!refusal->reason.empty(), "an empty reason");
    RequireUtf8(refusal->reason, "A reason it cannot fetch");
  } else {
    const auto& error = std::get<documents::PlaylistError>(reading);
    Require(!error.reason.empty(), "an empty reason");
    RequireUtf8(error.reason, "A playlist error");
  }
}

// Equal indexes mean both hold the same alternative, so each std::get on b below cannot throw.
bool Same(const documents::PlaylistReading& a, const documents::PlaylistReading& b) {
  if (a.index() != b.index()) return false;
  if (const auto* media = std::get_if<documents::MediaPlaylist>(&a)) {
    const auto& other = std::get<documents::MediaPlaylist>(b);
    return media->targetSeconds == other.targetSeconds && media->keys == other.keys &&
           media->segments == other.segments;
  }
  if (const auto* variant = std::get_if<documents::VariantChoice>(&a)) {
    const auto& other = std::get<documents::VariantChoice>(b);
    return variant->uri == other.uri && variant->bandwidth == other.bandwidth;
  }
  if (const auto* refusal = std::get_if<documents::Unfetchable>(&a)) {
    return refusal->reason == std::get<documents::Unfetchable>(b).reason;
  }
  return std::get<documents::PlaylistError>(a).reason ==
         std::get<documents::PlaylistError>(b).reason;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const documents::PlaylistReading reading = documents::ReadPlaylist(text);
  Check(reading);
  // A CR already in the text would stand beside the added ones.
  if (text.find('\r') != std::string_view::npos) return 0;
  std::string crlf;
  // The worst case is a text of nothing but line feeds, which doubles in size.
  crlf.reserve(size * 2);
  // For example, "a\nb" becomes "a\r\nb". The one-character view points at the loop's own c, so it
  // must be appended before the next turn.
  for (const char c : text) crlf += c == '\n' ? std::string_view("\r\n") : std::string_view(&c, 1);
  Require(Same(reading, documents::ReadPlaylist(crlf)), "CRLF line ends read otherwise than LF");
  return 0;
}

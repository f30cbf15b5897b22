/*
 * Follows an address to a media playlist and gives one of three outcomes: a stream with its
 * addresses resolved, a fallback with a reason, or a failure when a playlist could not be fetched.
 * ReadStream fetches and parses, going through at most one variant, and hands the playlist to
 * Resolved.
 */
#include "record/stream_reading.h"

#include "net/http_error.h"

namespace record {

namespace {

StreamReading Fallback(std::string reason) {
  StreamReading reading;
  reading.fallback = std::move(reason);
  return reading;
}

// Every URI of the playlist resolved against its address; a fallback when one leads
// elsewhere than http or https.
StreamReading Resolved(documents::MediaPlaylist playlist, const std::string& address,
                       std::optional<std::string> variant) {
  // playlist is moved from here, so the loops below must read stream.playlist.
  FetchableStream stream{std::move(playlist), {}, {}, std::move(variant)};
  const auto resolve = [&](const std::string& uri, std::vector<std::string>& into) {
    const std::optional<std::string> resolved = net::ResolveAddress(address, uri);
    if (resolved) into.push_back(*resolved);
    return resolved.has_value();
  };
  // One address is added per segment, in order, so segmentAddresses[i] belongs to segments[i].
  // Stopping at the first bad URI, not skipping it, keeps the two in step; the keys below follow
  // the same rule.
  for (const documents::PlaylistSegment& segment : stream.playlist.segments) {
    if (!resolve(segment.uri, stream.segmentAddresses))
      return Fallback("segment " + segment.uri + " is no http or https address");
  }
  for (const documents::SegmentKey& key : stream.playlist.keys) {
    if (!resolve(key.uri, stream.keyAddresses))
      return Fallback("key " + key.uri + " is no http or https address");
  }
  StreamReading reading;
  reading.stream = std::move(stream);
  return reading;
}

}  // namespace

StreamReading ReadStream(net::StreamFetcher& fetcher, const std::string& address) {
  std::optional<std::string> variant;
  std::string reading = address;
  // A master playlist leads to one media playlist, which leads no further.
  for (;;) {
    net::FetchedText fetched;
    try {
      fetched = fetcher.GetText(reading);
    } catch (const net::HttpError& error) {
      StreamReading failed;
      failed.failure = "the playlist " + reading + " could not be read: " + error.ClassName() +
                       " (" + error.what() + ")";
      return failed;
    }
    documents::PlaylistReading read = documents::ReadPlaylist(fetched.body);
    if (auto* playlist = std::get_if<documents::MediaPlaylist>(&read))
      return Resolved(std::move(*playlist), fetched.address, variant);
    if (const auto* unfetchable = std::get_if<documents::Unfetchable>(&read))
      return Fallback(unfetchable->reason);
    if (const auto* error = std::get_if<documents::PlaylistError>(&read))
      return Fallback("the playlist does not read: " + error->reason);
    // Sure to hold a VariantChoice only because the other results have returned above; a further
    // kind of result needs its own branch before this line, or get throws.
    const auto& choice = std::get<documents::VariantChoice>(read);
    const std::optional<std::string> next = net::ResolveAddress(fetched.address, choice.uri);
    // A variant already set means that a second master playlist was reached; stopping here limits
    // the loop to two fetches.
    if (!next || variant) return Fallback("variant " + choice.uri + " cannot be followed");
    variant = reading = *next;
  }
}

}  // namespace record

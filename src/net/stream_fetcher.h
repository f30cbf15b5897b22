// The streams' transport: playlists, keys and segments over http or https, with
// redirects followed, on connections kept open between requests, several requests
// at a time, each segment written to a file of its own. The TLS, trust and proxy
// rules are the catalogue client's (transfer_rules.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

struct StreamLimits {
  std::chrono::milliseconds connectTimeout = std::chrono::seconds(30);
  // No byte received for this long ends a request. Counted in whole seconds.
  std::chrono::milliseconds stallTimeout = std::chrono::seconds(120);
  int connections = 8;  // requests under way at once
  long maxRedirects = 8;
  // A failed request is tried again on its own after each of these pauses.
  std::vector<std::chrono::milliseconds> retryPauses{std::chrono::seconds(1),
                                                     std::chrono::seconds(3)};
  size_t maxTextBytes = size_t{16} << 20;  // a playlist or a key
};

struct SegmentRequest {
  std::string url;  // http:// or https://, absolute
  // Of the resource: the bytes from offset, length of them (a Range request).
  std::optional<std::pair<uint64_t, uint64_t>> range;
  // Where the body lands: written beside it first, renamed to it only once whole
  // and accepted, so that a file at this path is always a whole segment.
  std::filesystem::path file;
};

// Why a body that arrived whole is not the segment asked for (its first bytes are
// not those of its format), or none when it is. firstBytes holds up to 1 KiB.
using BodyCheck =
    std::function<std::optional<std::string>(const SegmentRequest&, std::string_view firstBytes)>;

struct SegmentFailure {
  size_t index;        // into the requests
  std::string reason;  // the last try's: "status 404", "EReadTimeout: ...", a check's words
  int tries;
};

struct FetchedText {
  std::string body;
  std::string address;  // after redirects, against which the body's own URIs resolve
};

class StreamFetcher {
 public:
  // caFile as HttpClient's.
  explicit StreamFetcher(std::optional<std::string> caFile = std::nullopt,
                         StreamLimits limits = {});
  ~StreamFetcher();
  StreamFetcher(const StreamFetcher&) = delete;
  StreamFetcher& operator=(const StreamFetcher&) = delete;

  // The body of url, at most maxTextBytes. Throws HttpError, an answer other than
  // 2xx included ("EHttpStatus", "status 404").
  FetchedText GetText(const std::string& url);

  // Fetches every request into its file, limits.connections at a time. A request
  // that fails (no 2xx answer, a body shorter than declared or than its range, a
  // stall, a refused check) is tried again on its own after each retry pause.
  // onLanded(index) runs as each file lands; keepGoing is asked at least every
  // 200 ms and ends the fetch, leaving what landed, when it says no. Gives the
  // requests that failed every try (or were not finished when told to stop).
  std::vector<SegmentFailure> FetchAll(const std::vector<SegmentRequest>& requests,
                                       const BodyCheck& check,
                                       const std::function<void(size_t)>& onLanded,
                                       const std::function<bool()>& keepGoing);

 private:
  struct Connections;
  std::optional<std::string> caFile_;
  StreamLimits limits_;
  std::unique_ptr<Connections> connections_;  // kept open between calls
};

// reference (a URI from a playlist) resolved against base, the playlist's address;
// none when the result is not an http or https address.
std::optional<std::string> ResolveAddress(const std::string& base, const std::string& reference);

}  // namespace net

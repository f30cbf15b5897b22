// The podcast feed of the recordings in one folder: RSS 2.0 with the iTunes podcast
// tags, which a podcast app on a phone subscribes to through any static web server.
// Pure: the folder is looked at only by FeedItems.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/history.h"

namespace record {

// The files the feed writes into the recordings' folder, and the one that keeps the
// feed's base address between runs.
inline constexpr std::string_view kFeedFile = "feed.xml";
inline constexpr std::string_view kFeedPicture = "feed.png";
inline constexpr std::string_view kFeedBaseUrlFile = "feedbaseurl.txt";

// One recording as the feed lists it.
struct FeedItem {
  HistoryEntry entry;
  std::string fileName;  // in the feed's folder
  uintmax_t bytes = 0;
};

// The latest entry of each recording that exists in folder, newest first, with the
// file's size.
std::vector<FeedItem> FeedItems(const std::vector<HistoryEntry>& entries,
                                const std::filesystem::path& folder);

// The feed document of items. baseUrl is the folder's absolute address ending in
// "/", or empty: the enclosures and the picture are then named relative to the
// feed's own address.
std::string FeedDocument(const std::vector<FeedItem>& items, std::string_view baseUrl);

// text as XML character data or an attribute value: read as valid UTF-8 (see
// text::ValidUtf8), & < > " ' escaped, and each character XML 1.0 forbids (control
// characters but tab and line breaks, U+FFFE, U+FFFF) written as U+FFFD.
std::string XmlText(std::string_view text);

// name as one segment of a URL's path: every byte but the unreserved ASCII letters,
// digits and - . _ ~ percent-encoded.
std::string PercentEncoded(std::string_view name);

// "Thu, 15 May 2025 00:00:00 +0000": the instant (milliseconds since 1970 in UTC)
// as RSS dates are written (RFC 822 with a four-digit year), in UTC.
std::string Rfc822Date(int64_t milliseconds);

// text as the feed's base address, with a closing "/"; none unless it is an absolute
// http:// or https:// address with a host and without a query, fragment, blank or
// other character that a URL cannot hold as it is.
std::optional<std::string> FeedBaseUrl(std::string_view text);

}  // namespace record

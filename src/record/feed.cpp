/*
 * Turns history entries into a podcast feed in two steps: FeedItems picks the recordings that lie
 * in the folder and measures them, and FeedDocument writes them as one string through ItemXml.
 * Text from the history goes through XmlText, and file names through PercentEncoded first. File
 * names are appended straight to the base address, so a base that is not empty must end in a
 * slash, as FeedBaseUrl gives it.
 */
#include "record/feed.h"

#include <chrono>
#include <cstdio>
#include <set>
#include <system_error>

#include "documents/broadcast_duration.h"
#include "platform/code_page.h"
#include "record/recording_check.h"
#include "text/utf16.h"
#include "text/utf8.h"

namespace record {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// equivalent asks the file system whether both paths are the same folder, so a different spelling
// or a link still matches. A file in a subfolder does not, and an error counts as no.
bool InFolder(const fs::path& file, const fs::path& folder) {
  std::error_code error;
  return fs::is_regular_file(file, error) && fs::equivalent(file.parent_path(), folder, error);
}

// The broadcast's start; for an identifier without one, the time it was recorded.
std::optional<int64_t> ItemDate(const HistoryEntry& entry) {
  if (const auto start = documents::ParseBroadcastStart(entry.key.broadcastId)) return start;
  return documents::ParseIsoDateTime(text::Utf16FromUtf8(entry.recordedAt));
}

// Only text is escaped; name is written as it stands and must be a valid tag name.
std::string Element(std::string_view name, std::string_view text) {
  return "<" + std::string(name) + ">" + XmlText(text) + "</" + std::string(name) + ">";
}

std::string ItemXml(const FeedItem& item, std::string_view baseUrl) {
  const HistoryEntry& entry = item.entry;
  // Podcast apps recognise an episode by its guid, so it comes from the broadcast and not from the
  // file name. It is no web page, hence isPermaLink is false.
  const std::string& guid =
      entry.key.broadcastId.empty() ? entry.key.streamUrl : entry.key.broadcastId;
  std::string xml = "    <item>\n      " + Element("title", entry.title) + "\n      " +
                    Element("itunes:author", entry.series) + "\n      " +
                    Element("description", entry.airDate) + "\n      <guid isPermaLink=\"false\">" +
                    XmlText(guid) + "</guid>\n";
  // An entry without a readable date is still listed, just without pubDate.
  if (const auto date = ItemDate(entry)) {
    xml += "      " + Element("pubDate", Rfc822Date(*date)) + "\n";
  }
  // Encoding for the URL comes before escaping for XML: "A & B.m4a" becomes "A%20%26%20B.m4a".
  // XmlText is still needed for the base address, which may hold an ampersand or an apostrophe.
  xml += "      <enclosure url=\"" + XmlText(std::string(baseUrl) + PercentEncoded(item.fileName)) +
         "\" length=\"" + std::to_string(item.bytes) + "\" type=\"audio/mp4\"/>\n      " +
         Element("itunes:duration", FormatLength(entry.seconds)) + "\n    </item>\n";
  return xml;
}

}  // namespace

std::vector<FeedItem> FeedItems(const std::vector<HistoryEntry>& entries, const fs::path& folder) {
  std::vector<FeedItem> items;
  std::set<std::string> seen;
  // Read from the back, as the latest entry stands last: entries for a, b and a again give the
  // second a, then b. A file is marked as seen before it is looked up, so an older entry never
  // stands in for a later one.
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (!seen.insert(entry->file).second) continue;  // a later entry of the file is listed
    const fs::path file = platform::PathFromUtf8(entry->file);
    std::error_code error;
    const uintmax_t bytes = fs::file_size(file, error);
    if (error || !InFolder(file, folder)) continue;
    items.push_back({*entry, platform::PathToUtf8(file.filename()), bytes});
  }
  return items;
}

// An empty baseUrl becomes "./" in the link element, so that it is not left empty.
std::string FeedDocument(const std::vector<FeedItem>& items, std::string_view baseUrl) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<rss version=\"2.0\" xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\">\n"
      "  <channel>\n"
      "    <title>Ondolin recordings</title>\n"
      "    " +
      Element("link", baseUrl.empty() ? "./" : baseUrl) +
      "\n"
      "    <description>Radio programmes recorded with Ondolin on this computer</description>\n"
      "    <itunes:author>Ondolin</itunes:author>\n"
      "    <itunes:image href=\"" +
      XmlText(std::string(baseUrl) + std::string(kFeedPicture)) +
      "\"/>\n"
      "    <itunes:explicit>false</itunes:explicit>\n";
  for (const FeedItem& item : items) xml += ItemXml(item, baseUrl);
  return xml + "  </channel>\n</rss>\n";
}

std::string XmlText(std::string_view text) {
  // Validating first lets the loop work on bytes: in valid UTF-8 the byte EF only starts a
  // character, so the three-byte comparisons below cannot match across two characters.
  const std::string valid = text::ValidUtf8(text);
  std::string xml;
  xml.reserve(valid.size());
  for (size_t i = 0; i < valid.size(); ++i) {
    const char c = valid[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '&') {
      xml += "&amp;";
    } else if (c == '<') {
      xml += "&lt;";
    } else if (c == '>') {
      xml += "&gt;";
    } else if (c == '"') {
      xml += "&quot;";
    } else if (c == '\'') {
      xml += "&apos;";
    } else if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      xml += kReplacement;
    } else if (std::string_view(valid).substr(i, 3) == "\xEF\xBF\xBE" ||
               std::string_view(valid).substr(i, 3) == "\xEF\xBF\xBF") {
      xml += kReplacement;  // U+FFFE or U+FFFF
      // Skips two bytes and the loop's own step the third, so the character is replaced once.
      i += 2;
    } else {
      xml += c;
    }
  }
  return xml;
}

std::string PercentEncoded(std::string_view name) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      encoded += c;
    } else {
      // Works on bytes, not characters: "é" is C3 A9 in UTF-8 and becomes "%C3%A9". A slash is
      // encoded too, so the name stays one segment.
      encoded += {'%', kDigits[byte >> 4], kDigits[byte & 0xF]};
    }
  }
  return encoded;
}

std::string Rfc822Date(int64_t milliseconds) {
  using namespace std::chrono;
  // Fixed English names, since the format demands them whatever the locale. c_encoding counts from
  // Sunday as 0, while months count from 1, hence the subtraction below.
  static constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // floor rounds towards the past, also before 1970: -1 ms gives 23:59:59 on 31 Dec 1969, where
  // truncation would give midnight of the next day.
  const sys_seconds instant =
      floor<seconds>(sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(milliseconds)));
  const sys_days day = floor<days>(instant);
  const year_month_day date(day);
  const hh_mm_ss time(instant - day);
  char text[48];
  std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d +0000",
                kWeekdays[weekday(day).c_encoding()], static_cast<unsigned>(date.day()),
                kMonths[static_cast<unsigned>(date.month()) - 1], static_cast<int>(date.year()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

std::optional<std::string> FeedBaseUrl(std::string_view text) {
  // The index of the host's first byte, or 0 when neither scheme matches. The schemes are matched
  // in lower case only.
  const size_t host = text.starts_with("https://") ? 8 : text.starts_with("http://") ? 7 : 0;
  if (host == 0 || text.size() == host || text[host] == '/') return std::nullopt;
  // The percent sign is not among them, so an address that is already encoded passes unchanged.
  // Bytes from 0x7F up are refused by the loop.
  constexpr std::string_view kRefused = "\"<>\\^`{|}?#";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte >= 0x7F || kRefused.find(c) != std::string_view::npos) {
      return std::nullopt;
    }
  }
  std::string url(text);
  if (!url.ends_with('/')) url += '/';
  return url;
}

}  // namespace record

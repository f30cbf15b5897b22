/*
 * Builds JSON documents by joining strings, without a JSON library. Each maker starts its own
 * generator from a fixed seed and takes the titles, site ids and other varying parts from it, so
 * repeated calls with the same arguments give the same text. Adding or removing a draw shifts all
 * the values drawn after it. Nothing is escaped on the way into the JSON, so the word pools and
 * the keyword must stay free of quotes, backslashes and control characters.
 */
#include "catalogue_documents.h"

#include <cstdint>
#include <random>
#include <string_view>

namespace bench {

namespace {

// A different seed changes both documents, and with them how many titles hold the keyword.
constexpr uint32_t kSeed = 20261215;

// Draws from a fixed seed with its own arithmetic: the standard distributions
// differ between libraries, the raw engine does not.
class Draw {
 public:
  explicit Draw(uint32_t seed) : engine_(seed) {}
  // Gives 0 to count - 1; count must not be 0.
  size_t Below(size_t count) { return engine_() % count; }
  // 4294967296 is 2^32, the number of values the engine can give. A share of 0.7 accepts draws
  // below 3006477107.2; 0 accepts none and 1 accepts all. One draw is used whatever the outcome.
  bool Chance(double share) { return static_cast<double>(engine_()) < share * 4294967296.0; }
  template <class Pool>
  const auto& From(const Pool& pool) {
    return pool[Below(std::size(pool))];
  }

 private:
  std::mt19937 engine_;
};

// Three UTF-8 bytes per character in every Japanese piece.
constexpr std::string_view kJapanesePieces[] = {
    "朝の",   "夜の",       "週末の",   "真夜中の", "日曜の", "午後の", "みんなの", "ふるさとの",
    "街角の", "クラシック", "ニュース", "落語",     "民謡",   "文芸",   "英語講座", "歴史講座",
    "科学",   "音楽散歩",   "童話",     "ドラマ",   "俳句",   "暮らし", "健康相談", "アワー",
    "特集",   "便り",       "倶楽部",   "タイム",   "ガイド", "名曲",   "再放送",   "旅"};
constexpr std::string_view kLatinWords[] = {"Morning", "Jazz",    "Night",   "World", "News",
                                            "Digest",  "Classic", "Hour",    "Radio", "Science",
                                            "Now",     "Drama",   "Theater", "Music", "Lab",
                                            "Weekend", "English", "Corner",  "Tokyo", "Live"};
constexpr std::string_view kChannels[] = {"R1", "R2", "FM"};
constexpr std::string_view kWeekdays[] = {"月", "火", "水", "木", "金", "土", "日"};

// Counts the bytes that do not have the form 10xxxxxx, which in UTF-8 mark the inside of a
// character: "朝の" has 6 bytes and gives 2.
size_t Characters(std::string_view utf8) {
  size_t count = 0;
  for (const char byte : utf8) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return count;
}

// A title of 6 to 20 characters.
std::string Title(Draw& draw, bool withKeyword) {
  const size_t length = 6 + draw.Below(15);
  // The keyword counts towards the length. It has 3 characters and the length is at least 6, so
  // the cut below cannot touch it.
  std::string title = withKeyword ? kKeyword : "";
  if (draw.Chance(0.7)) {
    while (Characters(title) < length) title += draw.From(kJapanesePieces);
  } else {
    while (Characters(title) < length) {
      if (!title.empty()) title += ' ';
      title += draw.From(kLatinWords);
    }
  }
  // Cut back to the length at a character boundary.
  size_t characters = 0, at = 0;
  // Stops at the first byte of the character after the last one kept. With length 6, "クラシックニュース"
  // stops at byte 18 and leaves "クラシックニ". A title of exactly the right length runs to its end and
  // stays whole.
  for (; at < title.size(); ++at) {
    const bool starts = (static_cast<unsigned char>(title[at]) & 0xC0) != 0x80;
    if (starts && characters++ == length) break;
  }
  title.resize(at);
  // The cut can fall just behind a separating blank: "Morning Jazz" at length 8 becomes "Morning "
  // and then "Morning.", which keeps the length.
  if (title.back() == ' ') title.back() = '.';
  return title;
}

std::string Hex(Draw& draw, size_t digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < digits; ++i) text += kDigits[draw.Below(16)];
  return text;
}

// Keeps the last two digits, with a leading zero: 7 gives "07", 123 gives "23".
std::string TwoDigits(size_t value) {
  return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
         static_cast<char>('0' + value % 10);
}

}  // namespace

NewArrivals MakeNewArrivals(size_t corners, double keywordShare) {
  Draw draw(kSeed);
  NewArrivals document;
  document.json = R"({"corners": [)";
  for (size_t i = 0; i < corners; ++i) {
    std::string title = Title(draw, draw.Chance(keywordShare));
    const std::string siteId = Hex(draw, 4) + std::to_string(i % 1000);
    document.json += std::string(i ? ", " : "") + R"({"id": )" + std::to_string(100000 + i) +
                     R"(, "title": ")" + title + R"(", "radio_broadcast": ")" +
                     std::string(draw.From(kChannels)) + R"(", "corner_name": ")" +
                     (draw.Chance(0.3) ? Title(draw, false) : std::string()) +
                     R"(", "onair_date": "毎週)" + std::string(draw.From(kWeekdays)) +
                     R"(曜 午後)" + std::to_string(1 + draw.Below(11)) +
                     R"(時", "started_at": "2025-)" + TwoDigits(1 + draw.Below(12)) + "-" +
                     TwoDigits(1 + draw.Below(28)) + R"(", "series_site_id": ")" + siteId +
                     R"(", "corner_site_id": ")" + TwoDigits(1 + draw.Below(99)) + R"("})";
    // Moved only now, because the JSON above still needed the title.
    document.titles.push_back(std::move(title));
  }
  document.json += "]}";
  return document;
}

std::string MakeSeries(size_t episodes) {
  // Another seed than the corners use, so the series does not repeat their draws.
  Draw draw(kSeed + 1);
  const std::string series = Title(draw, false);
  const std::string siteId = Hex(draw, 4) + "001";
  std::string json = R"({"id": 1, "title": ")" + series + R"(", "series_site_id": ")" + siteId +
                     R"(", "episodes": [)";
  for (size_t i = 0; i < episodes; ++i) {
    // Every month has 28 days here, so each date exists in any year. Episode index 28 falls on
    // 02-01, and index 336 (12 times 28) on 01-01 of the next year, which the division by 336
    // below supplies.
    const std::string month = TwoDigits(1 + i / 28 % 12), day = TwoDigits(1 + i % 28);
    const std::string hour = TwoDigits(5 + draw.Below(18));
    const std::string date = std::to_string(2025 + i / 336) + "-" + month + "-" + day;
    json += std::string(i ? ", " : "") + R"({"program_title": ")" + series + " 第" +
            std::to_string(i + 1) + R"(回", "onair_date": ")" + month + "月" + day + R"(日 午後)" +
            hour + R"(:00放送", "stream_url": "https://vod.example.jp/radio/)" + siteId + "/" +
            Hex(draw, 8) + R"(/index.m3u8", "aa_contents_id": "[radio]vod;)" + series + ";" +
            siteId + "-" + std::to_string(i + 1) + ";" + date + "T" + hour + ":00:00+09:00_" +
            date + "T" + hour + ":50:00+09:00\"}";
  }
  return json + "]}";
}

}  // namespace bench

// The recordings' podcast feed, written by ondolin-record run as a process and read
// back by Debian's podcastparser (a podcast client's parser) and feedparser.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <thread>

#include "platform/files.h"
#include "record/history.h"
#include "support/demo_service.h"
#include "support/recorder_process.h"
#include "support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kShortSeries = "^Short Test Clips$";
const std::string kAudio = "audio/mp4";

// One item as a parser read it.
struct ReadItem {
  std::string title;
  std::string author;
  std::string description;
  std::string url;
  int64_t length = -1;
  std::string type;
  int64_t published = -1;  // seconds since 1970 in UTC
  int64_t seconds = -1;
  bool operator==(const ReadItem&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ReadItem& item) {
  return out << '{' << item.title << " | " << item.author << " | " << item.description << " | "
             << item.url << " | " << item.length << " | " << item.type << " | " << item.published
             << " | " << item.seconds << '}';
}

struct ReadFeed {
  std::string error;                      // empty when the parser read the feed as well-formed XML
  std::string picture;                    // the channel's image address
  std::map<std::string, ReadItem> items;  // by guid
};

std::string Text(const QJsonValue& value) { return value.toString().toStdString(); }

// The feed as both parsers read it, taken to have been fetched from feedUrl.
std::map<std::string, ReadFeed> ReadWithBothParsers(const fs::path& feedFile,
                                                    const std::string& feedUrl) {
  const RunResult run = FinishProgram(
      StartProgram(ONDOLIN_DEBIAN_PYTHON, {ONDOLIN_FEED_READER, feedFile.string(), feedUrl},
                   feedFile.parent_path(), {}));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const QJsonObject both = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
  std::map<std::string, ReadFeed> feeds;
  for (const QString& parser : both.keys()) {
    const QJsonObject read = both[parser].toObject();
    ReadFeed& feed = feeds[parser.toStdString()];
    feed.error = Text(read[QStringLiteral("error")]);
    feed.picture = Text(read[QStringLiteral("picture")]);
    for (const QJsonValue& value : read[QStringLiteral("items")].toArray()) {
      const QJsonObject item = value.toObject();
      EXPECT_FALSE(item[QStringLiteral("guid_is_link")].toBool());
      const QJsonArray enclosures = item[QStringLiteral("enclosures")].toArray();
      EXPECT_EQ(enclosures.size(), 1);
      const QJsonObject enclosure = enclosures.first().toObject();
      feed.items[Text(item[QStringLiteral("guid")])] = {
          Text(item[QStringLiteral("title")]),
          Text(item[QStringLiteral("author")]),
          Text(item[QStringLiteral("description")]),
          Text(enclosure[QStringLiteral("url")]),
          enclosure[QStringLiteral("length")].toInteger(-1),
          Text(enclosure[QStringLiteral("type")]),
          item[QStringLiteral("published")].toInteger(-1),
          item[QStringLiteral("seconds")].toInteger(-1)};
    }
  }
  EXPECT_EQ(feeds.size(), 2u) << run.out;
  return feeds;
}

// Seconds since 1970 of a time in UTC.
int64_t UtcSeconds(int year, unsigned month, unsigned day, int hour, int minute) {
  using namespace std::chrono;
  const sys_days date = std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day);
  return duration_cast<seconds>(date.time_since_epoch() + hours(hour) + minutes(minute)).count();
}

// A recordings folder (the working folder), the history of a data folder of its
// own, and the demo catalogue to record from.
class FeedTest : public testing::Test {
 protected:
  void SetUp() override { work_.Write("cataloguehost.txt", demo_.Service().Host()); }

  QProcess* Start(const std::vector<std::string>& arguments,
                  const std::string& program = ONDOLIN_RECORD_BINARY) {
    return StartProgram(program, arguments, work_.Path(),
                        {{"SSL_CERT_FILE", CatalogueServiceProcess::CaFile()},
                         {"XDG_DATA_HOME", data_.Path().string()}});
  }

  RunResult Run(const std::vector<std::string>& arguments,
                const std::string& program = ONDOLIN_RECORD_BINARY) {
    return FinishProgram(Start(arguments, program));
  }

  fs::path HistoryFile() const { return data_.Path() / "ondolin" / "history.jsonl"; }

  std::vector<record::HistoryEntry> History() const {
    return record::ParseHistory(ReadFileBytes(HistoryFile()));
  }

  void WriteHistory(const std::vector<record::HistoryEntry>& entries) const {
    data_.Write(HistoryFile().lexically_relative(data_.Path()), record::HistoryText(entries));
  }

  // An entry for a file of bytes bytes in the working folder.
  record::HistoryEntry Recording(const std::string& name, size_t bytes, std::string title,
                                 std::string broadcastId) const {
    const fs::path file = work_.Write(name, std::string(bytes, 'a'));
    return {{"http://radio.example/" + title + ".m3u8", std::move(broadcastId)},
            "Series of " + title,
            title,
            "aired " + title,
            file.string(),
            "2026-01-02T03:04:05Z",
            1799.6};
  }

  DemoCatalogueService demo_;
  TempFolder work_;
  TempFolder data_;  // XDG_DATA_HOME
};

// The demo's short clips recorded into a folder whose feed was written with
// --base-url: the record run rewrites the feed, keeping the address, and both
// parsers read one item per kept recording, with the files' sizes.
TEST_F(FeedTest, ARecordRunRewritesTheFeedWithItsBaseUrl) {
  const std::string base = "http://192.0.2.7:8000/radio";
  const RunResult written = Run({"feed", "--base-url", base});
  ASSERT_EQ(written.exitCode, 0) << written.err;
  EXPECT_EQ(written.out, "wrote " + (work_.Path() / "feed.xml").string() + " (0 recordings)\n");
  EXPECT_EQ(ReadFileBytes(work_.Path() / "feedbaseurl.txt"), base + "/\n");

  const RunResult recorded = Run({"record", "--all", kShortSeries});
  ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
  EXPECT_NE(
      recorded.out.find("updated " + (work_.Path() / "feed.xml").string() + " (3 recordings)"),
      std::string::npos)
      << recorded.out;

  const auto history = History();
  ASSERT_EQ(history.size(), 3u);
  // The clips air weekly at 09:00 in Japan, 00:00 in UTC.
  const struct {
    const char* encodedName;
    int64_t published;
  } clips[] = {{"Short%20Test%20Clips%20%E7%AC%AC1%E5%9B%9E.m4a", UtcSeconds(2025, 5, 1, 0, 0)},
               {"Short%20Test%20Clips%20%E7%AC%AC2%E5%9B%9E.m4a", UtcSeconds(2025, 5, 8, 0, 0)},
               {"Short%20Test%20Clips%20%E7%AC%AC3%E5%9B%9E.m4a", UtcSeconds(2025, 5, 15, 0, 0)}};
  for (const auto& [parser, feed] :
       ReadWithBothParsers(work_.Path() / "feed.xml", "http://elsewhere.example/feed.xml")) {
    SCOPED_TRACE(parser);
    EXPECT_EQ(feed.error, "");
    EXPECT_EQ(feed.picture, base + "/feed.png");
    ASSERT_EQ(feed.items.size(), 3u);
    for (size_t i = 0; i < history.size(); ++i) {
      const record::HistoryEntry& entry = history[i];
      ASSERT_TRUE(feed.items.contains(entry.key.broadcastId)) << entry.key.broadcastId;
      EXPECT_EQ(feed.items.at(entry.key.broadcastId),
                (ReadItem{entry.title, "Short Test Clips", entry.airDate,
                          base + "/" + clips[i].encodedName,
                          static_cast<int64_t>(fs::file_size(entry.file)), kAudio,
                          clips[i].published, std::llround(entry.seconds)}));
    }
  }
  // The picture: the program's icon at 1400 x 1400 (the PNG header's width and height).
  const std::string picture = ReadFileBytes(work_.Path() / "feed.png");
  EXPECT_EQ(picture, ReadFileBytes(ONDOLIN_FEED_PICTURE));
  ASSERT_GT(picture.size(), 24u);
  EXPECT_EQ(picture.substr(16, 8), std::string("\0\0\x05\x78\0\0\x05\x78", 8));
}

// Titles that XML and URLs must escape, characters XML 1.0 forbids, a file recorded
// twice, one in another folder, one deleted, an identifier without a date; enclosures
// relative to the feed's address.
TEST_F(FeedTest, BothParsersReadWhateverTheTitlesHold) {
  const std::string hostile = "A & B <C> \"q\" 'x' 日本語 \x01\x0b\x1f \xEF\xBF\xBE end";
  const std::string id = "x;T1-01;2025-05-01T08:30:00+09:00_2025-05-01T09:00:00+09:00";
  std::vector<record::HistoryEntry> entries{
      Recording("a & b <c> 第1回 #1 100%.m4a", 1000, hostile, id),
      Recording("again.m4a", 10, "First take",
                "x;T1-02;2025-06-01T08:30:00+09:00_2025-06-01T09:00:00+09:00"),
      Recording("elsewhere/other.m4a", 20, "Other folder",
                "x;T1-03;2025-06-02T08:30:00+09:00_2025-06-02T09:00:00+09:00"),
      Recording("gone.m4a", 30, "Deleted",
                "x;T1-04;2025-06-03T08:30:00+09:00_2025-06-03T09:00:00+09:00"),
      Recording("no date.m4a", 40, "No date", ""),
      Recording("again.m4a", 50, "Second take",
                "x;T1-05;2025-06-05T08:30:00+09:00_2025-06-05T09:00:00+09:00")};
  entries[0].series = "<Series> & \"Co\"";
  // Readers take a description as HTML when it holds what looks like a tag, which
  // an air date does not: everything else.
  entries[0].airDate = "2025年5月1日 & \"夜\" 'late' a < b > c \x02";
  fs::remove(entries[3].file);
  WriteHistory(entries);

  const RunResult run = Run({"feed"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(fs::exists(work_.Path() / "feedbaseurl.txt"));
  const std::string folderUrl = "http://192.0.2.7/r/";
  const std::string replaced = "\xEF\xBF\xBD";  // U+FFFD
  const std::string read =
      "A & B <C> \"q\" 'x' 日本語 " + replaced + replaced + replaced + " " + replaced + " end";
  const std::map<std::string, ReadItem> expected{
      {id,
       {read, "<Series> & \"Co\"", "2025年5月1日 & \"夜\" 'late' a < b > c " + replaced,
        "a%20%26%20b%20%3Cc%3E%20%E7%AC%AC1%E5%9B%9E%20%231%20100%25.m4a", 1000, kAudio,
        UtcSeconds(2025, 4, 30, 23, 30), 1800}},
      {entries[5].key.broadcastId,
       {"Second take", "Series of Second take", "aired Second take", "again.m4a", 50, kAudio,
        UtcSeconds(2025, 6, 4, 23, 30), 1800}},
      // No date in the identifier: the guid is the stream, the date the recording's.
      {entries[4].key.streamUrl,
       {"No date", "Series of No date", "aired No date", "no%20date.m4a", 40, kAudio,
        UtcSeconds(2026, 1, 2, 3, 4) + 5, 1800}}};
  for (auto [parser, feed] :
       ReadWithBothParsers(work_.Path() / "feed.xml", folderUrl + "feed.xml")) {
    SCOPED_TRACE(parser);
    EXPECT_EQ(feed.error, "");
    ASSERT_TRUE(feed.items.contains(id));
    // feedparser hands relative addresses on as written; podcastparser resolves them.
    const std::string prefix = parser == "podcastparser" ? folderUrl : "";
    EXPECT_EQ(feed.picture, prefix + "feed.png");
    std::map<std::string, ReadItem> want = expected;
    for (auto& [guid, item] : want) item.url = prefix + item.url;
    EXPECT_EQ(feed.items, want);
  }

  // A recording deleted since drops out of the next feed.
  fs::remove(entries[0].file);
  ASSERT_EQ(Run({"feed"}).exitCode, 0);
  for (const auto& [parser, feed] :
       ReadWithBothParsers(work_.Path() / "feed.xml", folderUrl + "feed.xml")) {
    EXPECT_EQ(feed.items.size(), 2u) << parser;
    EXPECT_FALSE(feed.items.contains(id)) << parser;
  }
}

// A feed asked for while another run holds the history's lock waits for it, and
// then writes from the history as that run left it: never a feed from the history
// before, nor a file half written while the other run works.
TEST_F(FeedTest, WaitsForTheHistorysLock) {
  fs::create_directories(HistoryFile().parent_path());
  std::optional<platform::FileLock> lock =
      platform::FileLock::Take(HistoryFile().parent_path() / "history.lock", false);
  ASSERT_TRUE(lock);
  QProcess* feed = Start({"feed"});
  std::string err;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (err.find("waiting") == std::string::npos && feed->state() != QProcess::NotRunning &&
         std::chrono::steady_clock::now() < deadline) {
    feed->waitForReadyRead(100);
    err += feed->readAllStandardError().toStdString();
  }
  EXPECT_NE(err.find("another ondolin-record run is recording; waiting for it to end"),
            std::string::npos)
      << err;
  // The other run keeps a recording while the feed waits.
  std::this_thread::sleep_for(200ms);
  WriteHistory({Recording("kept meanwhile.m4a", 100, "Kept meanwhile",
                          "x;2025-05-01T08:30:00+09:00_2025-05-01T09:00:00+09:00")});
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(work_.Path())) {
    files.insert(entry.path().filename().string());
  }
  EXPECT_EQ(files, (std::set<std::string>{"cataloguehost.txt", "kept meanwhile.m4a"}));
  lock.reset();

  const RunResult run = FinishProgram(feed);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "wrote " + (work_.Path() / "feed.xml").string() + " (1 recording)\n");
  for (const auto& [parser, read] :
       ReadWithBothParsers(work_.Path() / "feed.xml", "http://h/feed.xml")) {
    ASSERT_EQ(read.items.size(), 1u) << parser;
    EXPECT_EQ(read.items.begin()->second.title, "Kept meanwhile") << parser;
  }
}

// A kept address that is no address (feedbaseurl.txt edited by hand): the record
// run keeps its recording, says why the feed stays as it was, and fails.
TEST_F(FeedTest, ARecordRunLeavesAFeedWithABadAddressAsItWas) {
  ASSERT_EQ(Run({"feed", "--base-url", "http://192.0.2.7/radio/"}).exitCode, 0);
  work_.Write("feedbaseurl.txt", "ftp://192.0.2.7/radio/\n");
  const std::string before = ReadFileBytes(work_.Path() / "feed.xml");

  const RunResult run = Run({"record", kShortSeries});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(
      run.err.find("the feed is left as it was: " + (work_.Path() / "feedbaseurl.txt").string() +
                   " does not hold an http:// or https:// address on its first line"),
      std::string::npos)
      << run.err;
  EXPECT_EQ(History().size(), 1u);
  EXPECT_EQ(ReadFileBytes(work_.Path() / "feed.xml"), before);
}

// Arguments that give no feed; nothing is written then.
TEST_F(FeedTest, RefusesWhatGivesNoFeed) {
  const struct {
    std::vector<std::string> arguments;
    int exitCode;
    std::string message;
  } cases[] = {
      {{"feed", "--base-url", "ftp://host/radio"}, 2, "--base-url needs the folder's http://"},
      {{"feed", "--base-url", "http://"}, 2, "--base-url needs"},
      {{"feed", "--base-url", "http:///radio"}, 2, "--base-url needs"},
      {{"feed", "--base-url", "radio/"}, 2, "--base-url needs"},
      {{"feed", "--base-url", "http://host/my radio/"}, 2, "--base-url needs"},
      {{"feed", "--base-url", "http://host/radio?list"}, 2, "--base-url needs"},
      {{"feed", "--base-url", "http://host/radio#top"}, 2, "--base-url needs"},
      {{"feed", "--base-url", "http://host/\"radio\""}, 2, "--base-url needs"},
      {{"feed", "--base-url", "http://host/ラジオ"}, 2, "--base-url needs"},
      {{"feed", "--base-url"}, 2, "unknown option --base-url for feed"},
      {{"feed", "--json"}, 2, "unknown option --json for feed"},
      {{"feed", "extra"}, 2, "feed takes no arguments"},
      {{"feed", "--dir", "missing"}, 1, "no recordings folder "},
      {{"record", "--base-url", "http://host/", "x"}, 2, "unknown option --base-url for record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const RunResult run = Run(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(work_.Path() / "feed.xml"));
  }
}

// The program's data where the package installs it (share/ondolin beside the
// programs' bin folder), found by a copy of the recorder placed as installed.
TEST_F(FeedTest, AnInstalledRecorderFindsThePictureInItsDataFolder) {
  const TempFolder installed;
  fs::create_directories(installed.Path() / "usr" / "bin");
  const fs::path program = installed.Path() / "usr" / "bin" / "ondolin-record";
  fs::copy_file(ONDOLIN_RECORD_BINARY, program);

  const RunResult without = Run({"feed"}, program.string());
  EXPECT_EQ(without.exitCode, 1);
  EXPECT_NE(without.err.find("the feed's picture feed.png is neither beside ondolin-record nor "
                             "where its package installs it"),
            std::string::npos)
      << without.err;
  EXPECT_FALSE(fs::exists(work_.Path() / "feed.xml"));

  installed.Write("usr/share/ondolin/feed.png", "the installed picture");
  const RunResult with = Run({"feed"}, program.string());
  EXPECT_EQ(with.exitCode, 0) << with.err;
  EXPECT_EQ(ReadFileBytes(work_.Path() / "feed.png"), "the installed picture");
  EXPECT_TRUE(fs::exists(work_.Path() / "feed.xml"));
}

}  // namespace

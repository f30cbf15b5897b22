// The recorder's parts that need no process: the check of a finished recording,
// the progress report, the history file, ffmpeg's arguments and the demo streams.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "catalogue/fetch_document.h"
#include "playback/program_arguments.h"
#include "record/episode_recorder.h"
#include "record/history.h"
#include "record/progress.h"
#include "record/recording_check.h"
#include "record/recording_names.h"
#include "record/remembered_episodes.h"
#include "record/series_episodes.h"
#include "support/demo_service.h"
#include "support/temp_folder.h"

namespace {

using namespace record;

// Each row is one probe result checked against the broadcast's scheduled seconds. The allowance
// follows the length: 2 % of 3000 s is 60 s, so 2940 passes and 2939 does not, while for a 40 s
// clip 2 % would be under a second and a shortfall of 5 s still passes, 6 s does not.
TEST(RecordingCheckTest, KeepsOnlyAacOfTheBroadcastsLength) {
  struct Case {
    const char* what;
    // Filled by position: the audio codecs, whether there are streams other than audio, the
    // container's length, the length summed over packets (empty when none were read), and the
    // seconds missing between packets.
    ProbedFile file;
    int32_t broadcast;
    // Empty when the recording is to be kept; otherwise the exact wording, so a changed message
    // fails here too.
    std::optional<std::string> reason;
  };
  // The rows with a packet length show why the container's word is not enough: a file that claims
  // 3000 s but whose packets add up to 2900 s is refused as 48:20. A gap of 1.0 s passes, one of
  // 4.1 s is refused and reported as 0:04.
  const Case cases[] = {
      {"exact", {{"aac"}, false, 3000.0, {}, 0}, 3000, std::nullopt},
      {"2 % short of 50 minutes", {{"aac"}, false, 2940.0, {}, 0}, 3000, std::nullopt},
      {"just over 2 % short",
       {{"aac"}, false, 2939.0, {}, 0},
       3000,
       "it lasts 48:59 where the broadcast lasts 50:00"},
      {"2 % long", {{"aac"}, false, 3060.0, {}, 0}, 3000, std::nullopt},
      {"5 s short of 40 s", {{"aac"}, false, 35.0, {}, 0}, 40, std::nullopt},
      {"6 s short of 40 s",
       {{"aac"}, false, 34.0, {}, 0},
       40,
       "it lasts 0:34 where the broadcast lasts 0:40"},
      {"no audio", {{}, true, 40.0, {}, 0}, 40, "it holds no audio"},
      {"video beside the audio", {{"aac"}, true, 40.0, {}, 0}, 40, "it holds more than one stream"},
      {"mp3", {{"mp3"}, false, 40.0, {}, 0}, 40, "its audio is mp3, not AAC"},
      {"packets of the whole length, no gap", {{"aac"}, false, 40.2, 40.2, 0}, 40, std::nullopt},
      {"a gap of a second between packets", {{"aac"}, false, 40.2, 39.2, 1.0}, 40, std::nullopt},
      {"a 4-second segment missing inside: the container still says 40 s",
       {{"aac"}, false, 40.2, 36.1, 4.1},
       40,
       "it misses 0:04 of audio in gaps"},
      {"the packets fall short where the container does not",
       {{"aac"}, false, 3000.0, 2900.0, 0},
       3000,
       "it lasts 48:20 where the broadcast lasts 50:00"},
      {"no duration", {{"aac"}, false, std::nullopt, {}, 0}, 40, "its length cannot be read"},
  };
  for (const Case& c : cases) EXPECT_EQ(RejectionReason(c.file, c.broadcast), c.reason) << c.what;
}

TEST(RecordingCheckTest, ReadsFfprobesAccount) {
  const auto probed = ParseProbeOutput(R"({"programs": [],
      "streams": [{"codec_name": "aac", "codec_type": "audio"}, {"codec_name": "png", "codec_type": "video"}],
      "format": {"duration": "3300.096000"}})");
  ASSERT_TRUE(probed);
  EXPECT_EQ(probed->audioCodecs, std::vector<std::string>{"aac"});
  // The png stream has the type video, so it is no audio codec but still marks the file as holding
  // something besides audio.
  EXPECT_TRUE(probed->otherStreams);
  EXPECT_DOUBLE_EQ(probed->seconds.value_or(0), 3300.096);
  EXPECT_FALSE(probed->audioSeconds.has_value());  // no packets
  // Output that is not JSON gives no result at all, whereas readable output without a usable
  // duration, as in the last check below, gives a result whose length is empty.
  EXPECT_FALSE(ParseProbeOutput("").has_value());
  // Packets of 1024 samples at 8 kHz, with 32 packets (4.096 s) missing after the third.
  const auto gapped = ParseProbeOutput(R"({"packets": [{"dts": 0}, {"dts": 1024}, {"dts": 2048},
      {"dts": 35840}, {"dts": 36864}],
      "streams": [{"codec_name": "aac", "codec_type": "audio", "time_base": "1/8000"}],
      "format": {"duration": "4.736"}})");
  ASSERT_TRUE(gapped);
  // The length counts packets present, not the span of their timestamps: five packets of 1024
  // ticks at 1/8000 s make 0.64 s.
  EXPECT_DOUBLE_EQ(gapped->audioSeconds.value_or(0), 5 * 1024 / 8000.0);
  // The third packet ends at 2048 + 1024 = 3072 and the next starts at 35840, so 32768 ticks are
  // missing, 4.096 s. With the 0.64 s of audio that gives the container's 4.736 s.
  EXPECT_DOUBLE_EQ(gapped->gapSeconds, 4.096);
  EXPECT_FALSE(ParseProbeOutput(R"({"format": {"duration": "N/A"}})")->seconds.has_value());
}

// Repeats whole strings, since std::string's own count repeats a single char and あ takes three
// bytes in UTF-8.
std::string Repeated(std::string_view text, size_t times) {
  std::string repeated;
  for (size_t i = 0; i < times; ++i) repeated += text;
  return repeated;
}

TEST(RecordingCheckTest, TakesTheCauseFromFfmpegsLastErrorLine) {
  // The lengths of the long lines are in bytes: 98 at the start, 5 for the spaced ellipsis and 197
  // at the end make 300. With あ at three bytes, "./." and 31 of them fill 96 of the 98, as one
  // more would need 99; at the end 54 of them and the 33 bytes of ASCII fill 195 of the 197.
  const struct {
    std::string errors;
    std::optional<std::string> cause;
  } cases[] = {
      {"Error writing trailer of a.m4a: No space left on device\n"
       "Error closing file a.m4a: No space left on device\n\n",
       "Error closing file a.m4a: No space left on device"},
      {"  one line without an end ", "one line without an end"},
      {"\x1b[31mred\x07\n", "\\x1B[31mred\\x07"},
      // A line too long for a message: its start and its end, where ffmpeg names the
      // cause, each cut between characters.
      {std::string(1000, 'x'), std::string(98, 'x') + " … " + std::string(197, 'x')},
      {"./." + Repeated("あ", 100) + ".123.part.m4a: File name too long\n",
       "./." + Repeated("あ", 31) + " … " + Repeated("あ", 54) +
           ".123.part.m4a: File name too long"},
      {"", std::nullopt},
      {" \n\r\n\t", std::nullopt},
      {"\xEF\xBB\xBF", std::nullopt},  // a byte-order mark alone, a fuzzer's finding
  };
  // Blank lines at the end are passed over and the spaces around the chosen line trimmed. Control
  // characters come out as visible \x escapes, so that they cannot act on a terminal; text with
  // nothing to show gives no cause.
  for (const auto& c : cases) EXPECT_EQ(ErrorCause(c.errors), c.cause) << c.errors;
}

TEST(ProgressTest, ReadsTimesFromPiecesCutAnywhere) {
  const std::string report =
      "out_time_us=N/A\nprogress=continue\nout_time_us=1500000\ntotal_size=10\n"
      "out_time_us=61000000\nprogress=end\n";
  // Runs through both ends, where one of the two pieces is empty, and through cuts inside a key, a
  // number or just before a newline.
  for (size_t cut = 0; cut <= report.size(); ++cut) {
    std::vector<double> times;
    // A new reader for each cut, because it has to carry an unfinished line from one Feed to the
    // next. The callback holds times by reference, so times is declared first and outlives it.
    ProgressReader reader([&](double seconds) { times.push_back(seconds); });
    reader.Feed(report.substr(0, cut));
    reader.Feed(report.substr(cut));
    // Comparing the whole list also catches a time reported twice or from half a number. N/A
    // reports nothing, and microseconds become seconds: 1500000 gives 1.5.
    EXPECT_EQ(times, (std::vector<double>{1.5, 61.0})) << "cut at " << cut;
  }
}

TEST(ProgressTest, DrawsTheBarAgainstTheBroadcastLength) {
  // 750 of 3000 s is a quarter, so 2 of the 8 cells are filled.
  EXPECT_EQ(ProgressLine("A", 750, 3000, 8), "A [##......] 12:30 / 50:00");
  // Running past the broadcast's length fills the bar but does not overflow its 4 cells, and the
  // hour appears only in the time that needs it.
  EXPECT_EQ(ProgressLine("A", 4000, 3000, 4), "A [####] 1:06:40 / 50:00");
  // A broadcast length of zero must not be divided by; the bar stays empty.
  EXPECT_EQ(ProgressLine("A", 10, 0, 4), "A [....] 0:10 / 0:00");
}

TEST(HistoryTest, RoundTripsAndNamesABrokenLine) {
  // The second entry holds a quote and a tab in its address and leaves the other fields empty, so
  // both escaping and empty values have to survive the trip.
  const std::vector<HistoryEntry> entries{
      {{"http://h/s.m3u8", "x;2025-05-01T09:00:00+09:00_2025-05-01T09:00:40+09:00"},
       "星空カフェ",
       "星空カフェ 第1回",
       "2025年5月1日",
       "/r/星空カフェ 第1回.m4a",
       "2026-12-15T08:00:00Z",
       40.064},
      {{"http://h/t\"ab\t.m3u8", ""}, "", "", "", "", "", 0}};
  const auto read = ParseHistory(HistoryText(entries));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].key, entries[0].key);
  EXPECT_EQ(read[0].title, entries[0].title);
  EXPECT_DOUBLE_EQ(read[0].seconds, 40.064);
  EXPECT_EQ(read[1].key, entries[1].key);

  try {
    // Two good lines come before the cut one, yet the whole reading fails instead of returning
    // those two, and the error counts lines from 1.
    ParseHistory(HistoryText(entries) + "{\"stream_url\": \"cut in the mid");
    FAIL() << "a broken line was read";
  } catch (const HistoryError& error) {
    EXPECT_STREQ(error.what(), "line 3 is not a recording");
  }
}

// Lines as earlier versions wrote them (one for each kind of text and number: non-ASCII
// texts and a whole number, escapes and a replaced invalid byte, a small and a large
// number in exponent form) are written back byte for byte.
TEST(HistoryTest, WritesBackTheLinesEarlierVersionsWrote) {
  // In these raw strings the backslashes are JSON escapes as they stand in the file. The keys are
  // in alphabetical order, a whole number has no decimal point and a small exponent has two
  // digits; a writer that changes any of this would alter existing lines.
  const std::string text =
      R"({"aa_contents_id":"x;2025-05-01T09:00:00+09:00_2025-05-01T09:00:40+09:00","file":"/r/星空カフェ 第1回.m4a","onair_date":"2025年5月1日","recorded_at":"2026-12-15T08:00:00Z","seconds":40,"series":"星空カフェ","stream_url":"http://h/s.m3u8","title":"星空カフェ 第1回"})"
      "\n"
      R"({"aa_contents_id":"y","file":"/r/x.m4a","onair_date":"","recorded_at":"","seconds":3300.096,"series":"a/b\b\f\n\r","stream_url":"http://h/t\"a\\b\t.m3u8","title":"bad �( byte"})"
      "\n"
      R"({"aa_contents_id":"v","file":"","onair_date":"","recorded_at":"","seconds":1e-05,"series":"","stream_url":"u","title":""})"
      "\n"
      R"({"aa_contents_id":"w","file":"","onair_date":"","recorded_at":"","seconds":2.5e+20,"series":"","stream_url":"u","title":""})"
      "\n";
  EXPECT_EQ(HistoryText(ParseHistory(text)), text);
}

// An episode is known by its broadcast identifier, and by its address only where
// it has none: a stream that moves is the same episode, and the lines that earlier
// versions wrote, with both, keep matching.
TEST(HistoryTest, KnowsAnEpisodeByItsBroadcastIdentifier) {
  const struct {
    const char* what;
    EpisodeKey a, b;
    bool same;
  } cases[] = {
      {"the same stream and broadcast", {"u1", "b1"}, {"u1", "b1"}, true},
      {"a stream moved", {"u1", "b1"}, {"u2", "b1"}, true},
      {"another broadcast at the same address", {"u1", "b1"}, {"u1", "b2"}, false},
      {"no broadcast: the address", {"u1", ""}, {"u1", ""}, true},
      {"no broadcast, another address", {"u1", ""}, {"u2", ""}, false},
      {"one without a broadcast", {"u1", ""}, {"u1", "b1"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.same) << c.what;
    // Asked both ways round, since a comparison that looks at only one side's broadcast identifier
    // could answer differently for a == b and b == a.
    EXPECT_EQ(c.b == c.a, c.same) << c.what;
    // The history knows b by a alike, whether a was added now or read from its file.
    const TempFolder folder;
    // The folder is new, so this history starts from a file that does not exist yet, which has to
    // count as empty.
    History added(folder.Path() / "history.jsonl");
    added.Add({c.a, "series", "title", "", "/r/x.m4a", "2026-12-15T08:00:00Z", 40});
    EXPECT_EQ(added.Contains(c.b), c.same) << c.what;
    // A second object reads the file while the first is still alive, so Add must have written its
    // line by the time it returns.
    EXPECT_EQ(History(folder.Path() / "history.jsonl").Contains(c.b), c.same) << c.what;
  }
}

// What the daily run remembers survives a reading and a writing, lines of a kind
// a later version wrote included; a damaged file is refused.
TEST(RememberedEpisodesTest, KeepsWhatItDoesNotKnowAndRefusesDamage) {
  const TempFolder folder;
  const std::string later = R"({"kind":"later","x":1})";
  folder.Write("remembered.jsonl", later + "\n");
  const catalogue::CornerKey series{"T1", "01"};
  const SeriesEpisode passed{"p", "", "u1", "b1", 40};
  const SeriesEpisode failing{"f", "", "u2", "b2", 40};
  {
    // The block ends the first object's life before the file is opened again, so what is checked
    // afterwards can only have come from the file.
    RememberedEpisodes remembered(folder.Path() / "remembered.jsonl");
    EXPECT_FALSE(remembered.KnowsSeries(series));
    // Noting a series also marks the episodes given with it as passed over, which the check for b1
    // below relies on.
    remembered.NoteSeries(series, {passed});
    EXPECT_EQ(remembered.NoteFailure(series, failing), 1);
    // The same episode failing again raises its count instead of adding a second failure; the
    // count is what NoteFailure returns.
    EXPECT_EQ(remembered.NoteFailure(series, failing), 2);
    remembered.Save();
  }
  RememberedEpisodes again(folder.Path() / "remembered.jsonl");
  EXPECT_TRUE(again.KnowsSeries(series));
  EXPECT_FALSE(again.KnowsSeries({"T1", "02"}));
  // Found by its broadcast although the address differs; the next check has the known address with
  // another broadcast and must not match.
  EXPECT_TRUE(again.PassedOver({"moved", "b1"}));
  EXPECT_FALSE(again.PassedOver({"u1", "b9"}));
  ASSERT_EQ(again.Failures().size(), 1u);
  EXPECT_EQ(again.Failures()[0].failedRuns, 2);
  // The list holds the series' episodes still on offer. The failing one is not in it, so its
  // failure is dropped.
  again.ForgetFailuresNotListed(series, {passed});
  EXPECT_TRUE(again.Failures().empty());
  again.Save();
  const std::string text = ReadFileBytes(folder.Path() / "remembered.jsonl");
  EXPECT_NE(text.find(later + "\n"), std::string::npos) << text;

  folder.Write("remembered.jsonl", text + "{\"kind\": \"series\"\n");
  try {
    RememberedEpisodes damaged(folder.Path() / "remembered.jsonl");
    ADD_FAILURE() << "a damaged file was read";
  } catch (const HistoryError& error) {
    EXPECT_NE(std::string(error.what()).find("line 4 is not a remembered episode"),
              std::string::npos)
        << error.what();
  }
}

TEST(EpisodeRecorderTest, AddsProgressTagsAndTheTemporaryOutputToTheWindowsArguments) {
  const std::string id = "x;2025-05-01T08:30:00+09:00_2025-05-01T09:00:00+09:00";
  // The title starts with a dash and holds characters a file name should not, and the address
  // holds a space. The date tag is the start's day as written in the identifier, 2025-05-01,
  // although 08:30 at +09:00 is still 30 April in UTC.
  const SeriesEpisode episode{"-第1回: A?", "5月1日", "http://h/a b.m3u8", id, 1800};
  const std::vector<std::string> tail{"-loglevel",
                                      "warning",
                                      "-vn",
                                      "-bsf",
                                      "aac_adtstoasc",
                                      "-acodec",
                                      "copy",
                                      "-progress",
                                      "pipe:1",
                                      "-metadata",
                                      "title=-第1回: A?",
                                      "-metadata",
                                      "album=S",
                                      "-metadata",
                                      "comment=5月1日",
                                      "-metadata",
                                      "episode_id=" + id,
                                      "-metadata",
                                      "date=2025-05-01",
                                      "./.tmp.m4a"};
  struct Input {
    std::vector<std::string> arguments;
    std::vector<std::string> expected;
  };
  const Input inputs[] = {
      // ffmpeg reading the stream's address, as the window's Record does.
      {playback::StreamInput(episode.streamUrl),
       {"-http_seekable", "0", "-i", "http://h/a b.m3u8"}},
      // ffmpeg reading the parts the recorder fetched, keys included.
      {LocalPlaylistInput("./.x.parts/local.m3u8"),
       {"-allowed_extensions", "ALL", "-i", "./.x.parts/local.m3u8"}},
  };
  // The order matters to ffmpeg: options before -i apply to the input, those after it to the
  // output, and the output file comes last.
  for (const Input& input : inputs) {
    std::vector<std::string> expected{"-y"};
    expected.insert(expected.end(), input.expected.begin(), input.expected.end());
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(TaggedRecordArguments("S", episode, input.arguments, "./.tmp.m4a"), expected);
  }
  // Gives the path chosen when no other names are taken; value() throws, and so fails the test, if
  // no target could be chosen.
  const auto path = [](const char* folder, const char* title) {
    return ChooseRecordingTarget(folder, {title, "", "u", "", 40}, {}).value().file;
  };
  // The leading ./ keeps a name that starts with a dash from being read as an option. A relative
  // folder gets it as well, an absolute one needs none.
  EXPECT_EQ(path("", "-第1回: A?"), "./-第1回 A.m4a");
  EXPECT_EQ(path("out", "B"), "./out/B.m4a");
  EXPECT_EQ(path("/r", "B"), "/r/B.m4a");
}

// The sum of a playlist's segment lengths.
double PlaylistSeconds(const std::filesystem::path& playlist) {
  // A playlist that cannot be opened yields no lines and so a sum of 0, which the comparison with
  // the broadcast's length then reports.
  std::ifstream in(playlist);
  double seconds = 0;
  for (std::string line; std::getline(in, line);) {
    // The tag is 8 characters long, and stod stops at the comma after the number, so
    // "#EXTINF:4.0," adds 4.
    if (line.starts_with("#EXTINF:")) seconds += std::stod(line.substr(8));
  }
  return seconds;
}

std::string DocumentOf(const std::filesystem::path& file) {
  // Opened as binary so that DocumentText receives the file's bytes unchanged.
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return catalogue::DocumentText(bytes.str());
}

TEST(DemoStreamsTest, EveryEpisodesStreamLastsItsBroadcast) {
  const std::filesystem::path demo = ONDOLIN_DEMO_DIR;
  int episodes = 0;
  for (const auto& series : std::filesystem::directory_iterator(demo / "series")) {
    for (const SeriesEpisode& episode : ReadSeriesEpisodes(DocumentOf(series.path()))) {
      SCOPED_TRACE(episode.title);
      // Needed before the length is dereferenced below; an episode without one ends the whole test
      // here.
      ASSERT_TRUE(episode.seconds);
      // What follows "/streams/", 9 characters long, is the playlist's path inside the demo's
      // streams folder, so the address must contain that part.
      const std::string stream = episode.streamUrl.substr(episode.streamUrl.find("/streams/") + 9);
      EXPECT_NEAR(PlaylistSeconds(demo / "streams" / stream), *episode.seconds, 0.5);
      ++episodes;
    }
  }
  // Without this the test would pass if the loops found no episodes to compare.
  EXPECT_GT(episodes, 1000);
}

}  // namespace

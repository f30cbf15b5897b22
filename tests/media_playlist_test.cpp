#include "documents/media_playlist.h"

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace {

using documents::ByteRange;
using documents::MediaPlaylist;
using documents::PlaylistError;
using documents::PlaylistReading;
using documents::PlaylistSegment;
using documents::ReadPlaylist;
using documents::SegmentKey;
using documents::Unfetchable;
using documents::VariantChoice;

// What a reading came to, for a failure's message.
std::string Describe(const PlaylistReading& reading) {
  if (const auto* error = std::get_if<PlaylistError>(&reading)) return "error: " + error->reason;
  if (const auto* refusal = std::get_if<Unfetchable>(&reading))
    return "unfetchable: " + refusal->reason;
  if (const auto* variant = std::get_if<VariantChoice>(&reading)) return "variant: " + variant->uri;
  return "a media playlist";
}

struct MediaCase {
  const char* name;
  std::string text;
  std::vector<SegmentKey> keys;
  std::vector<PlaylistSegment> segments;
  double totalSeconds;
};

class MediaPlaylistReadTest : public testing::TestWithParam<MediaCase> {};

TEST_P(MediaPlaylistReadTest, ReadsEverySegment) {
  const MediaCase& c = GetParam();
  const PlaylistReading reading = ReadPlaylist(c.text);
  const auto* playlist = std::get_if<MediaPlaylist>(&reading);
  ASSERT_NE(playlist, nullptr) << Describe(reading);
  EXPECT_EQ(playlist->targetSeconds, 10);
  EXPECT_EQ(playlist->keys, c.keys);
  EXPECT_EQ(playlist->segments, c.segments);
  EXPECT_EQ(playlist->TotalSeconds(), c.totalSeconds);
}

PlaylistSegment Segment(std::string uri, double seconds, int64_t sequence,
                        std::optional<ByteRange> range = {}, std::optional<size_t> key = {},
                        bool discontinuity = false) {
  return {std::move(uri), seconds, sequence, range, key, discontinuity};
}

const std::string kIv = "0x000102030405060708090A0B0C0D0E0F";

INSTANTIATE_TEST_SUITE_P(
    Cases, MediaPlaylistReadTest,
    testing::Values(
        // CRLF line ends; a title after the duration, commas in it; URIs kept as written.
        MediaCase{
            "crlf_relative_and_absolute",
            "#EXTM3U\r\n#EXT-X-TARGETDURATION:10\r\n#EXTINF:9.5,\r\nseg0.ts\r\n"
            "#EXTINF:10,News, at ten\r\nhttps://cdn.example/a/seg%201.ts?t=1\r\n"
            "#EXT-X-ENDLIST\r\n",
            {},
            {Segment("seg0.ts", 9.5, 0), Segment("https://cdn.example/a/seg%201.ts?t=1", 10, 1)},
            19.5},
        // A byte-order mark, blank lines, comments, harmless tags and an #EXT tag
        // outside HLS are passed over; the last line has no line break.
        MediaCase{"bom_comments_and_harmless_tags",
                  "\xEF\xBB\xBF#EXTM3U\n\n# made by hand\n#EXT-X-VERSION:3\n"
                  "#EXT-X-PLAYLIST-TYPE:VOD\n#EXT-X-TARGETDURATION:10\n#EXTGRP:news\n"
                  "#EXT-X-PROGRAM-DATE-TIME:2025-07-20T10:00:00+09:00\n#EXTINF:4.25\n\n"
                  "../a.aac\n#EXT-X-ENDLIST",
                  {},
                  {Segment("../a.aac", 4.25, 0)},
                  4.25},
        // Sequence numbers count on from #EXT-X-MEDIA-SEQUENCE.
        MediaCase{"media_sequence",
                  "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXT-X-MEDIA-SEQUENCE:41\n"
                  "#EXTINF:10,\na.ts\n#EXTINF:10,\nb.ts\n#EXTINF:2,\nc.ts\n#EXT-X-ENDLIST\n",
                  {},
                  {Segment("a.ts", 10, 41), Segment("b.ts", 10, 42), Segment("c.ts", 2, 43)},
                  22},
        // A range without @ goes on where the previous one of the same URI ended;
        // the tag may stand before or after #EXTINF.
        MediaCase{"byte_ranges",
                  "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXT-X-BYTERANGE:1000@0\n#EXTINF:10,\n"
                  "all.ts\n#EXTINF:10,\n#EXT-X-BYTERANGE:500\nall.ts\n#EXTINF:1,\n"
                  "#EXT-X-BYTERANGE:200@4000\nall.ts\n#EXT-X-ENDLIST\n",
                  {},
                  {Segment("all.ts", 10, 0, ByteRange{0, 1000}),
                   Segment("all.ts", 10, 1, ByteRange{1000, 500}),
                   Segment("all.ts", 1, 2, ByteRange{4000, 200})},
                  21},
        // A key holds until the next; METHOD=NONE makes segments clear; the same
        // attributes again are the same key; a quoted URI may hold commas, and
        // blanks after the commas are read past.
        MediaCase{
            "keys",
            "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXT-X-KEY:METHOD=AES-128,URI=\"k1\",IV=" + kIv +
                "\n#EXTINF:10,\na.ts\n#EXTINF:10,\nb.ts\n"
                "#EXT-X-KEY:METHOD=AES-128, URI=\"https://keys.example/k?a=1,b=2\","
                " KEYFORMAT=\"identity\"\n#EXTINF:10,\nc.ts\n#EXT-X-KEY:METHOD=NONE\n"
                "#EXTINF:10,\nd.ts\n#EXT-X-KEY:URI=\"k1\",METHOD=AES-128,IV=" +
                kIv + "\n#EXTINF:10,\ne.ts\n#EXT-X-ENDLIST\n",
            {{"k1", kIv}, {"https://keys.example/k?a=1,b=2", std::nullopt}},
            {Segment("a.ts", 10, 0, {}, 0), Segment("b.ts", 10, 1, {}, 0),
             Segment("c.ts", 10, 2, {}, 1), Segment("d.ts", 10, 3), Segment("e.ts", 10, 4, {}, 0)},
            50},
        // A discontinuity marks the next segment only.
        MediaCase{
            "discontinuity",
            "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\na.ts\n#EXT-X-DISCONTINUITY\n"
            "#EXTINF:10,\nb.ts\n#EXTINF:10,\nc.ts\n#EXT-X-ENDLIST\n",
            {},
            {Segment("a.ts", 10, 0), Segment("b.ts", 10, 1, {}, {}, true), Segment("c.ts", 10, 2)},
            30}),
    CaseName());

struct VariantCase {
  const char* name;
  const char* text;
  const char* uri;
  int64_t bandwidth;
};

class MediaPlaylistMasterTest : public testing::TestWithParam<VariantCase> {};

TEST_P(MediaPlaylistMasterTest, ChoosesTheRichestVariantWithAudio) {
  const VariantCase& c = GetParam();
  const PlaylistReading reading = ReadPlaylist(c.text);
  const auto* variant = std::get_if<VariantChoice>(&reading);
  ASSERT_NE(variant, nullptr) << Describe(reading);
  EXPECT_EQ(variant->uri, c.uri);
  EXPECT_EQ(variant->bandwidth, c.bandwidth);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MediaPlaylistMasterTest,
    testing::Values(
        // The higher bandwidth of two audio variants, whichever comes first.
        VariantCase{"higher_bandwidth",
                    "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=128000,CODECS=\"mp4a.40.2\"\nhigh.m3u8\n"
                    "#EXT-X-STREAM-INF:BANDWIDTH=64000,CODECS=\"mp4a.40.5\"\nlow.m3u8\n",
                    "high.m3u8", 128000},
        // A video-only variant is passed over however rich; codecs are matched
        // without case, each of the comma-separated list.
        VariantCase{"video_only_skipped",
                    "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=64000,CODECS=\"mp4a.40.5\"\nlow.m3u8\n"
                    "#EXT-X-STREAM-INF:BANDWIDTH=900000,CODECS=\"avc1.4d401f\"\nvideo.m3u8\n"
                    "#EXT-X-STREAM-INF:BANDWIDTH=96000,CODECS=\"avc1.4d401f,MP4A.40.2\"\n"
                    "https://cdn.example/av.m3u8\n",
                    "https://cdn.example/av.m3u8", 96000},
        // A variant that names no codecs may carry audio; a blank after a comma in
        // CODECS is read past; BANDWIDTH need not come first.
        VariantCase{"no_codecs_counts",
                    "#EXTM3U\n#EXT-X-STREAM-INF:CODECS=\"avc1.64001f, ec-3\",BANDWIDTH=40000\n"
                    "ec3.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=50000\nplain.m3u8\n",
                    "plain.m3u8", 50000},
        // Of equal bandwidths the first is kept.
        VariantCase{"tie_keeps_first",
                    "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=64000,CODECS=\"opus\"\nfirst.m3u8\n"
                    "#EXT-X-STREAM-INF:BANDWIDTH=64000,CODECS=\"flac\"\nsecond.m3u8\n",
                    "first.m3u8", 64000},
        // I-frame variants and renditions without their own URI change nothing.
        VariantCase{"iframes_and_muxed_audio",
                    "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"main\",DEFAULT=YES\n"
                    "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=9000,URI=\"iframes.m3u8\"\n"
                    "#EXT-X-STREAM-INF:BANDWIDTH=64000,AUDIO=\"a\"\nmain.m3u8\n",
                    "main.m3u8", 64000}),
    CaseName());

struct FailureCase {
  const char* name;
  std::string text;
  std::string reason;  // the reason holds this
};

// Whether the case's text reads as a Reading (Unfetchable or PlaylistError) whose
// reason holds the case's.
template <class Reading>
testing::AssertionResult ReadsAs(const FailureCase& c) {
  const PlaylistReading reading = ReadPlaylist(c.text);
  const auto* read = std::get_if<Reading>(&reading);
  if (read == nullptr) return testing::AssertionFailure() << Describe(reading);
  if (read->reason.find(c.reason) == std::string::npos)
    return testing::AssertionFailure() << "the reason: " << read->reason;
  return testing::AssertionSuccess();
}

class MediaPlaylistUnfetchableTest : public testing::TestWithParam<FailureCase> {};

TEST_P(MediaPlaylistUnfetchableTest, NamesWhatItCannotFetch) {
  EXPECT_TRUE(ReadsAs<Unfetchable>(GetParam()));
}

// A finished media playlist of one segment with a tag line before its URI.
std::string WithTag(const std::string& tag) {
  return "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" + tag + "\na.ts\n#EXT-X-ENDLIST\n";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MediaPlaylistUnfetchableTest,
    testing::Values(
        // Without its end the playlist is still growing.
        FailureCase{"live", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\na.ts\n",
                    "a live playlist (no #EXT-X-ENDLIST)"},
        FailureCase{"fmp4", WithTag("#EXT-X-MAP:URI=\"init.mp4\""), "#EXT-X-MAP"},
        FailureCase{"sample_aes", WithTag("#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k\""),
                    "METHOD=SAMPLE-AES"},
        // Any method but NONE and AES-128.
        FailureCase{"other_method", WithTag("#EXT-X-KEY:METHOD=AES-256,URI=\"k\""),
                    "METHOD=AES-256"},
        FailureCase{"key_format",
                    WithTag("#EXT-X-KEY:METHOD=AES-128,URI=\"k\",KEYFORMAT=\"com.example.drm\""),
                    "KEYFORMAT=com.example.drm"},
        FailureCase{"gap", WithTag("#EXT-X-GAP"), "#EXT-X-GAP"},
        FailureCase{"part", WithTag("#EXT-X-PART:DURATION=1,URI=\"p.ts\""), "#EXT-X-PART)"},
        FailureCase{"part_inf", WithTag("#EXT-X-PART-INF:PART-TARGET=1"), "#EXT-X-PART-INF"},
        FailureCase{"skip", WithTag("#EXT-X-SKIP:SKIPPED-SEGMENTS=3"), "#EXT-X-SKIP"},
        FailureCase{"preload_hint", WithTag("#EXT-X-PRELOAD-HINT:TYPE=PART,URI=\"p.ts\""),
                    "#EXT-X-PRELOAD-HINT"},
        FailureCase{"iframes_only", WithTag("#EXT-X-I-FRAMES-ONLY"), "#EXT-X-I-FRAMES-ONLY"},
        // An #EXT-X- tag not known to be harmless might change the media.
        FailureCase{"unknown_tag", WithTag("#EXT-X-CUE-OUT:30"), "#EXT-X-CUE-OUT"},
        FailureCase{"no_audio_variant",
                    "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=900000,CODECS=\"avc1.4d401f\"\nv.m3u8\n",
                    "no variant carries audio"},
        // Audio in a playlist of its own would have to be joined to the video.
        FailureCase{"audio_rendition",
                    "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"en\",URI=\"en.m3u8\"\n"
                    "#EXT-X-STREAM-INF:BANDWIDTH=64000,AUDIO=\"a\"\nmain.m3u8\n",
                    "#EXT-X-MEDIA"}),
    CaseName());

class MediaPlaylistBrokenTest : public testing::TestWithParam<FailureCase> {};

TEST_P(MediaPlaylistBrokenTest, SaysWhereItBreaks) {
  EXPECT_TRUE(ReadsAs<PlaylistError>(GetParam()));
}

// A finished media playlist of one segment of the given #EXTINF value.
std::string WithDuration(const std::string& duration) {
  return "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:" + duration + "\na.ts\n#EXT-X-ENDLIST\n";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MediaPlaylistBrokenTest,
    testing::Values(
        FailureCase{"empty_text", "", "#EXTM3U"},
        FailureCase{"no_extm3u", "#EXT-X-TARGETDURATION:10\n#EXTINF:10,\na.ts\n#EXT-X-ENDLIST\n",
                    "#EXTM3U"},
        FailureCase{"no_target_duration", "#EXTM3U\n#EXTINF:10,\na.ts\n#EXT-X-ENDLIST\n",
                    "#EXT-X-TARGETDURATION"},
        FailureCase{"bad_target_duration",
                    "#EXTM3U\n#EXT-X-TARGETDURATION:10s\n#EXTINF:10,\na.ts\n#EXT-X-ENDLIST\n",
                    "line 2: #EXT-X-TARGETDURATION"},
        // The duration is a plain decimal number: no words, signs, exponents or
        // infinities, and no more than a day.
        FailureCase{"extinf_word", WithDuration("ten,"), "line 3: #EXTINF"},
        FailureCase{"extinf_negative", WithDuration("-1,"), "line 3: #EXTINF"},
        FailureCase{"extinf_exponent", WithDuration("1e3,"), "line 3: #EXTINF"},
        FailureCase{"extinf_infinite", WithDuration("inf,"), "line 3: #EXTINF"},
        FailureCase{"extinf_two_points", WithDuration("1.2.3,"), "line 3: #EXTINF"},
        FailureCase{"extinf_over_a_day", WithDuration("86400.5,"), "line 3: #EXTINF"},
        FailureCase{"extinf_out_of_range", WithDuration(std::string(400, '9')), "line 3: #EXTINF"},
        FailureCase{"extinf_without_uri",
                    "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXT-X-ENDLIST\n#EXTINF:10,\n",
                    "line 4: #EXTINF without its URI"},
        FailureCase{"uri_without_extinf", "#EXTM3U\n#EXT-X-TARGETDURATION:10\na.ts\n",
                    "line 3: a URI without"},
        // Without @ a range must go on from the previous segment's range of the same URI.
        FailureCase{"range_first_without_offset",
                    "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXT-X-BYTERANGE:100\n#EXTINF:10,\n"
                    "a.ts\n#EXT-X-ENDLIST\n",
                    "line 3: #EXT-X-BYTERANGE without an offset"},
        FailureCase{"range_after_other_uri",
                    "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXT-X-BYTERANGE:100@0\n#EXTINF:10,\n"
                    "a.ts\n#EXT-X-BYTERANGE:100\n#EXTINF:10,\nb.ts\n#EXT-X-ENDLIST\n",
                    "line 6: #EXT-X-BYTERANGE without an offset"},
        FailureCase{"range_past_the_largest_offset",
                    "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXT-X-BYTERANGE:2@18446744073709551615\n"
                    "#EXTINF:10,\na.ts\n#EXT-X-ENDLIST\n",
                    "line 3: #EXT-X-BYTERANGE ends past"},
        FailureCase{"range_length_too_large",
                    "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXT-X-BYTERANGE:18446744073709551616@0\n"
                    "#EXTINF:10,\na.ts\n#EXT-X-ENDLIST\n",
                    "line 3: #EXT-X-BYTERANGE"},
        FailureCase{"media_sequence_overflows",
                    "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXT-X-MEDIA-SEQUENCE:9223372036854775807\n"
                    "#EXTINF:10,\na.ts\n#EXT-X-ENDLIST\n",
                    "line 3: #EXT-X-MEDIA-SEQUENCE"},
        FailureCase{"key_without_uri", WithTag("#EXT-X-KEY:METHOD=AES-128"),
                    "line 4: #EXT-X-KEY of AES-128 without a URI"},
        FailureCase{"key_empty_uri", WithTag("#EXT-X-KEY:METHOD=AES-128,URI=\"\""),
                    "line 4: an empty URI"},
        FailureCase{"key_bad_iv", WithTag("#EXT-X-KEY:METHOD=AES-128,URI=\"k\",IV=0xZZ"),
                    "line 4: #EXT-X-KEY's IV"},
        FailureCase{"unclosed_quote", WithTag("#EXT-X-KEY:METHOD=AES-128,URI=\"k"),
                    "line 4: #EXT-X-KEY's attributes"},
        FailureCase{"uri_with_control_character",
                    "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\na\tb.ts\n#EXT-X-ENDLIST\n",
                    "line 4: a URI with a control character"},
        FailureCase{"uri_longer_than_8_kib",
                    "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" + std::string(8193, 'a') +
                        "\n#EXT-X-ENDLIST\n",
                    "line 4: a URI longer"},
        FailureCase{"ended_without_segments", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXT-X-ENDLIST\n",
                    "no segments"},
        // A playlist is either of variants or of segments.
        FailureCase{"variants_and_segments",
                    "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=64000\nmain.m3u8\n#EXTINF:10,\na.ts\n",
                    "line 4: #EXTINF in a playlist of variants"},
        FailureCase{"variant_without_bandwidth",
                    "#EXTM3U\n#EXT-X-STREAM-INF:CODECS=\"mp4a.40.2\"\nmain.m3u8\n",
                    "line 2: #EXT-X-STREAM-INF without a BANDWIDTH"},
        FailureCase{"variant_without_uri", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=64000\n",
                    "line 2: #EXT-X-STREAM-INF without its URI"}),
    CaseName());

// Hostile text is bounded: the largest playlist reads, one more segment or key fails.
TEST(MediaPlaylistHostileTest, StopsPastTheLimits) {
  const auto playlist = [](size_t segments, bool keyEach) {
    std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n";
    for (size_t i = 0; i < segments; ++i) {
      if (keyEach) text += "#EXT-X-KEY:METHOD=AES-128,URI=\"k" + std::to_string(i) + "\"\n";
      text += "#EXTINF:1,\ns.ts\n";
    }
    return text + "#EXT-X-ENDLIST\n";
  };
  const struct {
    size_t segments;
    bool keyEach;
    const char* error;  // none: the playlist reads
  } cases[] = {
      {100'000, false, nullptr},
      {100'001, false, "line 200004: more than 100000 segments"},
      {1'000, true, nullptr},
      {1'001, true, "line 3003: more than 1000 keys"},
  };
  for (const auto& c : cases) {
    const PlaylistReading reading = ReadPlaylist(playlist(c.segments, c.keyEach));
    if (c.error == nullptr) {
      const auto* read = std::get_if<MediaPlaylist>(&reading);
      ASSERT_NE(read, nullptr) << c.segments << ": " << Describe(reading);
      EXPECT_EQ(read->segments.size(), c.segments);
      EXPECT_EQ(read->segments.back().key,
                c.keyEach ? std::optional(c.segments - 1) : std::nullopt);
    } else {
      EXPECT_EQ(Describe(reading), std::string("error: ") + c.error) << c.segments;
    }
  }
}

}  // namespace

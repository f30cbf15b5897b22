/*
 * Reads a playlist in one pass and returns exactly one of four results: segments, a variant, a
 * refusal or an error. ReadPlaylist checks the first line and hands the others in order to
 * PlaylistReader, which collects what tags say and spends it on the next URI. Fail and Refuse
 * throw a Stop that holds the result, and ReadPlaylist catches it, so the first problem met
 * decides the answer and later lines go unread. Finish must come last: only then is it known
 * whether the playlist ended and which number its first segment has.
 */
#include "documents/media_playlist.h"

#include <algorithm>
#include <limits>
#include <map>
#include <numeric>
#include <utility>

#include "documents/playlist_values.h"
#include "text/split.h"
#include "text/utf8.h"

namespace documents {

namespace {

// Bounds for hostile text: what no broadcast comes near.
constexpr size_t kMaxSegments = 100'000;
// Counts distinct pairs of URI and IV, so a playlist that alternates between two keys uses up only
// two.
constexpr size_t kMaxKeys = 1'000;
constexpr size_t kMaxUriBytes = 8 * 1024;
// 86400 seconds; a duration of just that still passes.
constexpr double kMaxSegmentSeconds = 24 * 60 * 60;

// Tags that change nothing of what the recorder fetches and hands to ffmpeg. An
// I-frame variant is never the one chosen.
constexpr std::string_view kHarmlessTags[] = {"#EXT-X-VERSION",
                                              "#EXT-X-PLAYLIST-TYPE",
                                              "#EXT-X-PROGRAM-DATE-TIME",
                                              "#EXT-X-ALLOW-CACHE",
                                              "#EXT-X-INDEPENDENT-SEGMENTS",
                                              "#EXT-X-DISCONTINUITY-SEQUENCE",
                                              "#EXT-X-START",
                                              "#EXT-X-DATERANGE",
                                              "#EXT-X-BITRATE",
                                              "#EXT-X-SERVER-CONTROL",
                                              "#EXT-X-I-FRAME-STREAM-INF"};

// Tags whose media are no plain segments ffmpeg could read from local files.
struct UnfetchableTag {
  std::string_view name;
  std::string_view what;
};
constexpr UnfetchableTag kUnfetchableTags[] = {
    {"#EXT-X-MAP", "fMP4 segments"},
    {"#EXT-X-GAP", "gaps in the media"},
    {"#EXT-X-PART", "low-latency parts"},
    {"#EXT-X-PART-INF", "low-latency parts"},
    {"#EXT-X-SKIP", "a playlist delta"},
    {"#EXT-X-PRELOAD-HINT", "a preload hint"},
    {"#EXT-X-I-FRAMES-ONLY", "an I-frame playlist"},
};

// In lower case, since CarriesAudio lowers only the playlist's letters, and compared as prefixes:
// "mp4a" also matches "mp4a.40.2".
constexpr std::string_view kAudioCodecs[] = {"mp4a", "ac-3", "ec-3", "opus", "mp3", "flac"};

// Ends the reading with what the caller is told instead of a playlist.
struct Stop {
  PlaylistReading reading;
};

// For faults of the whole text; the overload below puts the line number in front.
[[noreturn]] void Fail(std::string reason) { throw Stop{PlaylistError{std::move(reason)}}; }

[[noreturn]] void Fail(size_t line, const std::string& reason) {
  Fail("line " + std::to_string(line) + ": " + reason);
}

// Unlike Fail this blames no fault in the text: the caller gets Unfetchable and can tell the two
// apart.
[[noreturn]] void Refuse(std::string reason) { throw Stop{Unfetchable{std::move(reason)}}; }

// Text from the playlist fit to stand in a message, however hostile.
std::string Quoted(std::string_view text) { return text::ValidUtf8(text::LeadingBytes(text, 64)); }

// The first character must be a digit, so "-1" fails even where Integer is signed.
template <class Integer>
Integer RequireInteger(std::string_view text, size_t line, std::string_view what) {
  const auto value = ReadDecimalInteger<Integer>(text);
  if (!value) Fail(line, std::string(what) + " is no whole number in range: " + Quoted(text));
  return *value;
}

// The names and values are views into list, so they may be used only while the playlist's text
// stands.
std::vector<Attribute> RequireAttributes(std::string_view list, size_t line, std::string_view tag) {
  auto attributes = ReadAttributes(list);
  if (!attributes) Fail(line, std::string(tag) + "'s attributes do not read");
  return std::move(*attributes);
}

void CheckUri(std::string_view uri, size_t line) {
  if (uri.empty()) Fail(line, "an empty URI");
  if (uri.size() > kMaxUriBytes) Fail(line, "a URI longer than 8 KiB");
  // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative there and
  // pass for control characters.
  if (std::ranges::any_of(uri, [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
    Fail(line, "a URI with a control character");
  }
}

// True when at least one item of the comma-separated list starts with a known audio codec. In
// "avc1.4d401f, MP4A.40.2" the second item loses its blank, is lowered letter by letter and
// matches "mp4a".
bool CarriesAudio(std::string_view codecs) {
  return std::ranges::any_of(text::SplitAt(codecs, ','), [](std::string_view codec) {
    // An item of blanks alone gives npos, which min cuts to the item's size, as remove_prefix must
    // not go past the end.
    codec.remove_prefix(std::min(codec.find_first_not_of(' '), codec.size()));
    return std::ranges::any_of(kAudioCodecs, [codec](std::string_view audio) {
      return codec.size() >= audio.size() &&
             std::equal(audio.begin(), audio.end(), codec.begin(), [](char a, char c) {
               return a == (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
             });
    });
  });
}

// The lines of the text without their line breaks, LF or CRLF, counted from 1.
class Lines {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}

  // Gives views into the text, then none once the last line is out. Text that ends in a line break
  // yields one more, empty line: "a\n" gives "a", then "".
  std::optional<std::string_view> Next() {
    if (done_) return std::nullopt;
    const size_t end = rest_.find('\n');
    std::string_view line = rest_.substr(0, end);
    if (end == std::string_view::npos) {
      done_ = true;
    } else {
      rest_.remove_prefix(end + 1);
    }
    if (line.ends_with('\r')) line.remove_suffix(1);
    ++number_;
    return line;
  }
  // The number of the line Next gave last; 0 before the first call.
  size_t Number() const { return number_; }

 private:
  std::string_view rest_;
  size_t number_ = 0;
  bool done_ = false;
};

// Reads a playlist line by line; what the tags say about the next URI waits in
// pending_ until it comes.
class PlaylistReader {
 public:
  // Sorts a line into blank, URI, comment or tag. The order counts: whatever does not start with
  // "#" is taken for a URI.
  void Read(std::string_view line, size_t number) {
    if (line.empty()) return;
    if (!line.starts_with('#')) return Uri(line, number);
    if (!line.starts_with("#EXT")) return;  // a comment
    const size_t colon = line.find(':');
    const std::string_view value = colon == std::string_view::npos ? "" : line.substr(colon + 1);
    Tag(line.substr(0, colon), value, number);
  }

  // Call once, after the last line, since it moves the playlist out. Tags still waiting for a URI
  // are reported before anything else, and a missing target duration is an error even when the
  // playlist is also live.
  PlaylistReading Finish() {
    if (pendingVariant_) Fail(pendingVariant_->line, "#EXT-X-STREAM-INF without its URI");
    if (pending_.seconds) Fail(pending_.line, "#EXTINF without its URI");
    if (master_) {
      if (!chosen_) Refuse("no variant carries audio");
      return *chosen_;
    }
    if (!targetSeconds_) Fail("no #EXT-X-TARGETDURATION");
    if (!ended_) Refuse("a live playlist (no #EXT-X-ENDLIST)");
    if (playlist_.segments.empty()) Fail("no segments");
    playlist_.targetSeconds = *targetSeconds_;
    int64_t sequence = firstSequence_;
    // With a first number of 7, three segments get 7, 8 and 9. The check in Tag keeps this count
    // from overflowing.
    for (auto& segment : playlist_.segments) segment.sequence = sequence++;
    return std::move(playlist_);
  }

 private:
  struct Variant {
    int64_t bandwidth;
    bool audio;
    // The line of the tag, for a message when no URI follows.
    size_t line;
  };
  // What the tag said, before a missing offset is worked out. That needs the URI, so the tag's
  // line is kept for errors found only then.
  struct PendingRange {
    uint64_t length;
    std::optional<uint64_t> offset;
    size_t line;
  };
  // What the tags before the next URI said about its segment.
  struct PendingSegment {
    std::optional<double> seconds;
    size_t line = 0;
    std::optional<PendingRange> range;
    bool discontinuity = false;
  };

  // Names are compared whole. An unknown name that starts with "#EXT-X-" is refused, since it
  // might change the media, while other unknown "#EXT" names, such as "#EXTGRP", are passed over.
  void Tag(std::string_view name, std::string_view value, size_t line) {
    if (name == "#EXTINF") return Duration(value, line);
    if (name == "#EXT-X-STREAM-INF") return StreamInf(value, line);
    if (name == "#EXT-X-BYTERANGE") return Range(value, line);
    if (name == "#EXT-X-KEY") return Key(value, line);
    if (name == "#EXT-X-MEDIA") return Media(value, line);
    if (name == "#EXT-X-TARGETDURATION") {
      targetSeconds_ =
          static_cast<double>(RequireInteger<uint64_t>(value, line, "#EXT-X-TARGETDURATION"));
    } else if (name == "#EXT-X-MEDIA-SEQUENCE") {
      firstSequence_ = RequireInteger<int64_t>(value, line, "#EXT-X-MEDIA-SEQUENCE");
      // Leaves room for the largest number of segments, so that Finish can count up from here
      // without overflow.
      if (firstSequence_ > std::numeric_limits<int64_t>::max() - int64_t{kMaxSegments}) {
        Fail(line, "#EXT-X-MEDIA-SEQUENCE too large to count on from");
      }
    } else if (name == "#EXT-X-DISCONTINUITY") {
      pending_.discontinuity = true;
    } else if (name == "#EXT-X-ENDLIST") {
      ended_ = true;
    } else if (const auto* tag = std::ranges::find(kUnfetchableTags, name, &UnfetchableTag::name);
               tag != std::end(kUnfetchableTags)) {
      Refuse(std::string(tag->what) + " (" + std::string(name) + ")");
    } else if (name.starts_with("#EXT-X-") &&
               std::ranges::find(kHarmlessTags, name) == std::end(kHarmlessTags)) {
      Refuse("a tag it does not know (" + Quoted(name) + ")");
    }
  }

  // Keeps the duration for the next URI and drops the title: "9.009,Intro" gives 9.009. Together
  // with the check in StreamInf, the one on master_ keeps segments and variants from mixing in
  // either order.
  void Duration(std::string_view value, size_t line) {
    if (master_) Fail(line, "#EXTINF in a playlist of variants");
    if (pending_.seconds) Fail(line, "a second #EXTINF before a URI");
    const auto seconds = ReadDecimalFloat(value.substr(0, value.find(',')));
    if (!seconds || *seconds > kMaxSegmentSeconds) {
      Fail(line, "#EXTINF's duration is no length of a segment: " + Quoted(value));
    }
    pending_.seconds = seconds;
    pending_.line = line;
  }

  // Reads length, then an optional offset: "1000@500" is 1000 bytes from byte 500, "1000" leaves
  // the offset to SegmentRange.
  void Range(std::string_view value, size_t line) {
    const size_t at = value.find('@');
    PendingRange range{RequireInteger<uint64_t>(value.substr(0, at), line, "#EXT-X-BYTERANGE"),
                       std::nullopt, line};
    if (range.length == 0) Fail(line, "an empty #EXT-X-BYTERANGE");
    if (at != std::string_view::npos) {
      range.offset = RequireInteger<uint64_t>(value.substr(at + 1), line, "#EXT-X-BYTERANGE");
    }
    pending_.range = range;
  }

  // A range without an offset goes on from the previous segment's, which must be a
  // range of the same resource.
  std::optional<ByteRange> SegmentRange(std::string_view uri) const {
    // Runs before the new segment is appended, so back() below is still the previous one.
    if (!pending_.range) return std::nullopt;
    const PendingRange& range = *pending_.range;
    uint64_t offset = 0;
    if (range.offset) {
      offset = *range.offset;
    } else {
      const auto& segments = playlist_.segments;
      if (segments.empty() || !segments.back().range || segments.back().uri != uri) {
        Fail(range.line, "#EXT-X-BYTERANGE without an offset follows no range of the same URI");
      }
      // After 1000 bytes from offset 500 the next range starts at 1500. The sum cannot wrap, as
      // the check below already held for the previous segment.
      offset = segments.back().range->offset + segments.back().range->length;
    }
    // Subtracts instead of adding, because offset + range.length could itself wrap and look small.
    if (offset > std::numeric_limits<uint64_t>::max() - range.length) {
      Fail(range.line, "#EXT-X-BYTERANGE ends past the largest offset");
    }
    return ByteRange{offset, range.length};
  }

  // Sets the key for the segments that follow, until the next such tag. METHOD is settled first:
  // NONE needs no other attribute, and an unsupported method is refused before its URI is looked
  // at.
  void Key(std::string_view value, size_t line) {
    const auto attributes = RequireAttributes(value, line, "#EXT-X-KEY");
    const auto method = FindAttribute(attributes, "METHOD");
    if (!method) Fail(line, "#EXT-X-KEY without a METHOD");
    if (*method == "NONE") {
      key_.reset();
      return;
    }
    if (*method != "AES-128") Refuse("encryption METHOD=" + Quoted(*method) + " (#EXT-X-KEY)");
    const auto format = FindAttribute(attributes, "KEYFORMAT");
    if (format && *format != "identity") {
      Refuse("a key format other than identity (#EXT-X-KEY KEYFORMAT=" + Quoted(*format) + ")");
    }
    const auto uri = FindAttribute(attributes, "URI");
    if (!uri) Fail(line, "#EXT-X-KEY of AES-128 without a URI");
    CheckUri(*uri, line);
    SegmentKey key{std::string(*uri), std::nullopt};
    if (const auto iv = FindAttribute(attributes, "IV")) {
      if (!IsInitialisationVector(*iv)) Fail(line, "#EXT-X-KEY's IV is no 128-bit hex number");
      // Kept as text, so "0x1" and "0x01" make two keys although their value is the same.
      key.iv = std::string(*iv);
    }
    // The size before the push is the index the new key will get; a known pair keeps its old one.
    // Keys A, B, A give 0, 1, 0.
    const auto [known, added] =
        keyIndexes_.try_emplace(std::pair{key.uri, key.iv}, playlist_.keys.size());
    if (added) {
      if (playlist_.keys.size() == kMaxKeys) Fail(line, "more than 1000 keys");
      playlist_.keys.push_back(std::move(key));
    }
    key_ = known->second;
  }

  // Holds the variant until its URI comes. Without CODECS it counts as carrying audio, since
  // nothing says otherwise.
  void StreamInf(std::string_view value, size_t line) {
    if (!playlist_.segments.empty() || pending_.seconds) {
      Fail(line, "#EXT-X-STREAM-INF in a playlist of segments");
    }
    const auto attributes = RequireAttributes(value, line, "#EXT-X-STREAM-INF");
    const auto bandwidth = FindAttribute(attributes, "BANDWIDTH");
    if (!bandwidth) Fail(line, "#EXT-X-STREAM-INF without a BANDWIDTH");
    const auto codecs = FindAttribute(attributes, "CODECS");
    pendingVariant_ = Variant{RequireInteger<int64_t>(*bandwidth, line, "BANDWIDTH"),
                              !codecs || CarriesAudio(*codecs), line};
    // Set for a variant without audio too, so that Finish can answer that none carries audio.
    master_ = true;
  }

  void Media(std::string_view value, size_t line) {
    const auto attributes = RequireAttributes(value, line, "#EXT-X-MEDIA");
    // A missing TYPE compares unequal to "AUDIO". Audio without a URI is no obstacle, as it has no
    // address of its own to fetch.
    if (FindAttribute(attributes, "TYPE") == "AUDIO" && FindAttribute(attributes, "URI")) {
      Refuse("audio in a rendition of its own (#EXT-X-MEDIA)");
    }
  }

  // Spends what is pending: on a variant if one waits, else on a segment.
  void Uri(std::string_view uri, size_t line) {
    CheckUri(uri, line);
    if (pendingVariant_) {
      // Strictly greater, so the first of equals stays: of 128000, 256000 and 256000 the second is
      // chosen.
      if (pendingVariant_->audio && (!chosen_ || pendingVariant_->bandwidth > chosen_->bandwidth)) {
        chosen_ = VariantChoice{std::string(uri), pendingVariant_->bandwidth};
      }
      pendingVariant_.reset();
      return;
    }
    if (!pending_.seconds) Fail(line, "a URI without #EXTINF or #EXT-X-STREAM-INF before it");
    if (playlist_.segments.size() == kMaxSegments) Fail(line, "more than 100000 segments");
    // The sequence numbers are given at the end, after #EXT-X-MEDIA-SEQUENCE wherever it stands.
    playlist_.segments.push_back(
        {std::string(uri), *pending_.seconds, 0, SegmentRange(uri), key_, pending_.discontinuity});
    // Duration, range and discontinuity hold for one segment only; key_ stands apart because it
    // lasts.
    pending_ = {};
  }

  MediaPlaylist playlist_;
  // Empty until the tag is read, which tells a missing tag from a written 0.
  std::optional<double> targetSeconds_;
  // Stays 0 when the playlist gives no number.
  int64_t firstSequence_ = 0;
  bool ended_ = false;
  PendingSegment pending_;
  std::optional<size_t> key_;  // the key of the segments from here on
  // From a key's URI and IV text to its index in playlist_.keys.
  std::map<std::pair<std::string, std::optional<std::string>>, size_t> keyIndexes_;
  bool master_ = false;  // a #EXT-X-STREAM-INF was read
  std::optional<Variant> pendingVariant_;
  std::optional<VariantChoice> chosen_;
};

}  // namespace

double MediaPlaylist::TotalSeconds() const {
  // The start must be 0.0: with 0 the running sum would be an int and lose its fractions at each
  // step.
  return std::accumulate(segments.begin(), segments.end(), 0.0,
                         [](double sum, const PlaylistSegment& s) { return sum + s.seconds; });
}

PlaylistReading ReadPlaylist(std::string_view text) {
  if (text.starts_with(text::kUtf8ByteOrderMark)) {
    text.remove_prefix(text::kUtf8ByteOrderMark.size());
  }
  Lines lines(text);
  // The match is exact, so a trailing blank fails, and so does an empty text, whose first line is
  // empty.
  if (lines.Next() != "#EXTM3U") return PlaylistError{"the first line is not #EXTM3U"};
  try {
    PlaylistReader reader;
    while (const auto line = lines.Next()) reader.Read(*line, lines.Number());
    return reader.Finish();
  } catch (Stop& stop) {
    return std::move(stop.reading);
  }
}

}  // namespace documents

// The recorder's readers of outside text over arbitrary input: ffprobe's JSON
// account of a recording, the history file and what the daily run remembers,
// ffmpeg's progress report, which a pipe may cut anywhere, and its error output.
// What the history reads must write back to the same recordings, and what is
// remembered to the same text once written; the cause taken from the errors is one
// printable line. And the feed's writing of any text: XML that is UTF-8 with nothing
// unescaped or forbidden; a base address taken only as printable ASCII of the web's
// schemes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz_checks.h"
#include "record/feed.h"
#include "record/history.h"
#include "record/progress.h"
#include "record/recording_check.h"
#include "record/remembered_episodes.h"

namespace {

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

void CheckHistoryRoundTrip(std::string_view text) {
  std::vector<record::HistoryEntry> entries;
  try {
    entries = record::ParseHistory(text);
  } catch (const record::HistoryError&) {
    return;
  }
  const auto again = record::ParseHistory(record::HistoryText(entries));
  if (again.size() != entries.size()) Finding("the history wrote back a different count");
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!(again[i].key == entries[i].key) || again[i].file != entries[i].file ||
        again[i].title != entries[i].title) {
      Finding("the history wrote back a different recording");
    }
  }
}

void CheckFeedText(std::string_view text) {
  const std::string xml = record::XmlText(text);
  RequireUtf8(xml, "The feed's XML text");
  for (size_t i = 0; i < xml.size(); ++i) {
    const auto byte = static_cast<unsigned char>(xml[i]);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
      Finding("a control character that XML forbids");
    }
    if (std::string_view("<>\"'").find(xml[i]) != std::string_view::npos) {
      Finding("a character left unescaped");
    }
    const std::string_view rest = std::string_view(xml).substr(i);
    if (rest.starts_with("\xEF\xBF\xBE") || rest.starts_with("\xEF\xBF\xBF")) {
      Finding("U+FFFE or U+FFFF, which XML forbids");
    }
    if (xml[i] == '&' && !rest.starts_with("&amp;") && !rest.starts_with("&lt;") &&
        !rest.starts_with("&gt;") && !rest.starts_with("&quot;") && !rest.starts_with("&apos;")) {
      Finding("an & that starts no entity");
    }
  }
  if (const auto url = record::FeedBaseUrl(text)) {
    if (!url->starts_with("http://") && !url->starts_with("https://"))
      Finding("a base address of another scheme");
    if (!url->ends_with('/')) Finding("a base address without its closing /");
    for (const char c : *url) {
      if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F) {
        Finding("a base address with a blank, a control character or a non-ASCII byte");
      }
    }
  }
}

void CheckRememberedRoundTrip(std::string_view text) {
  std::string written;
  try {
    written = record::RememberedEpisodes({}, text).Text();
  } catch (const record::HistoryError&) {
    return;
  }
  if (record::RememberedEpisodes({}, written).Text() != written) {
    Finding("what is remembered wrote back a different text");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto probed = record::ParseProbeOutput(text)) record::RejectionReason(*probed, 3000);
  CheckHistoryRoundTrip(text);
  CheckFeedText(text);
  CheckRememberedRoundTrip(text);
  record::MissedSegments(text);
  record::ProgressReader progress([](double seconds) {
    if (!(seconds >= 0)) Finding("a progress time below zero");
  });
  progress.Feed(text.substr(0, size / 2));
  progress.Feed(text.substr(size / 2));
  if (const auto cause = record::ErrorCause(text)) {
    if (cause->empty() || cause->size() > 4 * record::kMaxCauseBytes)
      Finding("a cause out of bounds");
    for (const char c : *cause) {
      if (static_cast<unsigned char>(c) < 0x20) Finding("a control character in the cause");
    }
  }
  return 0;
}

/*
 * Picks the file an episode is recorded into, and marks a name as in use through a hidden
 * temporary file beside it. ChooseRecordingTarget builds candidate names with RecordingName,
 * plainest first, and tests each against other processes' temporary files, then the history, then
 * the disk. TemporaryPath writes the pattern that TemporaryOwner takes apart, so the two must
 * change together. No state is kept between calls: each answer comes from the folder and the
 * history as they stand.
 */
#include "record/recording_names.h"

#include <charconv>

#include "documents/broadcast_duration.h"
#include "platform/code_page.h"
#include "platform/processes.h"
#include "playback/program_arguments.h"
#include "text/utf8.h"

namespace record {

namespace {

constexpr std::string_view kEnding = ".m4a";
constexpr std::string_view kTemporaryEnding = ".part.m4a";

// The process whose temporary file is named name ("." stem "." process ".part.m4a"),
// and the stem; none for other names.
std::optional<std::pair<std::string_view, platform::ProcessId>> TemporaryOwner(
    std::string_view name) {
  if (!name.starts_with('.') || !name.ends_with(kTemporaryEnding)) return std::nullopt;
  // For the bare name ".part.m4a" the subtraction wraps round, substr gives "part.m4a", and "m4a"
  // then fails as a number, so the name is still turned down.
  const std::string_view rest = name.substr(1, name.size() - 1 - kTemporaryEnding.size());
  // The last dot, because a stem may hold dots itself: ".Vol.2.1234.part.m4a" gives "Vol.2" and
  // 1234.
  const size_t dot = rest.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view number = rest.substr(dot + 1);
  platform::ProcessId process = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), process);
  // The digits must fill the whole piece: an empty one, "12a" and a number too large for ProcessId
  // are all refused.
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return std::pair{rest.substr(0, dot), process};
}

// Whether another living process is recording into file's name.
bool ClaimedByAnother(const std::filesystem::path& file) {
  const std::string stem = platform::PathToUtf8(file.stem());
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ignored)) {
    const std::string name = platform::PathToUtf8(entry.path().filename());
    const auto owner = TemporaryOwner(name);
    // A leftover of a dead process does not block the name, nor does a temporary file of this
    // process.
    if (owner && owner->first == stem && owner->second != platform::CurrentProcessId() &&
        platform::ProcessLives(owner->second))
      return true;
  }
  return false;
}

// name's bytes without what file names refuse, the window's rule.
std::string WithoutRefusedCharacters(const std::string& name) {
  std::string kept = playback::RecordingFileTitle(name);
  // Relies on RecordingFileTitle ending its result in ".m4a"; with fewer than 4 bytes the
  // subtraction would wrap and resize would throw.
  kept.resize(kept.size() - kEnding.size());
  return kept;
}

std::filesystem::path InFolder(const std::filesystem::path& folder, const std::string& name) {
  const std::filesystem::path file = platform::PathFromUtf8(name);
  // A bare name has an empty parent_path, which ClaimedByAnother could not list; "." gives it a
  // folder.
  if (folder.empty()) return std::filesystem::path(".") / file;
  return (folder.is_relative() ? std::filesystem::path(".") / folder : folder) / file;
}

}  // namespace

std::string RecordingName(const std::string& title, const std::string& suffix) {
  const std::string kept = WithoutRefusedCharacters(suffix);
  const size_t room = kMaxRecordingNameBytes - kEnding.size();
  // Of 238 bytes 234 remain beside ".m4a"; a suffix of 11 bytes such as " 2025-05-01" leaves the
  // title 223. The comparison keeps a long suffix from wrapping the subtraction.
  const size_t titleRoom = kept.size() < room ? room - kept.size() : 0;
  return std::string(text::LeadingBytes(WithoutRefusedCharacters(title), titleRoom)) + kept +
         std::string(kEnding);
}

// In process 1234, "./News.m4a" becomes "./.News.1234.part.m4a".
std::filesystem::path TemporaryPath(const std::filesystem::path& file) {
  return file.parent_path() / platform::PathFromUtf8("." + platform::PathToUtf8(file.stem()) + "." +
                                                     std::to_string(platform::CurrentProcessId()) +
                                                     std::string(kTemporaryEnding));
}

void RemoveLeftovers(const std::filesystem::path& folder) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    // The stem is a view into a string that ends with this statement, so only the process number
    // may be used below.
    const auto owner = TemporaryOwner(platform::PathToUtf8(entry.path().filename()));
    if (owner && !platform::ProcessLives(owner->second))
      std::filesystem::remove(entry.path(), ignored);
  }
}

std::string HistoryFileName(const std::filesystem::path& file) {
  // Drops "./" and the like without resolving links, so that one file reached by a relative or an
  // absolute folder compares equal as text in the history.
  return platform::PathToUtf8(std::filesystem::absolute(file).lexically_normal());
}

std::optional<RecordingTarget> ChooseRecordingTarget(const std::filesystem::path& folder,
                                                     const SeriesEpisode& episode,
                                                     const std::vector<HistoryEntry>& history) {
  const EpisodeKey key = KeyOf(episode);
  const std::string date = documents::ParseBroadcastStartDate(episode.broadcastId).value_or("");
  std::vector<std::string> suffixes{""};
  if (!date.empty()) suffixes.push_back(" " + date);
  if (!episode.broadcastId.empty())
    suffixes.push_back((date.empty() ? " " : " " + date + " ") + episode.broadcastId);
  for (const std::string& suffix : suffixes) {
    const std::filesystem::path file = InFolder(folder, RecordingName(episode.title, suffix));
    // Comes before the history check, so even this episode's own file is passed by while another
    // process writes it.
    if (ClaimedByAnother(file)) continue;
    const std::string name = HistoryFileName(file);
    const HistoryEntry* last = nullptr;
    for (const HistoryEntry& entry : history) {
      // No break: a later entry for the same file overrules an earlier one.
      if (entry.file == name) last = &entry;
    }
    if (last != nullptr && last->key == key) return RecordingTarget{file, true};
    std::error_code ignored;
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // something there.
    if (last == nullptr && !std::filesystem::exists(std::filesystem::symlink_status(file, ignored)))
      return RecordingTarget{file, false};
  }
  return std::nullopt;
}

}  // namespace record

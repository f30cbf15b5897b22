#include "record/recording_names.h"

#include "documents/broadcast_duration.h"
#include "platform/code_page.h"
#include "playback/program_arguments.h"
#include "text/utf8.h"

namespace record {

namespace {

constexpr std::string_view kEnding = ".m4a";

// name's bytes without what file names refuse, the window's rule.
std::string WithoutRefusedCharacters(const std::string& name) {
  std::string kept = playback::RecordingFileTitle(name);
  kept.resize(kept.size() - kEnding.size());
  return kept;
}

std::filesystem::path InFolder(const std::filesystem::path& folder, const std::string& name) {
  const std::filesystem::path file = platform::PathFromUtf8(name);
  if (folder.empty()) return std::filesystem::path(".") / file;
  return (folder.is_relative() ? std::filesystem::path(".") / folder : folder) / file;
}

}  // namespace

std::string RecordingName(const std::string& title, const std::string& suffix) {
  const std::string kept = WithoutRefusedCharacters(suffix);
  const size_t room = kMaxRecordingNameBytes - kEnding.size();
  const size_t titleRoom = kept.size() < room ? room - kept.size() : 0;
  return std::string(text::LeadingBytes(WithoutRefusedCharacters(title), titleRoom)) + kept +
         std::string(kEnding);
}

std::string HistoryFileName(const std::filesystem::path& file) {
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
    const std::string name = HistoryFileName(file);
    const HistoryEntry* last = nullptr;
    for (const HistoryEntry& entry : history) {
      if (entry.file == name) last = &entry;
    }
    if (last != nullptr && last->key == key) return RecordingTarget{file, true};
    std::error_code ignored;
    if (last == nullptr && !std::filesystem::exists(std::filesystem::symlink_status(file, ignored)))
      return RecordingTarget{file, false};
  }
  return std::nullopt;
}

}  // namespace record

#include "record/parts_folder.h"

#include <cctype>
#include <cstdio>
#include <utility>

#include "platform/code_page.h"
#include "platform/processes.h"

namespace record {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kEnding = ".parts";
constexpr size_t kMaxNameBytes = 120;

// The episode's identifier as a file name that any system takes: letters, digits,
// '-' and '_' as they are, every other byte as %XX. A long one keeps its start
// and a hash of the whole, so that two episodes keep two folders.
std::string FolderStem(const EpisodeKey& episode) {
  const std::string& id = episode.broadcastId.empty() ? episode.streamUrl : episode.broadcastId;
  std::string stem;
  for (const char c : id) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || c == '-' || c == '_') {
      stem += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      stem += escaped;
    }
  }
  if (stem.size() <= kMaxNameBytes) return stem;
  uint64_t hash = 14695981039346656037u;  // FNV-1a, the same in every build
  for (const char c : id) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  char tail[24];
  std::snprintf(tail, sizeof tail, "-%016llx", static_cast<unsigned long long>(hash));
  return stem.substr(0, kMaxNameBytes - 17) + tail;
}

std::string ReadFile(const fs::path& file) {
  try {
    return ReadKeptFile(file);
  } catch (const HistoryError&) {
    return {};
  }
}

// Everything in the folder but its lock.
void Empty(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename() != "lock") fs::remove_all(entry.path());
  }
}

void RemoveFolder(const fs::path& folder, std::optional<platform::FileLock>& lock) {
  std::error_code ignored;
  Empty(folder);
  lock.reset();
  fs::remove_all(folder, ignored);
}

// The episode file: a line each for the broadcast identifier, the stream address,
// the series' site id and its corner site id.
std::string EpisodeText(const catalogue::CornerKey& series, const EpisodeKey& episode) {
  return episode.broadcastId + "\n" + episode.streamUrl + "\n" + series.siteId + "\n" +
         series.cornerSiteId + "\n";
}

struct FolderEpisode {
  catalogue::CornerKey series;
  EpisodeKey episode;
};

std::optional<FolderEpisode> ReadEpisode(const fs::path& folder) {
  const std::string text = ReadFile(folder / "episode");
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (lines.size() != 4) return std::nullopt;
  return FolderEpisode{{lines[2], lines[3]}, {lines[1], lines[0]}};
}

}  // namespace

PartsFolder PartsFolder::Open(const fs::path& folder, const catalogue::CornerKey& series,
                              const EpisodeKey& episode, const std::string& signature) {
  const std::string stem = "." + FolderStem(episode);
  fs::path path = folder / platform::PathFromUtf8(stem + std::string(kEnding));
  fs::create_directories(path);
  std::optional<platform::FileLock> lock = platform::FileLock::Take(path / "lock", false);
  bool own = false;
  if (!lock) {
    path =
        folder / platform::PathFromUtf8(stem + "." + std::to_string(platform::CurrentProcessId()) +
                                        std::string(kEnding));
    fs::create_directories(path);
    lock.emplace(*platform::FileLock::Take(path / "lock", true));
    own = true;
  }
  PartsFolder parts(path, std::move(*lock), own);
  if (!own && ReadFile(path / "signature") == signature) {
    // The parts' names begin with their number; the folder's own files do not.
    for (const auto& entry : fs::directory_iterator(path)) {
      const std::string name = platform::PathToUtf8(entry.path().filename());
      parts.resumed_ |= std::isdigit(static_cast<unsigned char>(name[0])) != 0;
    }
    return parts;
  }
  try {
    Empty(path);
    platform::ReplaceFileDurably(path / "episode", EpisodeText(series, episode));
    platform::ReplaceFileDurably(path / "signature", signature);
  } catch (const std::system_error&) {
    // A folder that cannot hold its own files holds no parts either.
    parts.Remove();
    throw;
  }
  return parts;
}

PartsFolder::PartsFolder(PartsFolder&& other) noexcept
    : path_(std::move(other.path_)),
      lock_(std::move(other.lock_)),
      own_(std::exchange(other.own_, false)),
      resumed_(other.resumed_) {
  other.lock_.reset();
}

PartsFolder::~PartsFolder() {
  if (!own_ || !lock_) return;
  try {
    Remove();
  } catch (const fs::filesystem_error&) {
    // What is left, the next run that finds its lock free removes.
  }
}

void PartsFolder::Remove() { RemoveFolder(path_, lock_); }

void RemoveAbandonedParts(
    const fs::path& folder,
    const std::function<bool(const catalogue::CornerKey&, const EpisodeKey&)>& isGone) {
  std::error_code failed;
  for (const auto& entry : fs::directory_iterator(folder, failed)) {
    const std::string name = platform::PathToUtf8(entry.path().filename());
    if (!name.starts_with('.') || !name.ends_with(kEnding) || !entry.is_directory()) continue;
    try {
      std::optional<platform::FileLock> lock =
          platform::FileLock::Take(entry.path() / "lock", false);
      if (!lock) continue;  // a run works there
      // A run's own folder has its process number after the stem's dot-free name.
      const bool own = name.find('.', 1) != name.size() - kEnding.size();
      const std::optional<FolderEpisode> read = ReadEpisode(entry.path());
      if (own || !read || isGone(read->series, read->episode)) RemoveFolder(entry.path(), lock);
    } catch (const std::system_error&) {
      // Left for a later run.
    }
  }
}

}  // namespace record

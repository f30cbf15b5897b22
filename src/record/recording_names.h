// Which file an episode is recorded into. The recorder keeps every episode it
// records, so unlike the window's Record mode it never replaces a file that holds
// something else: not another episode of the same title, nor a file it did not make.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "record/history.h"
#include "record/series_episodes.h"

namespace record {

// A file name's bytes the system allows (255), less what the temporary name adds
// to a recording's name ("." before it, "." and a process number of at most 10
// digits and ".part" before ".m4a").
inline constexpr size_t kMaxRecordingNameBytes = 255 - 1 - 1 - 10 - 5;

// The name for title (the window's name for it, without the characters that file
// names refuse) with suffix after the title, shortened on a character boundary to
// fit kMaxRecordingNameBytes, ".m4a" included; suffix is kept whole.
std::string RecordingName(const std::string& title, const std::string& suffix = {});

struct RecordingTarget {
  std::filesystem::path file;  // in the folder, a relative folder kept with "./" in front
  bool ownFile = false;        // the history names it as this episode's: it is replaced
};

// The file for episode in folder: the first of its title's name, the name with the
// broadcast date ("title 2025-05-01.m4a"), and the name with the date and the
// broadcast identifier, that is not taken. A name is taken when the last history
// entry that names the file is another episode's, or when no entry names it and
// something is there, or while another process's temporary file claims it. None
// when all are taken.
std::optional<RecordingTarget> ChooseRecordingTarget(const std::filesystem::path& folder,
                                                     const SeriesEpisode& episode,
                                                     const std::vector<HistoryEntry>& history);

// Where the recording for file is written before it is kept: hidden beside it, named
// for this process, ending in .m4a so that ffmpeg picks the same container. While
// it is there and its process lives, it claims file's name.
std::filesystem::path TemporaryPath(const std::filesystem::path& file);
// Removes the temporary files in folder whose process is gone, whichever
// recording they were for.
void RemoveLeftovers(const std::filesystem::path& folder);

// The absolute path of file as the history writes it.
std::string HistoryFileName(const std::filesystem::path& file);

}  // namespace record

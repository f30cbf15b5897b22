// ondolin-record run as a process against a catalogue service of its own that
// serves the demo catalogue and its streams, recording with the real ffmpeg and
// ffprobe: the system's on Linux, the test build's under Wine.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "record/history.h"
#include "support/demo_service.h"
#include "support/recorder_process.h"
#include "support/temp_folder.h"

inline const std::string kShortSeries = "^Short Test Clips$";
// The segments of a 40-second stream.
inline const std::vector<std::string> kWholeStream{"s0/seg0000.ts", "s0/seg0001.ts",
                                                   "s0/seg0002.ts", "s0/seg0003.ts"};

// The tag values ffprobe reads from a recording, by tag name.
std::map<std::string, std::string> Tags(const std::filesystem::path& file);

// A working folder whose cataloguehost.txt names a service that serves the demo
// catalogue, its streams served by the same service, and a history of its own.
class RecorderFixture : public testing::Test {
 protected:
  RecorderFixture();

  // Starts program (ondolin-record unless told) with arguments.
  QProcess* Start(const std::vector<std::string>& arguments,
                  std::map<std::string, std::string> environment = {},
                  const std::string& program = ONDOLIN_RECORD_BINARY);
  static RunResult Finish(QProcess* process) { return FinishProgram(process); }
  RunResult Record(const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment = {}) {
    return Finish(Start(arguments, environment));
  }

  std::filesystem::path HistoryFile() const;
  std::vector<record::HistoryEntry> History() const;

  // Files in the working folder (UTF-8 names), hidden ones included, but for the
  // parts folders of recordings.
  std::set<std::string> WorkFiles() const;
  // The parts folders there: those of recordings that failed or were broken off.
  std::set<std::string> PartsFolders() const;
  // Whether a recording's temporary file appears in the working folder within 30 s.
  bool AwaitTemporaryFile() const;

  // A series of its own in the catalogue: one 40-second episode at streamUrl.
  void AddSeries(const std::string& title, const std::string& streamUrl,
                 const std::string& broadcastId =
                     "x;T999-01;2025-05-01T09:00:00+09:00_2025-05-01T09:00:40+09:00");
  void AddCorner(const std::string& title, const std::string& siteId) {
    demo_.AddCorner(title, siteId);
  }
  using Episode = DemoCatalogueService::Episode;
  void SetEpisodes(const std::string& siteId, const std::vector<Episode>& episodes) {
    demo_.SetEpisodes(siteId, episodes);
  }
  // The playlist streams/own.m3u8 over the segments listed, finished unless told
  // (a live one the recorder leaves to ffmpeg); returns its address.
  std::string SetPlaylist(const std::vector<std::string>& segments, bool finished = true);

  DemoCatalogueService demo_;
  TempFolder work_;
  TempFolder data_;  // the user's data folder of the runs (XDG_DATA_HOME, %LOCALAPPDATA%)
};

// What differs by system: the variables that give a run data_ as its user's data
// folder and the tools to record with, the history's folder in it, and ffprobe.
std::map<std::string, std::string> RecorderEnvironment(const std::filesystem::path& data);
std::filesystem::path HistoryFolderIn(const std::filesystem::path& data);
std::string FfprobeProgram();

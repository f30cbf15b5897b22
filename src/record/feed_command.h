// The podcast feed of a recordings folder (see feed.h), written whole under the
// history's lock.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "record/console.h"
#include "record/history.h"

namespace record {

struct FeedOptions {
  std::filesystem::path folder;  // the recordings' folder; empty: the working folder
  std::string baseUrl;           // the folder's address; empty: addresses relative to the feed
};

// Writes feed.xml and its picture into the folder from the history, and keeps the
// base address for the record runs that rewrite the feed.
int FeedCommand(const FeedOptions& options, const Surroundings& surroundings, Console& console);

// Rewrites the feed of folder from entries with the base address it was written
// with, when the folder has one; the caller holds the history's lock. False, with
// the reason told, when it cannot.
bool RefreshFeed(const std::filesystem::path& folder, const std::vector<HistoryEntry>& entries,
                 Console& console);

}  // namespace record

/*
 * Writes the podcast feed and its picture into a recordings folder. FeedCommand does so on request
 * and keeps the base address in the folder; RefreshFeed later rewrites the feed with that kept
 * address. Both go through WriteFeed and Report and turn errors into messages. An existing
 * feed.xml is what switches refreshing on for a folder. FeedCommand reads the history under its
 * lock, whereas RefreshFeed works from the entries it is given and takes no lock itself.
 */
#include "record/feed_command.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/code_page.h"
#include "platform/files.h"
#include "record/feed.h"
#include "record/history_lock.h"
#include "settings/program_data.h"
#include "settings/text_file.h"

namespace record {

namespace {

namespace fs = std::filesystem;

// No address is longer than a line of this.
constexpr size_t kMaxBaseUrlBytes = 8192;

// A failure whose text is shown to the user as it is. It is a sibling of std::system_error, not a
// base of it, so both need their own catch.
class FeedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An empty path stands for the current folder. The result is absolute, so messages name the full
// place, and steps such as "a/../b" shrink to "b" without asking the file system.
fs::path FolderOf(const fs::path& folder) {
  return fs::absolute(folder.empty() ? fs::path(".") : folder).lexically_normal();
}

// Binary mode keeps the bytes as they are on Windows, where text mode would change line ends and
// spoil both the picture and its comparison.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw FeedError("cannot read " + platform::PathToUtf8(file));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

// The program's picture beside the feed, written only when it differs, so that a
// folder-sync tool does not carry it again at every run.
void WritePicture(const fs::path& folder) {
  const auto picture = settings::FindProgramData(kFeedPicture);
  if (!picture) {
    throw FeedError("the feed's picture " + std::string(kFeedPicture) +
                    " is neither beside ondolin-record nor where its package installs it");
  }
  const fs::path target = folder / platform::PathFromUtf8(kFeedPicture);
  const std::string bytes = ReadBytes(*picture);
  if (settings::FileExists(target) && ReadBytes(target) == bytes) return;
  platform::ReplaceFileDurably(target, bytes);
}

// Writes the picture and feed.xml; gives the number of recordings the feed lists.
// Throws FeedError and std::system_error.
size_t WriteFeed(const fs::path& folder, const std::vector<HistoryEntry>& entries,
                 std::string_view baseUrl) {
  // The picture goes first: if it cannot be found or written, feed.xml has not been touched yet.
  WritePicture(folder);
  const std::vector<FeedItem> items = FeedItems(entries, folder);
  platform::ReplaceFileDurably(folder / platform::PathFromUtf8(kFeedFile),
                               FeedDocument(items, baseUrl));
  return items.size();
}

// The base address kept in the folder, empty when there is none. Throws FeedError
// when the file holds something else.
std::string KeptBaseUrl(const fs::path& folder) {
  const fs::path file = folder / platform::PathFromUtf8(kFeedBaseUrlFile);
  // No file is the normal state of a feed with relative addresses, and so is an empty first line
  // below.
  if (!settings::FileExists(file)) return {};
  const auto lines =
      settings::SplitLines(settings::ReadUtf8TextHead(file, kMaxBaseUrlBytes).text, 1);
  if (lines.empty() || lines.front().empty()) return {};
  // Checked again although FeedCommand wrote it in checked form, because the file may have been
  // edited since. This also restores a missing closing slash.
  const auto url = FeedBaseUrl(lines.front());
  if (!url) {
    throw FeedError(platform::PathToUtf8(file) +
                    " does not hold an http:// or https:// address on its first line");
  }
  return *url;
}

// Gives for example "wrote", the path of feed.xml and "(1 recording)"; any other count, 0
// included, takes the plural.
void Report(const fs::path& folder, size_t count, std::string_view verb, Console& console) {
  console.out << verb << ' ' << platform::PathToUtf8(folder / platform::PathFromUtf8(kFeedFile))
              << " (" << count << (count == 1 ? " recording)" : " recordings)") << std::endl;
}

}  // namespace

int FeedCommand(const FeedOptions& options, const Surroundings& surroundings, Console& console) {
  std::string baseUrl;
  // Checked before any file is touched, so a wrong address leaves the folder and the kept address
  // unchanged.
  if (!options.baseUrl.empty()) {
    const auto url = FeedBaseUrl(options.baseUrl);
    if (!url) {
      console.messages.ShowMessage(
          "--base-url needs the folder's http:// or https:// address, without a query or "
          "fragment, its other characters percent-encoded");
      return kBadUsage;
    }
    baseUrl = *url;
  }
  const fs::path folder = FolderOf(options.folder);
  if (!fs::is_directory(folder)) {
    console.messages.ShowMessage("no recordings folder " + platform::PathToUtf8(folder));
    return kFailed;
  }
  try {
    fs::create_directories(surroundings.historyFolder);
    // Taken before the history is read and held until the feed is written, so that no other holder
    // of the lock changes the history in between. The folder is created first, as it may not exist
    // before the first recording.
    const platform::FileLock lock = LockHistory(surroundings.historyFolder, console.messages);
    const History history(surroundings.historyFolder / "history.jsonl");
    const fs::path keptUrl = folder / platform::PathFromUtf8(kFeedBaseUrlFile);
    // Running the command without an address forgets the kept one, so later refreshes write
    // relative addresses too. remove does not mind a file that is not there.
    if (baseUrl.empty()) {
      fs::remove(keptUrl);
    } else {
      platform::ReplaceFileDurably(keptUrl, baseUrl + "\n");
    }
    Report(folder, WriteFeed(folder, history.Entries(), baseUrl), "wrote", console);
    return kDone;
  } catch (const HistoryError& error) {
    console.messages.ShowMessage(error.what());
  } catch (const FeedError& error) {
    console.messages.ShowMessage(error.what());
  } catch (const std::system_error& error) {
    console.messages.ShowMessage(error.what());
  }
  return kFailed;
}

// True also when the folder has no feed and there was nothing to do; false means only that a
// refresh failed, after its message was shown.
bool RefreshFeed(const fs::path& folder, const std::vector<HistoryEntry>& entries,
                 Console& console) {
  const fs::path absolute = FolderOf(folder);
  if (!settings::FileExists(absolute / platform::PathFromUtf8(kFeedFile))) return true;
  try {
    // The arguments are evaluated from the inside out: the kept address is read before WriteFeed
    // begins, so an unusable one stops the refresh with nothing written, and Report speaks only
    // after the feed is in place.
    Report(absolute, WriteFeed(absolute, entries, KeptBaseUrl(absolute)), "updated", console);
    return true;
  } catch (const FeedError& error) {
    console.messages.ShowMessage("the feed is left as it was: " + std::string(error.what()));
  } catch (const std::system_error& error) {
    console.messages.ShowMessage("the feed is left as it was: " + std::string(error.what()));
  }
  return false;
}

}  // namespace record

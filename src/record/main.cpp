// ondolin-record: searches the catalogue and records episodes without the window.
// See --help, or the README's section on the recorder.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>

#include "platform/code_page.h"
#include "platform/command_line.h"
#include "platform/program_output.h"
#include "platform/user_places.h"
#include "record/commands.h"
#include "record/feed_command.h"
#include "record/history.h"
#include "settings/local_settings.h"
#include "settings/user_folders.h"

namespace {

// The names in braces are marks that HelpText fills in. The defaults given here are plain text
// that nothing ties to the options, so whoever changes a default has to change it here as well.
constexpr std::string_view kHelp = R"(usage: ondolin-record COMMAND [OPTION...] [ARGUMENT...]

  search [--json] KEYWORD...
      the series whose titles a keyword matches: title, site id, corner site id
  episodes [--json] SITE CORNER
      a series' episodes: title, air date, stream address, broadcast length
  record [--latest | --all] [--dir DIR] [--dry-run] [--stall-timeout SECONDS]
         [--connections N] [--attempts N] [--retry-pause SECONDS] [KEYWORD...]
      records episodes of every series a keyword matches that the history does
      not hold yet, into DIR or the working folder. Without keywords, every
      non-empty line of keys.txt is one. Without --latest or --all, as the daily
      timer runs it: on a series' first run its last listed episode (the others
      are remembered as passed over), on every later run each listed episode
      that was not passed over, so that nothing first listed since, nor an
      episode that failed, is lost while it is listed. --latest: the last listed
      episode of each series; --all: every listed one. An episode is known by
      its broadcast identifier (its stream address where it has none).
      A finished stream's segments are fetched N at a time (--connections,
      8) into a hidden parts folder beside the recording, each tried again on
      its own up to 3 times; a run that breaks off leaves them there, and the
      next one fetches only what is missing. ffmpeg then copies the audio from
      the parts; any other stream (a live playlist, fMP4, sample encryption)
      ffmpeg reads from its address, and the run says so.
      A recording is kept only when it is whole: every segment fetched, a
      playlist as long as the broadcast and audio as long as the playlist
      (within half a segment's target length, at least a second), AAC audio
      of the broadcast's length without gaps, and from ffmpeg's own reading
      no segment it could not read. A failure that may pass (the stream
      failing or stalling, missing audio) is tried again within the run, the
      documents read again, up to N attempts (3), after a pause of SECONDS
      (10) and then three times the pause before. A segment request without
      a byte, or ffmpeg without progress, for --stall-timeout SECONDS (120)
      is given up. Each episode gets a file of its own: when its
      title's name holds something else, the broadcast date is added, then
      the broadcast identifier. The last line tells what was recorded, what
      was there already, and what failed after how many attempts.
  history [--json]
      what has been recorded: when, the measured length, the file, the title
  feed [--dir DIR] [--base-url URL]
      writes feed.xml into DIR or the working folder: a podcast feed (RSS 2.0)
      of the recordings there, with the program's picture as feed.png, for a
      podcast app to subscribe to through any web server that serves the
      folder. The recordings are named under URL, the folder's address, or
      else relative to the feed's own address. A record run that keeps a
      recording rewrites an existing feed.xml of its folder with the same URL,
      which feedbaseurl.txt there keeps.

A keyword is a regular expression (PCRE). The working folder's cataloguehost.txt,
ffmpegdir.txt and keys.txt are read as the window reads them. The history and
what the daily run remembers (history.jsonl, remembered.jsonl) live in
  {data}
With --user-folders, after any command, the three files are read from
  {settings}
and recordings and the feed go into
  {music}
unless --dir is given, as when the window is started from the application menu.
Exit status: 0 when everything asked for was done, 1 when something failed (an
episode not kept after its attempts, a catalogue document that could not be read
or came with a status other than 2xx, an episode that failed before and is no
longer listed, given up), 2 for bad usage.
)";

// The help with the user's places as this system names them.
std::string HelpText() {
  const platform::UserPlaceNames places = platform::DescribeUserPlaces();
  std::string help(kHelp);
  for (const auto& [mark, name] : {std::pair{std::string_view("{data}"), places.data},
                                   {"{settings}", places.settings},
                                   {"{music}", places.music}}) {
    // Each mark must stand in kHelp: for a missing one find returns npos, and replace then throws
    // std::out_of_range. Only the first occurrence is filled in, so a mark used twice would stay
    // visible the second time.
    help.replace(help.find(mark), mark.size(), name);
  }
  return help;
}

// What Parse makes of the command line. A folder that stays empty means that --dir was not given,
// which main needs to know before it puts the user's own folder there.
struct Arguments {
  std::string command;
  std::vector<std::string> values;  // everything that is not an option
  bool json = false;
  bool userFolders = false;
  record::RecordOptions record;
  record::FeedOptions feed;
};

// Writes to standard error, so that nothing mixes with a listing on standard output, and returns
// the exit status, so that main can return the call itself.
int Usage(std::string_view problem) {
  std::cerr << "ondolin-record: " << problem << "\n(see ondolin-record --help)\n";
  return record::kBadUsage;
}

// The number that the whole of text writes; none for anything else.
template <typename Number>
std::optional<Number> NumberOf(std::string_view text) {
  Number number{};
  // from_chars stops without an error at the first character that does not fit: as an int, 1.5
  // reads as 1 with end at the dot, which the comparison below refuses. Leading spaces, a plus
  // sign, an empty text and a number too large for the type are refused through error.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// Reads the options each command takes; "--" ends the options.
std::optional<std::string> Parse(const std::vector<std::string>& argv, Arguments& arguments) {
  const size_t argc = argv.size();
  // argv[0] is the program, so the caller must have checked that there are at least two. The name
  // is not checked here: main refuses an unknown command after parsing.
  arguments.command = argv[1];
  const bool recording = arguments.command == "record";
  const bool feeding = arguments.command == "feed";
  bool optionsEnded = false;
  for (size_t i = 2; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // A keyword that begins with a dash needs -- before it, as in record -- -live. After that even
    // a second -- is a value, as this test comes first.
    if (optionsEnded || !argument.starts_with("-")) {
      arguments.values.emplace_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == settings::kUserFoldersOption) {
      arguments.userFolders = true;
    } else if (argument == "--json" && !recording && !feeding) {
      arguments.json = true;
    } else if (argument == "--all" && recording) {
      // Shares one field with --latest, so the later of the two on the command line decides.
      arguments.record.choice = record::EpisodeChoice::All;
    } else if (argument == "--latest" && recording) {
      arguments.record.choice = record::EpisodeChoice::Latest;
    } else if (argument == "--dry-run" && recording) {
      arguments.record.dryRun = true;
    } else if (argument == "--dir" && (recording || feeding) && i + 1 < argc) {
      (recording ? arguments.record.folder : arguments.feed.folder) =
          platform::PathFromUtf8(argv[++i]);
    } else if (argument == "--base-url" && feeding && i + 1 < argc) {
      // ++i steps over the value, so that the loop does not read it as an argument of its own, and
      // takes it even when it begins with a dash. When nothing follows the option, the condition
      // fails and the last branch refuses it.
      arguments.feed.baseUrl = argv[++i];
    } else if (argument == "--stall-timeout" && recording && i + 1 < argc) {
      const auto seconds = NumberOf<int>(argv[++i]);
      if (!seconds || *seconds <= 0)
        return "--stall-timeout needs a whole number of seconds above 0";
      arguments.record.stallLimit = std::chrono::seconds(*seconds);
    } else if (argument == "--connections" && recording && i + 1 < argc) {
      const auto connections = NumberOf<int>(argv[++i]);
      if (!connections || *connections <= 0 || *connections > 64)
        return "--connections needs a whole number from 1 to 64";
      arguments.record.connections = *connections;
    } else if (argument == "--attempts" && recording && i + 1 < argc) {
      const auto attempts = NumberOf<int>(argv[++i]);
      if (!attempts || *attempts <= 0) return "--attempts needs a whole number above 0";
      arguments.record.attempts = *attempts;
    } else if (argument == "--retry-pause" && recording && i + 1 < argc) {
      const auto seconds = NumberOf<double>(argv[++i]);
      // Written as the negation of the wanted range because from_chars reads nan as a double:
      // comparisons with it are false, so a test for below 0 or above 86400 would let it through
      // to the rounding.
      if (!seconds || !(*seconds >= 0 && *seconds <= 86400)) {
        return "--retry-pause needs a number of seconds from 0 to 86400";
      }
      // Rounded to whole milliseconds: 0.25 becomes 250 and 0.0004 becomes 0. The upper limit
      // gives 86400000, which fits the long that lround returns even where that has 32 bits.
      arguments.record.retryPause =
          std::chrono::milliseconds(static_cast<long long>(std::lround(*seconds * 1000)));
    } else {
      // Also reached by an option that belongs to another command: search --all is told as an
      // unknown option for search.
      return "unknown option " + std::string(argument) + " for " + arguments.command;
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  platform::ShowUtf8OnConsole();
  const std::vector<std::string> commandLine = platform::CommandLineArguments(argc, argv);
  if (commandLine.size() < 2) return Usage("no command given");
  // Recognized only in the command's place; after a command, Parse refuses --help as an unknown
  // option.
  if (commandLine[1] == "--help" || commandLine[1] == "-h") {
    std::cout << HelpText();
    return record::kDone;
  }
  Arguments arguments;
  if (const auto problem = Parse(commandLine, arguments)) return Usage(*problem);

  record::PrintedMessages messages(std::cerr);
  record::Console console{std::cout, messages, platform::StandardOutputIsTerminal()};
  // historyFolder is filled in only inside the try below, so that a failure to find the user's
  // data folder is told as a message and ends the run with a status.
  record::Surroundings surroundings{
      std::filesystem::current_path(), settings::FixedFfmpegFolder(), {}};
  try {
    surroundings.historyFolder = platform::UserDataPlace();
    if (arguments.userFolders) {
      const settings::UserFolders folders = settings::MakeUserFolders();
      // Only the working folder changes; the history's folder, set above, is the same with and
      // without the option, so both kinds of run share one history.
      surroundings.workingFolder = folders.settings;
      // A folder named with --dir wins. Both folders are filled whatever the command is, as each
      // command is handed only its own options.
      if (arguments.record.folder.empty()) arguments.record.folder = folders.audio;
      if (arguments.feed.folder.empty()) arguments.feed.folder = folders.audio;
    }
  } catch (const std::runtime_error& error) {
    // std::system_error and std::filesystem::filesystem_error are runtime errors too, so a folder
    // that cannot be made or reached ends here.
    messages.ShowError(error.what());
    return record::kFailed;
  }
  const std::string& command = arguments.command;
  if (command == "search") {
    return record::SearchCommand(arguments.values, arguments.json, surroundings, console);
  }
  if (command == "episodes") {
    if (arguments.values.size() != 2) return Usage("episodes needs SITE and CORNER");
    return record::EpisodesCommand(arguments.values[0], arguments.values[1], arguments.json,
                                   surroundings, console);
  }
  if (command == "record") {
    // No keywords is not bad usage here: as the help says, keys.txt then supplies them.
    arguments.record.keywords = arguments.values;
    return record::RecordCommand(arguments.record, surroundings, console);
  }
  if (command == "history") {
    if (!arguments.values.empty()) return Usage("history takes no arguments");
    return record::HistoryCommand(arguments.json, surroundings, console);
  }
  if (command == "feed") {
    // Refused so that feed DIR, with --dir forgotten, does not write into another folder than the
    // one meant.
    if (!arguments.values.empty()) return Usage("feed takes no arguments");
    return record::FeedCommand(arguments.feed, surroundings, console);
  }
  return Usage("unknown command " + command);
}

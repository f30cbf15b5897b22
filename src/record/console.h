// Where the recorder's commands write: what they find on standard output, every
// failure through MessageBoxes, which on a terminal prints instead of showing a box.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include "messages/message_boxes.h"

namespace record {

// text for a line on a terminal: control characters written as \xNN, so that a
// NUL cannot cut an error's text short nor an escape sequence drive the terminal.
std::string Printable(std::string_view text);

// Prints each message as one line "ondolin-record: text" on stream.
class PrintedMessages : public messages::MessageBoxes {
 public:
  explicit PrintedMessages(std::ostream& stream) : stream_(stream) {}
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;

 private:
  std::ostream& stream_;
};

struct Console {
  std::ostream& out;
  messages::MessageBoxes& messages;
  bool terminal = false;  // out is a terminal: progress is drawn as a live bar
};

// What the commands read from the machine.
struct Surroundings {
  std::filesystem::path workingFolder;  // keys.txt, cataloguehost.txt, ffmpegdir.txt
  std::string fixedFfmpegFolder;        // looked at before ffmpegdir.txt
  std::filesystem::path historyFolder;  // history.jsonl and its lock
};

enum ExitCode { kDone = 0, kFailed = 1, kBadUsage = 2 };

}  // namespace record

// The arguments the program hands ffmpeg and ffplay, and the texts built from them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace playback {

// One parameter text that Windows programs (CommandLineToArgvW) split back into
// exactly these arguments.
std::string JoinArguments(const std::vector<std::string>& arguments);

// The output file of a recording: the title without the characters Windows
// forbids in a file name (< > : " / \ | ? * and codes 0 to 31), ".m4a" appended,
// and the current-folder prefix in front, so that the file lands in the working
// folder and a leading hyphen is not read as an option.
std::string RecordingFileName(std::string_view title);

// ffmpeg's arguments for copying the audio of streamAddress into an .m4a file.
std::vector<std::string> RecordArguments(const std::string& streamAddress,
                                         std::string_view title);

}  // namespace playback

// The arguments the program hands ffmpeg and ffplay, and the texts built from them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/processes.h"

namespace playback {

// One parameter text that Windows programs (CommandLineToArgvW) split back into
// exactly these arguments.
std::string JoinArguments(const std::vector<std::string>& arguments);

// The file name of a recording: the title without the characters Windows forbids
// in a file name (< > : " / \ | ? * and codes 0 to 31), ".m4a" appended.
std::string RecordingFileTitle(std::string_view title);

// The output file of the window's recording: RecordingFileTitle with the
// current-folder prefix in front, so that the file lands in the working folder and
// a leading hyphen is not read as an option.
std::string RecordingFileName(std::string_view title);

// ffmpeg's input arguments for a stream's address: read as it streams, without
// partial requests.
std::vector<std::string> StreamInput(const std::string& streamAddress);

// ffmpeg's arguments for copying the audio of the input (its -i and the options that
// read it) into the .m4a file output, printing only messages of logLevel, with
// options (tags, progress) put before the output.
std::vector<std::string> CopyAudioArguments(const std::vector<std::string>& input,
                                            const std::string& output, const char* logLevel,
                                            const std::vector<std::string>& options = {});

// The window's recording: CopyAudioArguments of the StreamInput into
// RecordingFileName, printing nothing.
std::vector<std::string> RecordArguments(const std::string& streamAddress, std::string_view title);

// The start of a recording: ffmpeg at ffmpegPath, hidden, with RecordArguments.
platform::ProgramStart RecordingStart(const std::string& ffmpegPath,
                                      const std::string& streamAddress, std::string_view title);

// The start of ffplay at ffplayPath in its own window: the parameter text is
// ffplayParams (blank-separated options ending in a blank) followed by the joined
// stream address; the list holds the same options and the address.
platform::ProgramStart PlayerStart(const std::string& ffplayPath, const std::string& ffplayParams,
                                   const std::string& streamAddress);

}  // namespace playback

// Where this program finds what it uses on each system: the program's own knowledge
// of the machine, apart from the system's services.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The folder where ffmpeg, ffplay and ffprobe are looked for first.
std::string FixedFfmpegFolder();

// The file names of VLC's two libraries.
std::string_view VlcCoreModuleFile();
std::string_view VlcModuleFile();

// Font files the window loads itself because the system keeps them outside its font
// search path: on Linux, Wine's metric-compatible Tahoma. Files may be missing.
std::vector<std::string> ExtraFontFiles();

}  // namespace platform

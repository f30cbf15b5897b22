/*
 * Answers with fixed Windows values: one folder on drive C, two DLL names and no extra fonts.
 */
#include "platform/program_places.h"

namespace platform {

std::string FixedFfmpegFolder() { return "c:\\ffmpeg\\bin"; }

std::string_view VlcCoreModuleFile() { return "libvlccore.dll"; }
std::string_view VlcModuleFile() { return "libvlc.dll"; }

std::vector<std::string> ExtraFontFiles() { return {}; }

}  // namespace platform

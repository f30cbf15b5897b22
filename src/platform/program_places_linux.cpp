/*
 * Answers with fixed paths and names: a system folder, versioned shared-library names and two font
 * files of Wine's.
 */
#include "platform/program_places.h"

namespace platform {

std::string FixedFfmpegFolder() { return "/usr/bin"; }

std::string_view VlcCoreModuleFile() { return "libvlccore.so.9"; }
std::string_view VlcModuleFile() { return "libvlc.so.5"; }

std::vector<std::string> ExtraFontFiles() {
  return {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"};
}

}  // namespace platform

/*
 * Loads DLLs and looks up their functions, reporting a failed load to the debug output with the
 * path and the system's text for the error.
 */
#include <windows.h>

#include "platform/code_page.h"
#include "platform/debug_output.h"
#include "platform/modules.h"
#include "platform/windows_text.h"

namespace platform {

void* LoadModule(const std::string& path) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) {
    // Read first, since the conversions below make system calls that could change it.
    const DWORD error = GetLastError();
    DebugOutput(FromSystemCodePage(path) + ": " + SystemErrorText(error));
  }
  return module;
}

void* ModuleSymbol(void* module, const char* name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

std::string LibraryFolder(const std::string&) { return {}; }

}  // namespace platform

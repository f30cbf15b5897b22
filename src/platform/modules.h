// Shared libraries loaded at run time. A loaded module stays loaded until the
// program ends.
#pragma once

#include <string>

namespace platform {

// A full path in the system's code page. On failure none, with the loader's reason
// written to the debug output.
void* LoadModule(const std::string& path);
void* ModuleSymbol(void* module, const char* name);

// The folder in which the system's dynamic linker finds libraryName, or empty text
// where the system has no such search (Windows) or the library is not found.
std::string LibraryFolder(const std::string& libraryName);

}  // namespace platform

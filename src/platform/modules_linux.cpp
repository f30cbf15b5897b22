/*
 * Wraps the dynamic linker: LoadModule keeps what it opens, while LibraryFolder opens a library
 * only to ask for its folder and closes it again.
 */
#include <dlfcn.h>
#include <limits.h>
#include <link.h>

#include "platform/debug_output.h"
#include "platform/modules.h"

namespace platform {

void* LoadModule(const std::string& path) {
  // RTLD_NOW makes an unresolved function fail the load here, not at its first call.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) DebugOutput(dlerror());
  return module;
}

void* ModuleSymbol(void* module, const char* name) {
  return module == nullptr ? nullptr : dlsym(module, name);
}

std::string LibraryFolder(const std::string& libraryName) {
  void* library = dlopen(libraryName.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) return {};
  char origin[PATH_MAX] = {};
  const bool found = dlinfo(library, RTLD_DI_ORIGIN, origin) == 0;
  dlclose(library);
  return found ? std::string(origin) : std::string();
}

}  // namespace platform

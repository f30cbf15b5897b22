/*
 * Writes messages to standard error, reading the environment variable afresh for each one.
 */
#include <cstdio>
#include <cstdlib>

#include "platform/debug_output.h"

namespace platform {

bool DebugOutputEnabled() {
  const char* value = std::getenv("ONDOLIN_DEBUG_TRACE");
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

void DebugOutput(std::string_view utf8) {
  if (!DebugOutputEnabled()) return;
  // The precision bounds the read, since a string_view need not end in a zero.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(utf8.size()), utf8.data());
}

}  // namespace platform

/*
 * Reads a variable so that unset and empty stay apart, and puts such a saved value back.
 */
#include "support/environment.h"

#include <cstdlib>

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void RestoreVariable(const char* name, const std::optional<std::string>& value) {
  if (value) {
    SetVariable(name, *value);
  } else {
    UnsetVariable(name);
  }
}

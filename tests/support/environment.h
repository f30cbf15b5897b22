// The test's own environment variables, set and taken away the same way on every
// system (the program reads them with std::getenv, libcurl with the system's call).
#pragma once

#include <optional>
#include <string>

std::optional<std::string> Variable(const char* name);
void SetVariable(const char* name, const std::string& value);
void UnsetVariable(const char* name);
// Sets the variable to value, or takes it away when value is none.
void RestoreVariable(const char* name, const std::optional<std::string>& value);

/*
 * Sets variables with setenv, replacing existing values, and removes them with unsetenv.
 */
#include <cstdlib>

#include "support/environment.h"

void SetVariable(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

void UnsetVariable(const char* name) { unsetenv(name); }

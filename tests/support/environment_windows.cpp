#include <cstdlib>

#include "support/environment.h"

// The C run time's copy, which std::getenv reads, and the process's, which the
// system's own calls read: _putenv_s writes both, and an empty value removes it.
void SetVariable(const char* name, const std::string& value) { _putenv_s(name, value.c_str()); }

void UnsetVariable(const char* name) { _putenv_s(name, ""); }

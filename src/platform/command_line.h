// The command line of a console program, as UTF-8 in and out.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The program's arguments, the program's own name first, in UTF-8 (Windows hands
// main them in the ANSI code page, which cannot hold every title).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Makes the console show the UTF-8 that the program writes (Windows' console
// otherwise reads it in the ANSI code page). Output to a file or a pipe is the
// same bytes either way.
void ShowUtf8OnConsole();

}  // namespace platform

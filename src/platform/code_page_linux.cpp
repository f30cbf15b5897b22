#include "platform/code_page.h"
#include "text/utf8.h"

namespace platform {

// Linux's code page is UTF-8: the locales people run are, and file names and
// libvlc take UTF-8 whatever the locale says.
std::string ToSystemCodePage(std::string_view utf8) { return text::ValidUtf8(utf8); }

std::string FromSystemCodePage(std::string_view bytes) { return text::ValidUtf8(bytes); }

char PathSeparator() { return '/'; }

}  // namespace platform

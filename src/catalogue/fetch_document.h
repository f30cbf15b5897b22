// Downloading one catalogue document and turning its body into document text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "catalogue/http_client.h"
#include "messages/message_boxes.h"

namespace catalogue {

// The body decoded as UTF-8 (invalid bytes become U+FFFD), a leading byte-order
// mark dropped, and every CR and LF removed wherever it stands.
std::string DocumentText(std::string_view body);

// Downloads address (text in the system's code page), which must be a catalogue
// address (EBadAddress otherwise). On failure the user has been shown the
// failure's class name, and nothing is returned.
std::optional<std::string> FetchDocument(HttpClient& client, const std::string& address,
                                         MessageBoxes& messages);

}  // namespace catalogue

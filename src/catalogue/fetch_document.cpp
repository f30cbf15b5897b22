#include "catalogue/fetch_document.h"

#include <algorithm>

#include "catalogue/catalogue_address.h"
#include "platform/platform.h"
#include "text/utf8.h"

namespace catalogue {

std::string DocumentText(std::string_view body) {
  std::string text = ValidUtf8(body);
  if (text.starts_with(kUtf8ByteOrderMark)) text.erase(0, kUtf8ByteOrderMark.size());
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  return text;
}

std::optional<std::string> FetchDocument(HttpClient& client, const std::string& address,
                                         MessageBoxes& messages) {
  std::string body;
  try {
    const std::string url = platform::FromSystemCodePage(address);
    if (!IsCatalogueAddress(url)) throw HttpError("EBadAddress", "not a catalogue address: " + url);
    body = client.Get(url);
  } catch (const HttpError& error) {
    messages.ShowMessage(error.ClassName());
    return std::nullopt;
  }
  return DocumentText(body);
}

}  // namespace catalogue

#include "catalogue/fetch_document.h"

#include <algorithm>
#include <system_error>

#include "documents/catalogue_address.h"
#include "documents/json_tokens.h"
#include "platform/code_page.h"
#include "text/utf8.h"

namespace catalogue {

namespace {

// The document of a download; a failed one has shown its class name.
template <class Download>
std::optional<std::string> ShownOnFailure(Download&& download, messages::MessageBoxes& messages) {
  try {
    return download();
  } catch (const net::HttpError& error) {
    messages.ShowMessage(error.ClassName());
    return std::nullopt;
  }
}

}  // namespace

// The transport leaves the room the token stream ends the text with, so that a
// downloaded document becomes the stream's without a copy.
static_assert(net::kBodySpareBytes >= documents::JsonTokenStream::kSpareBytes);

std::string DocumentText(std::string body) {
  text::MakeValidUtf8(body);
  std::erase_if(body, [](char c) { return c == '\r' || c == '\n'; });
  return body;
}

std::string DownloadDocument(net::HttpClient& client, const std::string& address) {
  const std::string url = platform::FromSystemCodePage(address);
  if (!documents::IsCatalogueAddress(url))
    throw net::HttpError("EBadAddress", "not a catalogue address: " + url);
  return DocumentText(client.Get(url));
}

std::optional<std::string> FetchDocument(net::HttpClient& client, const std::string& address,
                                         messages::MessageBoxes& messages) {
  return ShownOnFailure([&] { return DownloadDocument(client, address); }, messages);
}

PendingDocument::PendingDocument(net::HttpClient& client, std::string address)
    : client_(&client), address_(std::move(address)) {
  try {
    text_ = std::async(std::launch::async,
                       [&client, address = address_] { return DownloadDocument(client, address); });
  } catch (const std::system_error&) {
    // Without a thread the document is downloaded when it is needed.
  }
}

PendingDocument::~PendingDocument() {
  if (!text_.valid()) return;
  client_->Abandon();
  text_.wait();
}

void PendingDocument::Drop() {
  if (text_.valid()) text_.wait();
  text_ = {};
}

std::optional<std::string> FetchDocument(net::HttpClient& client, PendingDocument& pending,
                                         const std::string& address,
                                         messages::MessageBoxes& messages) {
  if (!pending.text_.valid() || pending.address_ != address) {
    pending.Drop();
    return FetchDocument(client, address, messages);
  }
  std::future<std::string> text = std::move(pending.text_);
  return ShownOnFailure([&text] { return text.get(); }, messages);
}

}  // namespace catalogue

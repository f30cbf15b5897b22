#include "catalogue/fetch_document.h"

#include <algorithm>
#include <system_error>

#include "catalogue/catalogue_address.h"
#include "platform/platform.h"
#include "text/utf8.h"

namespace catalogue {

namespace {

// The body of address, whatever its status. Throws HttpError.
std::string DownloadBody(HttpClient& client, const std::string& address) {
  const std::string url = platform::FromSystemCodePage(address);
  if (!IsCatalogueAddress(url)) throw HttpError("EBadAddress", "not a catalogue address: " + url);
  return client.Get(url);
}

// The document of a download; a failed one has shown its class name.
template <class Download>
std::optional<std::string> ShownOnFailure(Download&& download, MessageBoxes& messages) {
  std::string body;
  try {
    body = download();
  } catch (const HttpError& error) {
    messages.ShowMessage(error.ClassName());
    return std::nullopt;
  }
  return DocumentText(body);
}

}  // namespace

std::string DocumentText(std::string_view body) {
  std::string text = ValidUtf8(body);
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  return text;
}

std::optional<std::string> FetchDocument(HttpClient& client, const std::string& address,
                                         MessageBoxes& messages) {
  return ShownOnFailure([&] { return DownloadBody(client, address); }, messages);
}

PendingDocument::PendingDocument(HttpClient& client, std::string address)
    : client_(&client), address_(std::move(address)) {
  try {
    body_ = std::async(std::launch::async,
                       [&client, address = address_] { return DownloadBody(client, address); });
  } catch (const std::system_error&) {
    // Without a thread the document is downloaded when it is needed.
  }
}

PendingDocument::~PendingDocument() {
  if (!body_.valid()) return;
  client_->Abandon();
  body_.wait();
}

void PendingDocument::Drop() {
  if (body_.valid()) body_.wait();
  body_ = {};
}

std::optional<std::string> FetchDocument(HttpClient& client, PendingDocument& pending,
                                         const std::string& address, MessageBoxes& messages) {
  if (!pending.body_.valid() || pending.address_ != address) {
    pending.Drop();
    return FetchDocument(client, address, messages);
  }
  std::future<std::string> body = std::move(pending.body_);
  return ShownOnFailure([&body] { return body.get(); }, messages);
}

}  // namespace catalogue

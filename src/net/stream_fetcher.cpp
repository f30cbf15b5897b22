/*
 * Downloads over HTTP through one libcurl multi handle, which keeps connections open from one
 * request to the next. GetText runs a single request to its end and returns the body; FetchAll
 * runs several at once, writes them to files and returns those that failed. In FetchAll an index
 * goes from ready to running, and from there to a landed file, to retries or to failures, while a
 * Transfer holds one try and its partial file. Both methods drive the same multi handle without a
 * lock, so calls on one fetcher must not overlap, nor come from FetchAll's callbacks.
 */
#include "net/stream_fetcher.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <fstream>
#include <system_error>
#include <utility>

#include "net/http_error.h"
#include "net/transfer_rules.h"

namespace net {

namespace {

using Clock = std::chrono::steady_clock;

// keepGoing is asked, and due retries started, at least this often.
constexpr std::chrono::milliseconds kLongestWait{200};
constexpr size_t kCheckedBytes = 1024;

bool IsUsableAddress(const std::string& url) {
  return (url.starts_with("http://") || url.starts_with("https://")) && !HasUnsafeBytes(url);
}

struct EasyCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using EasyHandle = std::unique_ptr<CURL, EasyCleanup>;

// One GET of url under the shared rules, its redirects followed.
EasyHandle NewRequest(const std::string& url, const std::optional<std::string>& caFile,
                      const StreamLimits& limits) {
  EasyHandle easy(curl_easy_init());
  if (!easy) throw HttpError("EOutOfMemory", "libcurl could not create a handle");
  CURL* curl = easy.get();
  // libcurl copies the string options it is given, so url need not outlive the request.
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, limits.maxRedirects);
  // An error status does not fail the transfer, which can still end with CURLE_OK; GetText and
  // Refusal therefore look at the status themselves.
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 0L);
  // A request waits for no other on its connection: HTTP/1.1 has no multiplexing.
  curl_easy_setopt(curl, CURLOPT_PIPEWAIT, 0L);
  ApplyTransferRules(curl, url.starts_with("https://") ? "https" : "http", caFile,
                     limits.connectTimeout, limits.stallTimeout);
  return easy;
}

long StatusOf(CURL* curl) {
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

bool IsSuccess(long status) { return status >= 200 && status < 300; }

// errorText has to start out empty: libcurl does not fill it for every failure, and the general
// text for the code then takes its place.
std::string Detail(CURLcode code, const char* errorText) {
  return *errorText != '\0' ? errorText : curl_easy_strerror(code);
}

struct TextSink {
  size_t maxBytes;
  std::string body;
  bool tooLarge = false;
};

size_t WriteText(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<TextSink*>(user);
  const size_t bytes = size * count;
  // body stays within maxBytes, so the subtraction cannot wrap. With a cap of 10 and 8 bytes held,
  // a piece of 3 exceeds the 2 left. Returning a count other than bytes makes libcurl report a
  // mere write error, so tooLarge keeps the real reason for GetText.
  if (bytes > sink->maxBytes - sink->body.size()) {
    sink->tooLarge = true;
    return 0;  // ends the transfer now
  }
  sink->body.append(data, bytes);
  return bytes;
}

// One try of a segment: its body goes to the file beside the segment's, which goes
// with it unless it lands.
struct Transfer {
  // libcurl holds pointers to the Transfer and its errorText, so it must stay at one address: it
  // cannot be copied and lives behind a unique_ptr. request refers into FetchAll's list, which has
  // to outlive it. The suffix goes after the whole name, "a.bin" becoming "a.bin.partial" in the
  // same directory, so two requests must not name the same file.
  Transfer(CURLM* multiHandle, size_t requestIndex, const SegmentRequest& segment)
      : multi(multiHandle), index(requestIndex), request(segment), partial(segment.file) {
    partial += ".partial";
  }
  ~Transfer() {
    // An easy handle has to leave the multi handle before it is freed, and the members are
    // destroyed after this body.
    if (easy) curl_multi_remove_handle(multi, easy.get());
    Discard();
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  void Discard() {
    // An open file marks a try that has not landed. finish closes the file before renaming it, so
    // nothing is removed after a success.
    if (!out.is_open()) return;
    out.close();
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
  }

  CURLM* multi;
  size_t index;
  const SegmentRequest& request;
  std::filesystem::path partial;
  std::ofstream out;
  std::string head;  // the first bytes, for the check
  uint64_t written = 0;
  std::optional<std::string> writeFailure;  // why the file could not be written
  EasyHandle easy;
  char errorText[CURL_ERROR_SIZE] = {};
};

// Why the last file operation failed, as the system tells it ("No space left on
// device"), so that a caller knows a failure that would come back.
std::string FileFailure() {
  return "the segment's file could not be written: " +
         std::error_code(errno, std::generic_category()).message();
}

size_t WriteSegment(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  // More than the range asked for is wrong whatever it is: stop reading it.
  if (transfer->request.range && transfer->written + bytes > transfer->request.range->second)
    return 0;
  // head gathers the first 1024 bytes however they are cut: with 1000 held and 500 arriving, 24
  // are added.
  if (transfer->head.size() < kCheckedBytes)
    transfer->head.append(data, std::min(bytes, kCheckedBytes - transfer->head.size()));
  transfer->out.write(data, static_cast<std::streamsize>(bytes));
  if (!transfer->out) {
    transfer->writeFailure = FileFailure();
    return 0;
  }
  transfer->written += bytes;
  return bytes;
}

// Why the try did not bring the segment, or none when it did.
std::optional<std::string> Refusal(const Transfer& transfer, CURLcode code,
                                   const BodyCheck& check) {
  const long status = StatusOf(transfer.easy.get());
  const auto& range = transfer.request.range;
  // Comes first because libcurl knows a failed write just as a write error, without the system's
  // reason.
  if (transfer.writeFailure) return transfer.writeFailure;
  // A 200 brings the whole resource, which WriteSegment cuts off once it passes the range. Tested
  // before code, this names the cause and not the write error that followed from it.
  if (range && status == 200) return "the server ignored the byte range";
  // An error status explains a transfer that failed after it better than the failure;
  // a redirect's does not (too many of them).
  if (status >= 400 || (code == CURLE_OK && !IsSuccess(status)))
    return "status " + std::to_string(status);
  if (code != CURLE_OK)
    return ClassNameOf(transfer.easy.get(), code) + ": " + Detail(code, transfer.errorText);
  // A short range is refused even when the transfer ended well: 40 bytes in a 206 do not do for a
  // range of 50.
  if (range && (status != 206 || transfer.written != range->second))
    return std::to_string(transfer.written) + " bytes for a range of " +
           std::to_string(range->second);
  if (check) return check(transfer.request, transfer.head);
  return std::nullopt;
}

}  // namespace

// The connections kept open between requests, and the requests under way on them.
struct StreamFetcher::Connections {
  explicit Connections(long connections) : multi(curl_multi_init()) {
    if (multi == nullptr) throw HttpError("EOutOfMemory", "libcurl could not create a handle");
    // One number bounds the connections in all, those to one host and those kept for reuse, so the
    // cache has room for as many as may be open.
    curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, connections);
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, connections);
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, connections);
  }
  ~Connections() { curl_multi_cleanup(multi); }
  Connections(const Connections&) = delete;
  Connections& operator=(const Connections&) = delete;

  // Runs easy alone to its end.
  CURLcode Perform(CURL* easy) {
    curl_multi_add_handle(multi, easy);
    for (;;) {
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        // A message about another handle is dropped here, so no other request may be under way on
        // multi while this runs.
        if (message->msg != CURLMSG_DONE || message->easy_handle != easy) continue;
        // Copied first, because the message is no longer valid once its handle is removed.
        const CURLcode code = message->data.result;
        curl_multi_remove_handle(multi, easy);
        return code;
      }
      curl_multi_poll(multi, nullptr, 0, static_cast<int>(kLongestWait.count()), nullptr);
    }
  }

  CURLM* multi;
};

StreamFetcher::StreamFetcher(std::optional<std::string> caFile, StreamLimits limits)
    : caFile_(std::move(caFile)), limits_(std::move(limits)) {
  // Has to run before Connections is made, whose constructor already calls libcurl.
  InitialiseCurl();
  connections_ = std::make_unique<Connections>(limits_.connections);
}

// Defined here, where Connections is complete, as its unique_ptr needs in order to delete it.
StreamFetcher::~StreamFetcher() = default;

FetchedText StreamFetcher::GetText(const std::string& url) {
  if (!IsUsableAddress(url)) throw HttpError("EBadAddress", "not a usable http or https address");
  const EasyHandle easy = NewRequest(url, caFile_, limits_);
  CURL* curl = easy.get();
  TextSink sink{limits_.maxTextBytes, {}};
  char errorText[CURL_ERROR_SIZE] = {};
  // Refuses a body by its announced length, before reading it; WriteText stops one that announces
  // none.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxTextBytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteText);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  const CURLcode code = connections_->Perform(curl);
  if (code != CURLE_OK) {
    if (sink.tooLarge) throw HttpError("EBodyTooLarge", Detail(code, errorText));
    throw HttpError(ClassNameOf(curl, code), Detail(code, errorText));
  }
  if (const long status = StatusOf(curl); !IsSuccess(status))
    throw HttpError("EHttpStatus", "status " + std::to_string(status));
  const char* address = nullptr;
  // The address reached after redirects. The text belongs to the handle, so the result takes its
  // copy before easy is destroyed.
  curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &address);
  return {std::move(sink.body), address != nullptr ? address : url};
}

std::vector<SegmentFailure> StreamFetcher::FetchAll(const std::vector<SegmentRequest>& requests,
                                                    const BodyCheck& check,
                                                    const std::function<void(size_t)>& onLanded,
                                                    const std::function<bool()>& keepGoing) {
  CURLM* multi = connections_->multi;
  const int maxTries = 1 + static_cast<int>(limits_.retryPauses.size());
  std::vector<int> tries(requests.size(), 0);
  std::deque<size_t> ready;
  for (size_t index = 0; index < requests.size(); ++index) ready.push_back(index);
  std::vector<std::pair<Clock::time_point, size_t>> retries;  // when due, which
  std::vector<std::unique_ptr<Transfer>> running;
  std::vector<SegmentFailure> failures;

  const auto fail = [&](size_t index, std::string reason) {
    // start has already counted this try, so tried is at least 1 and tried - 1 picks the pause.
    // With pauses of 1 s and 5 s there are three tries: the first failure waits 1 s, the second 5
    // s, and the third is final.
    const int tried = tries[index];
    if (tried < maxTries) {
      retries.emplace_back(Clock::now() + limits_.retryPauses[static_cast<size_t>(tried - 1)],
                           index);
    } else {
      failures.push_back({index, std::move(reason), tried});
    }
  };
  const auto start = [&](size_t index) {
    const SegmentRequest& request = requests[index];
    ++tries[index];
    if (!IsUsableAddress(request.url)) {  // no later try would fare better
      failures.push_back({index, "EBadAddress: not a usable http or https address", tries[index]});
      return;
    }
    auto transfer = std::make_unique<Transfer>(multi, index, request);
    transfer->out.open(transfer->partial, std::ios::binary | std::ios::trunc);
    // A file that cannot be opened uses up a try and is retried after a pause, like a failed
    // download.
    if (!transfer->out) return fail(index, FileFailure());
    transfer->easy = NewRequest(request.url, caFile_, limits_);
    CURL* curl = transfer->easy.get();
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteSegment);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, transfer.get());
    // Leads from the easy handle in a completion message back to its Transfer.
    curl_easy_setopt(curl, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, transfer->errorText);
    if (const auto& range = request.range) {
      // An HTTP range includes its last byte: a start of 100 and a length of 50 give "100-149".
      const std::string bytes =
          std::to_string(range->first) + "-" + std::to_string(range->first + range->second - 1);
      curl_easy_setopt(curl, CURLOPT_RANGE, bytes.c_str());
    }
    curl_multi_add_handle(multi, curl);
    // Moves the pointer and not the Transfer, so the addresses given to libcurl hold even when
    // running grows.
    running.push_back(std::move(transfer));
  };
  const auto finish = [&](Transfer& transfer, CURLcode code) {
    curl_multi_remove_handle(multi, transfer.easy.get());
    std::optional<std::string> refusal = Refusal(transfer, code, check);
    std::error_code error;
    if (!refusal) {
      transfer.out.close();
      // The stream buffers its output, so a full disk may show only when close writes the rest.
      // The file gets its final name after that has succeeded.
      if (!transfer.out) {
        refusal = FileFailure();
      } else if (std::filesystem::rename(transfer.partial, transfer.request.file, error); error) {
        refusal = "the segment's file could not be written: " + error.message();
      }
      // Discard passes over a closed file, so what a failed close or rename leaves behind is
      // removed here. Reusing error is harmless, as its message is already in refusal.
      if (refusal) std::filesystem::remove(transfer.partial, error);
    }
    if (refusal) {
      transfer.Discard();
      fail(transfer.index, std::move(*refusal));
    } else {
      // Called once the file bears its final name, so the callback can open it.
      onLanded(transfer.index);
    }
  };

  for (;;) {
    // Asked before anything starts: false on the first turn reports the requests as stopped with 0
    // tries.
    if (!keepGoing()) {
      // An unfinished index is in just one of ready, running and retries, so joining the three
      // reports it once. The indexes are read before clear destroys the Transfers.
      for (const auto& transfer : running) ready.push_back(transfer->index);
      for (const auto& retry : retries) ready.push_back(retry.second);
      running.clear();  // their partial files go with them
      for (const size_t index : ready) failures.push_back({index, "stopped", tries[index]});
      break;
    }
    const Clock::time_point now = Clock::now();
    std::erase_if(retries, [&](const auto& retry) {
      if (retry.first > now) return false;
      ready.push_back(retry.second);
      return true;
    });
    // start may fail at once and leave running as it was, so the loop goes on until the places are
    // full or ready is empty. Its failures go to retries or failures and not to ready, so the
    // front is still the same index when it is popped.
    while (running.size() < static_cast<size_t>(limits_.connections) && !ready.empty()) {
      start(ready.front());
      ready.pop_front();
    }
    // A pending retry keeps the loop alive even with nothing running.
    if (running.empty() && ready.empty() && retries.empty()) break;

    int stillRunning = 0;
    curl_multi_perform(multi, &stillRunning);
    bool ended = false;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      Transfer* transfer = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
      // The result is passed by value, since finish removes the handle and with it the message.
      // The Transfer is erased afterwards, because finish still works on it.
      finish(*transfer, message->data.result);
      std::erase_if(running, [&](const auto& each) { return each.get() == transfer; });
      ended = true;
    }
    if (ended) continue;  // its place goes to the next request at once

    auto wait = kLongestWait;
    // Rounded up, so that a retry due in 0.4 ms waits 1 ms; rounded down, it would wait 0 and the
    // loop would spin until the retry is due.
    for (const auto& retry : retries)
      wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(retry.first - now));
    // Unlike curl_multi_wait, this sleeps for the timeout even without a socket to watch, as when
    // retries alone are left.
    curl_multi_poll(multi, nullptr, 0,
                    static_cast<int>(std::max(wait, std::chrono::milliseconds{0}).count()),
                    nullptr);
  }
  // Failures are added as they become final, in no order of index. An index occurs at most once,
  // so the sort has no ties to settle.
  std::sort(failures.begin(), failures.end(),
            [](const SegmentFailure& a, const SegmentFailure& b) { return a.index < b.index; });
  return failures;
}

std::optional<std::string> ResolveAddress(const std::string& base, const std::string& reference) {
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  char* scheme = nullptr;
  if (curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return std::nullopt;
  const std::string_view schemeName(scheme);
  // schemeName looks into the memory of scheme, so the comparison has to come before curl_free.
  const bool usable = schemeName == "http" || schemeName == "https";
  curl_free(scheme);
  if (!usable) return std::nullopt;
  char* resolved = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &resolved, 0) != CURLUE_OK) return std::nullopt;
  // The caller of curl_url_get owns the text, so it is copied and then freed with curl_free.
  std::string address(resolved);
  curl_free(resolved);
  return address;
}

}  // namespace net

#include "service/connection_budget.h"

#include <sys/socket.h>

namespace service {

namespace {

using Clock = std::chrono::steady_clock;

struct Spent {
  Clock::time_point firstRecord = Clock::now();
  size_t bytes = 0;
  bool cut = false;
};

void FreeSpent(void*, void* spent, CRYPTO_EX_DATA*, int, long, void*) {
  delete static_cast<Spent*>(spent);
}

int SpentIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, &FreeSpent);
  return index;
}

// Called by OpenSSL for every record header read or written on the connection.
void OnRecord(int written, int, int contentType, const void* header, size_t length, SSL* ssl,
              void* budgetArgument) {
  constexpr size_t kRecordHeaderLength = 5;  // type, version, length (big-endian, 2 bytes)
  if (written != 0 || contentType != SSL3_RT_HEADER || length < kRecordHeaderLength) return;
  const auto& budget = *static_cast<const ConnectionBudget*>(budgetArgument);
  auto* spent = static_cast<Spent*>(SSL_get_ex_data(ssl, SpentIndex()));
  if (spent == nullptr) {
    spent = new Spent;
    SSL_set_ex_data(ssl, SpentIndex(), spent);
  }
  const auto* bytes = static_cast<const unsigned char*>(header);
  spent->bytes += kRecordHeaderLength + (size_t{bytes[3]} << 8 | bytes[4]);
  if (spent->cut) return;
  if (spent->bytes > budget.maxBytes || Clock::now() - spent->firstRecord > budget.maxTime) {
    spent->cut = true;
    // Reading stops now; the close that follows resets the connection, so that a
    // client still sending learns at once instead of waiting on a closed window.
    const int socket = SSL_get_fd(ssl);
    const linger reset{1, 0};
    setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    shutdown(socket, SHUT_RD);
  }
}

}  // namespace

void LimitEveryConnection(SSL_CTX* context, const ConnectionBudget& budget) {
  SSL_CTX_set_msg_callback(context, &OnRecord);
  SSL_CTX_set_msg_callback_arg(context, const_cast<ConnectionBudget*>(&budget));
}

}  // namespace service

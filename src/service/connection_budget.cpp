#include "service/connection_budget.h"

#include <openssl/bio.h>
#include <sys/socket.h>

namespace service {

namespace {

using Clock = std::chrono::steady_clock;

// What one connection has spent, kept with its socket's BIO and freed with it.
struct Spent {
  const ConnectionBudget& budget;
  const SSL* ssl;
  Clock::time_point deadline;  // of the request being read
  bool answered = false;       // since the request began: the next byte begins another
  size_t bytes = 0;
  bool cut = false;
};

int BudgetIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

void Cut(BIO* socketBio, Spent& spent) {
  spent.cut = true;
  // The close that follows resets the connection, so that a client still sending
  // learns at once instead of waiting on a closed window.
  int socket = -1;
  BIO_get_fd(socketBio, &socket);
  const linger reset{1, 0};
  setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
}

// Called by OpenSSL before and after every read and write on the connection's
// socket, and when the socket's BIO is freed.
long OnSocketIo(BIO* socketBio, int operation, const char*, size_t, int, long, int result,
                size_t* processed) {
  auto* spent = reinterpret_cast<Spent*>(BIO_get_callback_arg(socketBio));
  switch (operation) {
    case BIO_CB_FREE:
      delete spent;
      return result;
    case BIO_CB_READ:
      if (!spent->cut && !spent->answered && Clock::now() > spent->deadline) Cut(socketBio, *spent);
      if (!spent->cut) return result;
      // No read, and none to retry: the handshake or request fails now.
      BIO_clear_retry_flags(socketBio);
      return -1;
    case BIO_CB_READ | BIO_CB_RETURN:
      if (result > 0 && *processed > 0) {
        if (spent->answered) {
          spent->answered = false;
          spent->deadline = Clock::now() + spent->budget.requestTime;
        }
        spent->bytes += *processed;
        if (spent->bytes > spent->budget.maxBytes) Cut(socketBio, *spent);
      }
      return result;
    case BIO_CB_WRITE | BIO_CB_RETURN:
      // After the handshake the service writes only answers (and the closing alert).
      if (result > 0 && SSL_is_init_finished(spent->ssl)) spent->answered = true;
      return result;
    default:
      return result;
  }
}

// Called by OpenSSL as the handshake moves on; its start comes before the first read.
void OnHandshake(const SSL* ssl, int where, int) {
  if ((where & SSL_CB_HANDSHAKE_START) == 0) return;
  BIO* socketBio = SSL_get_rbio(ssl);
  if (socketBio == nullptr || BIO_get_callback_ex(socketBio) != nullptr) return;
  const auto& budget = *static_cast<const ConnectionBudget*>(
      SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), BudgetIndex()));
  BIO_set_callback_arg(socketBio, reinterpret_cast<char*>(
                                      new Spent{budget, ssl, Clock::now() + budget.requestTime}));
  BIO_set_callback_ex(socketBio, &OnSocketIo);
}

}  // namespace

void LimitEveryConnection(SSL_CTX* context, const ConnectionBudget& budget) {
  SSL_CTX_set_ex_data(context, BudgetIndex(), const_cast<ConnectionBudget*>(&budget));
  SSL_CTX_set_info_callback(context, &OnHandshake);
}

}  // namespace service

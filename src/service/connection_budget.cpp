#include "service/connection_budget.h"

#include <openssl/bio.h>
#include <sys/socket.h>

#include <algorithm>

namespace service {

ConnectionSpending::ConnectionSpending(const ConnectionBudget& budget)
    : budget_(budget), deadline_(Clock::now() + budget.requestTime) {}

bool ConnectionSpending::MayRead() {
  if (!cut_ && !answered_ && Clock::now() > deadline_) cut_ = true;
  return !cut_;
}

ConnectionSpending::Clock::duration ConnectionSpending::TimeLeft() const {
  if (answered_) return Clock::duration::max();
  return std::max(deadline_ - Clock::now(), Clock::duration::zero());
}

void ConnectionSpending::Received(size_t bytes) {
  if (bytes == 0) return;
  if (answered_) {
    answered_ = false;
    deadline_ = Clock::now() + budget_.requestTime;
  }
  bytes_ += bytes;
  if (bytes_ > budget_.maxBytes) cut_ = true;
}

void ResetOnClose(int socket) {
  const linger reset{1, 0};
  setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
}

namespace {

// What one TLS connection has spent, kept with its socket's BIO and freed with it.
struct Spent {
  ConnectionSpending spending;
  const SSL* ssl;
};

int BudgetIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

void ResetSocketOnClose(BIO* socketBio) {
  int socket = -1;
  BIO_get_fd(socketBio, &socket);
  ResetOnClose(socket);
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
      if (spent->spending.MayRead()) return result;
      ResetSocketOnClose(socketBio);
      // No read, and none to retry: the handshake or request fails now.
      BIO_clear_retry_flags(socketBio);
      return -1;
    case BIO_CB_READ | BIO_CB_RETURN:
      if (result > 0) {
        spent->spending.Received(*processed);
        if (spent->spending.Cut()) ResetSocketOnClose(socketBio);
      }
      return result;
    case BIO_CB_WRITE | BIO_CB_RETURN:
      // After the handshake the service writes only answers (and the closing alert).
      if (result > 0 && SSL_is_init_finished(spent->ssl)) spent->spending.Answered();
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
  BIO_set_callback_arg(socketBio,
                       reinterpret_cast<char*>(new Spent{ConnectionSpending(budget), ssl}));
  BIO_set_callback_ex(socketBio, &OnSocketIo);
}

}  // namespace

void LimitEveryConnection(SSL_CTX* context, const ConnectionBudget& budget) {
  SSL_CTX_set_ex_data(context, BudgetIndex(), const_cast<ConnectionBudget*>(&budget));
  SSL_CTX_set_info_callback(context, &OnHandshake);
}

}  // namespace service

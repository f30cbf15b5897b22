#include "service/budgeted_server.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "service/connection_threads.h"

namespace service {

namespace {

using Clock = ConnectionSpending::Clock;

// Whether socket becomes ready for events within wait.
bool Ready(socket_t socket, short events, Clock::duration wait) {
  pollfd ready{socket, events, 0};
  const auto timeout = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  int result = 0;
  while ((result = poll(&ready, 1, static_cast<int>(timeout))) < 0 && errno == EINTR) {
  }
  return result > 0;
}

// The numeric address and port of one end of socket, as getName (getsockname or
// getpeername) gives it.
void NumericAddress(int (*getName)(int, sockaddr*, socklen_t*), socket_t socket, std::string& ip,
                    int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  std::array<char, NI_MAXHOST> host{};
  std::array<char, NI_MAXSERV> number{};
  if (getName(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host.data(), host.size(),
                  number.data(), number.size(), NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return;
  ip = host.data();
  port = std::atoi(number.data());
}

// A connection's bytes as the library reads and writes them, kept in its spending.
// One stream serves all the connection's requests, so bytes that come early for the
// next request wait in its buffer.
class BudgetedStream : public httplib::Stream {
 public:
  BudgetedStream(socket_t socket, ConnectionSpending& spending, Clock::duration readTimeout,
                 Clock::duration writeTimeout)
      : socket_(socket),
        spending_(spending),
        readTimeout_(readTimeout),
        writeTimeout_(writeTimeout) {}

  // Whether the next request begins within wait.
  bool RequestComing(Clock::duration wait) const {
    return next_ < end_ || Ready(socket_, POLLIN, wait);
  }

  bool is_readable() const override {
    return next_ < end_ || Ready(socket_, POLLIN, std::min(readTimeout_, spending_.TimeLeft()));
  }
  bool is_writable() const override { return Ready(socket_, POLLOUT, writeTimeout_); }

  ssize_t read(char* bytes, size_t size) override {
    if (next_ == end_ && !Fill()) return -1;
    const size_t count = std::min(size, end_ - next_);
    std::memcpy(bytes, buffer_.data() + next_, count);
    next_ += count;
    return static_cast<ssize_t>(count);
  }

  ssize_t write(const char* bytes, size_t size) override {
    if (!is_writable()) return -1;
    const ssize_t sent = send(socket_, bytes, size, MSG_NOSIGNAL);
    if (sent > 0) spending_.Answered();
    return sent;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    NumericAddress(getpeername, socket_, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    NumericAddress(getsockname, socket_, ip, port);
  }
  socket_t socket() const override { return socket_; }

 private:
  // Reads what the socket holds next into the buffer; false when the connection
  // closes, the wait runs out, or the connection is cut, which resets it.
  bool Fill() {
    const bool readable = spending_.MayRead() && is_readable();
    const ssize_t count = readable ? recv(socket_, buffer_.data(), buffer_.size(), 0) : -1;
    if (count > 0) {
      spending_.Received(static_cast<size_t>(count));
      if (spending_.Cut()) ResetOnClose(socket_);
      next_ = 0;
      end_ = static_cast<size_t>(count);
      return true;
    }
    // Asked again, since the wait ends at the request's deadline.
    if (!spending_.MayRead()) ResetOnClose(socket_);
    return false;
  }

  const socket_t socket_;
  ConnectionSpending& spending_;
  const Clock::duration readTimeout_;
  const Clock::duration writeTimeout_;
  std::array<char, 4096> buffer_{};
  size_t next_ = 0;  // the first byte in buffer_ not read yet
  size_t end_ = 0;   // past the last byte in buffer_
};

Clock::duration Duration(time_t seconds, time_t microseconds) {
  return std::chrono::seconds(seconds) + std::chrono::microseconds(microseconds);
}

}  // namespace

BudgetedServer::BudgetedServer(const ConnectionBudget& budget, size_t maxThreads)
    : budget_(budget) {
  new_task_queue = [maxThreads] { return new ConnectionThreads(maxThreads); };
}

bool BudgetedServer::process_and_close_socket(socket_t socket) {
  ConnectionSpending spending(budget_);
  BudgetedStream stream(socket, spending, Duration(read_timeout_sec_, read_timeout_usec_),
                        Duration(write_timeout_sec_, write_timeout_usec_));
  bool served = false;
  for (size_t left = keep_alive_max_count_;
       left > 0 && svr_sock_ != INVALID_SOCKET && !spending.Cut() &&
       stream.RequestComing(std::chrono::seconds(keep_alive_timeout_sec_));
       --left) {
    bool closed = false;
    served = process_request(stream, left == 1, closed, nullptr);
    if (!served || closed) break;
  }
  shutdown(socket, SHUT_RDWR);
  close(socket);
  return served;
}

}  // namespace service

/*
 * Opens, waits on, writes to and closes IPv4 TCP sockets through POSIX calls. ConnectTcp resolves
 * the host, tries its addresses in turn without blocking and hands the connected socket to the
 * caller, who ends it with CloseSocket. LastSocketError reads errno, so it must be asked right
 * after the call that failed.
 */
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/platform.h"

namespace platform {

TcpConnect ConnectTcp(const std::string& host, const std::string& port,
                      const std::function<void(long long)>& waitWritable) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;  // a port number, never a service name
  addrinfo* found = nullptr;
  const int status = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (status != 0) {
    const auto outcome =
        status == EAI_MEMORY ? TcpConnect::Outcome::kOutOfMemory : TcpConnect::Outcome::kHostNotFound;
    return {outcome, -1, host + ": " + ::gai_strerror(status)};
  }
  // Frees the whole list on each way out, a throw from waitWritable included.
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
  std::string reason = "no address";
  for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0) return {TcpConnect::Outcome::kNoConnection, -1, std::strerror(errno)};
    int error = ::connect(socket, address->ai_addr, address->ai_addrlen) == 0 ? 0 : errno;
    // The connection is still under way: once the callback has waited for the socket to become
    // writable, SO_ERROR tells how it ended, 0 for connected.
    if (error == EINPROGRESS) {
      try {
        waitWritable(socket);
      } catch (...) {
        ::close(socket);
        throw;
      }
      socklen_t size = sizeof error;
      ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size);
    }
    if (error == 0) {
      const int on = 1;
      ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      return {TcpConnect::Outcome::kConnected, socket, {}};
    }
    // Overwritten by each failed address, so the caller reads the last one's reason.
    reason = std::strerror(error);
    ::close(socket);
  }
  return {TcpConnect::Outcome::kNoConnection, -1, "connecting to " + host + ": " + reason};
}

SocketReady WaitForSocket(long long socket, bool writable, std::chrono::milliseconds timeout) {
  pollfd watched{static_cast<int>(socket), static_cast<short>(writable ? POLLOUT : POLLIN), 0};
  const int ready = ::poll(&watched, 1, static_cast<int>(timeout.count()));
  if (ready > 0) return SocketReady::kReady;
  // A signal that cuts the wait short counts as a timeout, not as a failure of the socket.
  if (ready == 0 || errno == EINTR) return SocketReady::kTimedOut;
  return SocketReady::kFailed;
}

// Returns the bytes taken, perhaps fewer than size, or -1. MSG_NOSIGNAL turns a connection closed
// by the peer into an error instead of a SIGPIPE, which by default ends the process.
long long SendOnSocket(long long socket, const char* data, size_t size) {
  return ::send(static_cast<int>(socket), data, size, MSG_NOSIGNAL);
}

std::string LastSocketError() { return std::strerror(errno); }

void CloseSocket(long long socket) { ::close(static_cast<int>(socket)); }

}  // namespace platform

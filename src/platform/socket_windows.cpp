/*
 * Opens, waits on, writes to and closes IPv4 TCP sockets through Winsock. ConnectTcp starts
 * Winsock before it resolves the host, then tries the addresses in turn without blocking; the
 * other calls work on the socket it returned and rely on that start. A SOCKET travels as a long
 * long, with -1 in a result that has none. LastSocketError reads the thread's last Winsock error,
 * so it must be asked right after the call that failed.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <memory>
#include <system_error>

#include "platform/platform.h"

namespace platform {

namespace {

// Winsock is started once, on first use, and stays for the life of the process.
bool WinsockStarted() {
  // A static local is initialised once even when threads arrive together. A failed start is
  // remembered too and not tried again.
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

// Winsock's codes are Windows error codes, so the system category has their text; getaddrinfo's
// results here are such codes as well.
std::string SocketErrorText(int error) { return std::system_category().message(error); }

}  // namespace

TcpConnect ConnectTcp(const std::string& host, const std::string& port,
                      const std::function<void(long long)>& waitWritable) {
  if (!WinsockStarted()) return {TcpConnect::Outcome::kNoConnection, -1, "Winsock did not start"};
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;  // a port number, never a service name
  addrinfo* found = nullptr;
  const int status = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (status != 0) {
    const auto outcome = status == EAI_MEMORY ? TcpConnect::Outcome::kOutOfMemory
                                              : TcpConnect::Outcome::kHostNotFound;
    return {outcome, -1, host + ": " + SocketErrorText(status)};
  }
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
  std::string reason = "no address";
  for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
    const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET)
      return {TcpConnect::Outcome::kNoConnection, -1, SocketErrorText(WSAGetLastError())};
    // A new socket blocks, so this has to come before connect; otherwise connect itself would wait
    // and the callback would have no say.
    u_long nonBlocking = 1;
    ::ioctlsocket(socket, static_cast<long>(FIONBIO), &nonBlocking);
    int error = ::connect(socket, address->ai_addr, static_cast<int>(address->ai_addrlen)) == 0
                    ? 0
                    : WSAGetLastError();
    // The connection is under way, not refused: after the wait SO_ERROR replaces this code with
    // the outcome, 0 for connected.
    if (error == WSAEWOULDBLOCK) {
      try {
        waitWritable(static_cast<long long>(socket));
      } catch (...) {
        ::closesocket(socket);
        // The socket has not reached the caller yet, so it is closed here before the exception
        // goes on.
        throw;
      }
      int size = sizeof error;
      ::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
    }
    if (error == 0) {
      // Small writes go out at once instead of being gathered into larger packets.
      const BOOL on = TRUE;
      ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
      return {TcpConnect::Outcome::kConnected, static_cast<long long>(socket), {}};
    }
    reason = SocketErrorText(error);
    ::closesocket(socket);
  }
  return {TcpConnect::Outcome::kNoConnection, -1, "connecting to " + host + ": " + reason};
}

SocketReady WaitForSocket(long long socket, bool writable, std::chrono::milliseconds timeout) {
  WSAPOLLFD watched{static_cast<SOCKET>(socket), static_cast<SHORT>(writable ? POLLOUT : POLLIN),
                    0};
  const int ready = ::WSAPoll(&watched, 1, static_cast<INT>(timeout.count()));
  // An error or a hang-up also counts as ready; the next call on the socket then reports it.
  if (ready > 0) return SocketReady::kReady;
  return ready == 0 ? SocketReady::kTimedOut : SocketReady::kFailed;
}

long long SendOnSocket(long long socket, const char* data, size_t size) {
  return ::send(static_cast<SOCKET>(socket), data, static_cast<int>(size), 0);
}

std::string LastSocketError() { return SocketErrorText(WSAGetLastError()); }

void CloseSocket(long long socket) { ::closesocket(static_cast<SOCKET>(socket)); }

}  // namespace platform

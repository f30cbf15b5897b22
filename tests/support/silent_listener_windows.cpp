/*
 * The Winsock form of the listener that never accepts: clients stay in the backlog, where a poll
 * can see them. Each object starts Winsock for itself and gives that start back when it goes.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>

#include "support/silent_listener.h"

SilentListener::SilentListener() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("no Windows sockets");
  const SOCKET listening = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  socket_ = static_cast<long long>(listening);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof address;
  if (listening == INVALID_SOCKET ||
      bind(listening, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listening, 4) != 0 ||
      getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    // Nothing else undoes a constructor that throws, so the socket and the Winsock start are both
    // given back here, the socket first.
    if (listening != INVALID_SOCKET) closesocket(listening);
    WSACleanup();
    throw std::runtime_error("no loopback listener");
  }
  port_ = ntohs(address.sin_port);
}

SilentListener::~SilentListener() {
  closesocket(static_cast<SOCKET>(socket_));
  WSACleanup();
}

bool SilentListener::HasConnection() const {
  WSAPOLLFD listening{static_cast<SOCKET>(socket_), POLLRDNORM, 0};
  // Returns at once. WSAPoll gives 0 when no client waits and a negative value on failure, and
  // both count as no connection.
  return WSAPoll(&listening, 1, 0) == 1;
}

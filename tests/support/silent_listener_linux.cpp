/*
 * Listens on loopback without ever calling accept: the kernel completes a client's connection and
 * leaves it in the queue, where HasConnection sees it. The socket lives from constructor to
 * destructor.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "support/silent_listener.h"

SilentListener::SilentListener() {
  const int listening = socket(AF_INET, SOCK_STREAM, 0);
  socket_ = listening;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The zeroed address asks for port 0, so bind lets the system pick a free one, and getsockname
  // then writes the chosen port into address.
  if (listening < 0 || bind(listening, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listening, 4) != 0 ||
      getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (listening >= 0) close(listening);
    throw std::runtime_error("no loopback listener");
  }
  port_ = ntohs(address.sin_port);
}

SilentListener::~SilentListener() { close(static_cast<int>(socket_)); }

bool SilentListener::HasConnection() const {
  pollfd listening{static_cast<int>(socket_), POLLIN, 0};
  // The zero timeout makes this a look without waiting, and a queued connection makes a listening
  // socket readable. It is not taken off the queue, so later calls see it too.
  return poll(&listening, 1, 0) == 1;
}

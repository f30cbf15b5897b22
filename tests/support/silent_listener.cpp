/*
 * Opens a loopback TCP socket that listens but never accepts, so that a client gets connected by
 * the system's backlog and then waits in vain for an answer. HasConnection polls the same socket.
 */
#include "support/silent_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

SilentListener::SilentListener() : socket_(socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(socket_, 4) != 0 ||
      getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    // The destructor does not run for an object whose constructor throws, so the socket is closed
    // here.
    if (socket_ >= 0) close(socket_);
    throw std::runtime_error("no loopback listener");
  }
  port_ = ntohs(address.sin_port);
}

SilentListener::~SilentListener() { close(socket_); }

bool SilentListener::HasConnection() const {
  pollfd listening{socket_, POLLIN, 0};
  return poll(&listening, 1, 0) == 1;
}

/*
 * Closes a socket as the plain file descriptor it is here.
 */
#include <unistd.h>

#include "platform/sockets.h"

namespace platform {

void CloseSocket(long long socket) { ::close(static_cast<int>(socket)); }

}  // namespace platform

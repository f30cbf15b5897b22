/*
 * Turns the number back into a SOCKET and closes it through Winsock.
 */
#include <winsock2.h>

#include "platform/sockets.h"

namespace platform {

void CloseSocket(long long socket) { closesocket(static_cast<SOCKET>(socket)); }

}  // namespace platform

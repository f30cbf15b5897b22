// What the HTTPS transport asks of the system's sockets.
#pragma once

namespace platform {

// Closes a socket that the transport opened.
void CloseSocket(long long socket);

}  // namespace platform

/*
 * One thread moves bytes between pairs of sockets and holds each chunk until its due time. Each
 * turn of Run writes what is due, builds the poll set and its timeout from what is still held,
 * sleeps in poll, then reads what came and accepts a new connection. Poll entries and connections
 * are matched by position only, so the list must keep its order between the two. The constructor
 * starts the thread last, and the destructor joins it before closing the descriptors it uses.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <list>
#include <optional>
#include <stdexcept>
#include <vector>

#include "support/delaying_relay.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kReadBytes = 64 * 1024;
// Held per direction before the relay stops reading, as a link's window would.
constexpr size_t kMaxHeldBytes = 4 << 20;

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

// Non-blocking, and small writes go out at once: the relay holds bytes itself.
void Prepare(int socket) {
  fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) | O_NONBLOCK);
  const int on = 1;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

struct Chunk {
  Clock::time_point due;
  std::string bytes;
};

// Bytes read from one socket and held before they are written to the other.
struct Direction {
  Direction(int source, int sink, Clock::time_point start)
      : from(source), to(sink), notBefore(start) {}

  int from;
  int to;
  Clock::time_point notBefore;  // the end of the handshake's round trip
  std::deque<Chunk> held;
  size_t heldBytes = 0;
  bool ended = false;    // from sends no more
  bool blocked = false;  // to took no more of a due chunk
  bool done = false;     // ended, all passed on, and to told so

  // The limit is checked before a read, so the last chunk may take heldBytes past it.
  bool Reading() const { return !ended && heldBytes < kMaxHeldBytes; }
  bool Due(Clock::time_point now) const { return !held.empty() && held.front().due <= now; }

  // Reads what from has; false when the connection is broken.
  bool Read(Clock::time_point now, Clock::duration half) {
    char bytes[kReadBytes];
    const ssize_t got = recv(from, bytes, sizeof bytes, 0);
    // EAGAIN and EINTR only mean that nothing was read this time: the connection stays.
    if (got < 0) return errno == EAGAIN || errno == EINTR;
    if (got == 0) {
      ended = true;
      return true;
    }
    // With a round trip of 100 ms, a client's bytes read 10 ms after the accept are due at 100 +
    // 50 = 150 ms, and bytes read at 120 ms are due at 170 ms. Due times never fall, so the front
    // of held is always the earliest.
    held.push_back({std::max(now, notBefore) + half, std::string(bytes, static_cast<size_t>(got))});
    heldBytes += static_cast<size_t>(got);
    return true;
  }

  // Writes the chunks that are due; false when the connection is broken.
  bool Pass(Clock::time_point now) {
    blocked = false;
    while (Due(now)) {
      std::string& bytes = held.front().bytes;
      // MSG_NOSIGNAL makes a write to a closed socket fail with EPIPE; a SIGPIPE would end the
      // whole test program. A partial write leaves the rest at the front, still due.
      const ssize_t sent = send(to, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent < 0) {
        // Marks a full send buffer, so that Run waits for POLLOUT and not for the due time, which
        // has passed and would wake poll at once.
        blocked = errno == EAGAIN;
        return blocked || errno == EINTR;
      }
      heldBytes -= static_cast<size_t>(sent);
      bytes.erase(0, static_cast<size_t>(sent));
      if (bytes.empty()) held.pop_front();
    }
    // The end is passed on once, and only after the held bytes; the other direction may still
    // carry data.
    if (ended && held.empty() && !done) {
      shutdown(to, SHUT_WR);
      done = true;
    }
    return true;
  }
};

struct Connection {
  // down starts at the clock's epoch, so only the client's bytes wait for the handshake.
  Connection(int client, int target, Clock::time_point handshakeEnd)
      : up{client, target, handshakeEnd}, down{target, client, {}} {}
  // up and down name the same two sockets, so closing up's pair closes each once.
  ~Connection() {
    close(up.from);
    close(up.to);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Direction up;
  Direction down;
};

}  // namespace

DelayingRelay::DelayingRelay(int targetPort, std::chrono::milliseconds roundTrip)
    : targetPort_(targetPort), roundTrip_(roundTrip) {
  listening_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t size = sizeof address;
  // Port 0 lets the system choose, and getsockname reads the choice back. pipe2 comes last, so a
  // failure leaves no pipe to close.
  if (listening_ < 0 || bind(listening_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listening_, 64) != 0 ||
      getsockname(listening_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
      pipe2(wake_, O_CLOEXEC) != 0) {
    if (listening_ >= 0) close(listening_);
    throw std::runtime_error("no loopback relay");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Run(); });
}

DelayingRelay::~DelayingRelay() {
  const char end = 0;
  // The byte makes the first poll entry readable, at which Run returns and its list closes the
  // sockets.
  [[maybe_unused]] const ssize_t written = write(wake_[1], &end, 1);
  thread_.join();
  close(wake_[0]);
  close(wake_[1]);
  close(listening_);
}

void DelayingRelay::Run() {
  const Clock::duration half = roundTrip_ / 2;
  std::list<Connection> connections;
  std::vector<pollfd> watched;
  for (;;) {
    const Clock::time_point now = Clock::now();
    std::erase_if(connections, [&](Connection& c) {
      const bool broken = !c.up.Pass(now) || !c.down.Pass(now);
      return broken || (c.up.done && c.down.done);
    });

    // Each socket is read for one direction and written for the other.
    watched.assign({{wake_[0], POLLIN, 0}, {listening_, POLLIN, 0}});
    std::optional<Clock::time_point> next;
    for (const Connection& c : connections) {
      for (const Direction* d : {&c.up, &c.down}) {
        const auto other = d == &c.up ? &c.down : &c.up;
        const auto events =
            static_cast<short>((d->Reading() ? POLLIN : 0) | (other->blocked ? POLLOUT : 0));
        // A socket at its end would wake poll at once, wanted or not.
        watched.push_back({events ? d->from : -1, events, 0});
        if (!d->held.empty() && !d->blocked) {
          next = std::min(next.value_or(d->held.front().due), d->held.front().due);
        }
      }
    }
    int timeout = -1;
    if (next) {
      // Rounded up, so that 0.4 ms left sleeps 1 ms and does not spin on 0. A due time already
      // past is raised to 0, since a negative timeout would wait without end.
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now);
      timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0));
    }
    if (poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR) return;
    if (watched[0].revents) return;

    const Clock::time_point polled = Clock::now();
    // Entries 0 and 1 are the pipe and the listener; two follow per connection, up first. The
    // index must move on for both even when one read fails, or the next connection would get the
    // wrong entries.
    size_t at = 2;
    std::erase_if(connections, [&](Connection& c) {
      bool whole = true;
      for (Direction* d : {&c.up, &c.down}) {
        const bool readable = watched[at++].revents & (POLLIN | POLLHUP | POLLERR);
        if (readable && !d->ended) whole &= d->Read(polled, half);
      }
      return !whole;
    });
    if (watched[1].revents & POLLIN) {
      const int client = accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      const int target = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const sockaddr_in address = Loopback(targetPort_);
      // The socket still blocks here, so connect's result is known at once. On failure the client
      // is closed and the relay goes on.
      if (target < 0 ||
          connect(target, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(client);
        if (target >= 0) close(target);
        continue;
      }
      Prepare(client);
      Prepare(target);
      connections.emplace_back(client, target, polled + roundTrip_);
    }
  }
}

/*
 * Finds one of this process's own connected sockets by walking the descriptors listed in
 * /proc/self/fd and matching the local and remote ports, then resets that socket in place. The
 * caller finds the descriptor first and passes it to ResetConnection, and the descriptor stays the
 * caller's to close.
 */
#include "standin/connection_reset.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <memory>

namespace orvane::standin {
namespace {

// Gives the port in host byte order for either IP family; any other family gives -1, which matches
// no port a caller asks for.
int Port(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  }
  return -1;
}

}  // namespace

int FindConnectionSocket(int localPort, int remotePort) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir("/proc/self/fd"), closedir);
  if (!dir) return -1;
  while (const dirent* entry = readdir(dir.get())) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    // Skips ".", ".." and any entry whose name is not wholly a decimal number.
    if (end == entry->d_name || *end != '\0') continue;
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    sockaddr_storage self{};
    socklen_t selfLength = sizeof self;
    // Descriptors that are not connected sockets fail one of these two calls and are passed over.
    if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
        getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&self), &selfLength) != 0) {
      continue;
    }
    if (Port(peer) == remotePort && Port(self) == localPort) return static_cast<int>(fd);
  }
  return -1;
}

bool ResetConnection(int socket) {
  if (socket < 0) return false;
  // Connecting a TCP socket to AF_UNSPEC disconnects it, which sends a
  // reset for an established connection.
  sockaddr unspecified{};
  unspecified.sa_family = AF_UNSPEC;
  return connect(socket, &unspecified, sizeof unspecified) == 0;
}

}  // namespace orvane::standin

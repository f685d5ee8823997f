// Breaking a connection the way a failing network does: the peer's next
// read ends in ECONNRESET.
#pragma once

namespace orvane::standin {

// The connected socket of this process whose local and remote ports are
// these (loopback connections are told apart by their ports); -1 if none.
int FindConnectionSocket(int localPort, int remotePort);

// Sends a TCP reset and leaves the socket unconnected but open: whoever owns
// the descriptor still closes it, so it is never closed twice.
bool ResetConnection(int socket);

}  // namespace orvane::standin

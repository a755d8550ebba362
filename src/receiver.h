#ifndef KORVELIN_RECEIVER_H
#define KORVELIN_RECEIVER_H

#include <netinet/in.h>

#include <chrono>

class PACKET_PARSER;

// UDP port the pingers send to.
constexpr unsigned short kPingerPort = 4000;

// How long a datagram may wait in the receive loop (from when the loop took it
// from the socket) and still be applied: the Warning timeout, the operator's
// own limit of how old news may be, and at least a second.
std::chrono::steady_clock::duration DatagramAgeLimit(long warningTimeout);

// Creates the UDP socket into *sock, fills *addr with the wildcard address
// and kPingerPort and binds the socket to it. 0 on success; -1 after printing
// "Create socket error: %s" or "Bind error: %s\n" with the system's reason to
// standard error (on a bind failure the socket stays open; the caller ends
// the process).
int PrepareNet(int* sock, sockaddr_in* addr);

// The receive loop: while `nonstop` is non-zero, takes the datagrams queued on
// the socket (at most 64 at a time, each cut to 2048 bytes) and hands each, in
// arrival order, to parser.Parse with pingersMutex held for that datagram alone
// (its sender's address goes into *addr first). Between two datagrams a thread
// waiting for the mutex is let in first. While another thread holds the mutex
// (a page write, a slow alarm script), the loop goes on emptying the socket
// into a backlog of its own and applies it, oldest first, once it gets the
// mutex: late, but in order. A datagram is dropped only when it has waited
// longer than DatagramAgeLimit(PINGER::GetWarningTimeout()), when its sender
// has more than 32 waiting (that sender's oldest goes), or when the backlog has
// reached 8 MiB (the loop then leaves datagrams in the socket). After a long
// turn (slow scripts) the loop empties the socket into the backlog before
// applying more, so that the socket's own queue, which drops blindly, does not
// overflow. The loop sleeps while it has nothing to do: it waits for the
// socket, or for the socket and the mutex together. A receive error other than
// an interruption or an empty socket pauses the loop for a few tens of
// milliseconds. Results and receive errors are not reported. Returns 0 once
// `nonstop` is found 0, which is only checked between datagrams and after each
// wait.
int RecvData(int* sock, sockaddr_in* addr, const PACKET_PARSER& parser);

// RecvData with another age limit (of more than a few milliseconds).
int RecvData(int* sock, sockaddr_in* addr, const PACKET_PARSER& parser,
             std::chrono::steady_clock::duration maxAge);

#endif

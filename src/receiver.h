#ifndef KORVELIN_RECEIVER_H
#define KORVELIN_RECEIVER_H

#include <netinet/in.h>

class PACKET_PARSER;

// UDP port the pingers send to.
constexpr unsigned short kPingerPort = 4000;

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
// waiting for the mutex is let in first. While another thread holds the mutex,
// the loop goes on emptying the socket into a backlog of its own (up to 8 MiB)
// and applies it, oldest first, once it gets the mutex; it waits for the socket
// only when nothing is left to apply. Results and receive errors are ignored.
// Returns 0 once `nonstop` is found 0, which is only checked between datagrams.
int RecvData(int* sock, sockaddr_in* addr, const PACKET_PARSER& parser);

#endif

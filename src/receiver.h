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

// The receive loop: while `nonstop` is non-zero, receives one datagram of at
// most 2048 bytes into a buffer on this thread's stack (the sender's address
// into *addr) and hands it to parser.Parse with pingersMutex held. Results
// and receive errors are ignored. Returns 0 once `nonstop` is found 0, which
// is only checked between datagrams.
int RecvData(int* sock, sockaddr_in* addr, const PACKET_PARSER& parser);

#endif

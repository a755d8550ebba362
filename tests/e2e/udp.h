// UDP datagrams from chosen loopback addresses.
#ifndef KORVELIN_TESTS_E2E_UDP_H_
#define KORVELIN_TESTS_E2E_UDP_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

// A UDP/IPv4 socket. Methods return false on failure and set *error when it
// is not null. Move-only; closes its descriptor.
class UdpSocket {
 public:
  UdpSocket();
  ~UdpSocket();
  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // Binds to ip:port; port 0 picks a free one. No SO_REUSEADDR: binding a
  // port that is in use fails (EADDRINUSE).
  bool Bind(const std::string& ip, uint16_t port, std::string* error = nullptr);
  // Sends one datagram; an unbound socket sends from an automatic address.
  bool SendTo(const std::string& ip, uint16_t port, const void* data, size_t size,
              std::string* error = nullptr);
  bool SendTo(const std::string& ip, uint16_t port, const std::string& bytes,
              std::string* error = nullptr) {
    return SendTo(ip, port, bytes.data(), bytes.size(), error);
  }
  // Waits up to timeout for one datagram; false when none came. from_ip and
  // from_port may be null.
  bool Receive(std::string* bytes, std::string* from_ip, uint16_t* from_port,
               std::chrono::milliseconds timeout);

  // Bound port (after Bind), or 0.
  uint16_t local_port() const;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Sends one datagram to 127.0.0.1:port from source_ip (e.g. "127.0.0.3"),
// the way a pinger at that address would.
bool SendDatagram(const std::string& source_ip, uint16_t port, const void* data, size_t size,
                  std::string* error = nullptr);
bool SendDatagram(const std::string& source_ip, uint16_t port, const std::string& bytes,
                  std::string* error = nullptr);

// The inode number (as text) of a socket of this network namespace bound to
// UDP port (IPv4 first, then IPv6, any address), read from /proc/net/udp{,6};
// "" when there is none.
std::string UdpPortInode(uint16_t port);

// True when UdpPortInode finds a socket: lets a test wait until a daemon is
// listening.
bool IsUdpPortBound(uint16_t port);

// Every TCP and UDP socket of this network namespace (/proc/net/{tcp,udp}{,6}), sorted,
// one text each: the protocol, the local address and port, and for TCP its state, e.g.
// "udp 127.0.0.1:161", "tcp 0.0.0.0:199 LISTEN", "tcp6 [00000000...]:80 state 01"
// (IPv6 addresses as the kernel prints them).
std::vector<std::string> InetSockets();

}  // namespace e2e

#endif  // KORVELIN_TESTS_E2E_UDP_H_

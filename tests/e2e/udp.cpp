/*
 * Wraps an IPv4 UDP descriptor for sending and receiving test datagrams, and reads the kernel's
 * /proc/net socket tables to see which ports are bound. UdpSocket owns its descriptor; a move
 * hands it over and leaves the source at -1, so only one object closes it. SendDatagram binds a
 * fresh socket to a chosen loopback source address so the receiver sees that sender. ReadProcNet
 * parses one table into ProcNetSocket records, which UdpPortInode filters by port and InetSockets
 * turns into sorted text.
 */
#include "e2e/udp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "e2e/temp_dir.h"

namespace e2e {

namespace {

// Reads errno, so it must run right after the failing call, before anything else can change errno.
// It always returns false, so callers can return its result directly.
bool Fail(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + std::strerror(errno);
  return false;
}

bool MakeAddress(const std::string& ip, uint16_t port, sockaddr_in* addr, std::string* error) {
  std::memset(addr, 0, sizeof *addr);
  addr->sin_family = AF_INET;
  addr->sin_port = htons(port);
  // inet_pton returns 1 only for a valid dotted quad; 0 (bad text, e.g. "localhost") and -1 are
  // both rejected.
  if (inet_pton(AF_INET, ip.c_str(), &addr->sin_addr) != 1) {
    if (error) *error = "not an IPv4 address: '" + ip + "'";
    return false;
  }
  return true;
}

// One socket of a /proc/net/{tcp,udp}{,6} table.
struct ProcNetSocket {
  std::string address;  // local address in hex
  unsigned long port;
  std::string state;  // in hex
  std::string inode;
};

// The sockets of one such table.
std::vector<ProcNetSocket> ReadProcNet(const std::string& path) {
  std::vector<ProcNetSocket> sockets;
  std::istringstream in(ReadFile(path));
  std::string line;
  // The first line holds the column titles, not a socket.
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    // "sl: local_address:PORT rem_address st tx:rx tr:when retrnsmt uid timeout inode ..."
    // with the port in hex.
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
          timeout >> inode)) {
      // A line with fewer than ten fields is skipped rather than parsed half-way.
      continue;
    }
    // The port is the hex after the last colon, e.g. "0100007F:00A1" gives address "0100007F" and
    // port 161.
    std::string::size_type colon = local.rfind(':');
    if (colon == std::string::npos) continue;
    sockets.push_back({local.substr(0, colon), std::strtoul(local.c_str() + colon + 1, nullptr, 16),
                       state, inode});
  }
  return sockets;
}

// The inode of the first socket bound to `port` in a /proc/net/udp{,6} table, or "".
std::string InodeOfPort(const std::string& path, uint16_t port) {
  for (const ProcNetSocket& socket : ReadProcNet(path))
    if (socket.port == port) return socket.inode;
  return std::string();
}

}  // namespace

// SOCK_CLOEXEC keeps exec'd children from inheriting the socket. If socket() fails, fd_ is -1, and
// each method then reports a "socket" error.
UdpSocket::UdpSocket() { fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); }

UdpSocket::~UdpSocket() {
  if (fd_ >= 0) close(fd_);
}

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  // Without this guard, self-assignment would close the descriptor and then keep it.
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool UdpSocket::Bind(const std::string& ip, uint16_t port, std::string* error) {
  sockaddr_in addr;
  // The address is checked before the descriptor, so a malformed IP is reported as such even when
  // socket() failed.
  if (!MakeAddress(ip, port, &addr, error)) return false;
  if (fd_ < 0) return Fail(error, "socket");
  if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    return Fail(error, "bind " + ip + ":" + std::to_string(port));
  }
  return true;
}

bool UdpSocket::SendTo(const std::string& ip, uint16_t port, const void* data, size_t size,
                       std::string* error) {
  sockaddr_in addr;
  if (!MakeAddress(ip, port, &addr, error)) return false;
  if (fd_ < 0) return Fail(error, "socket");
  ssize_t sent = sendto(fd_, data, size, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  if (sent < 0) return Fail(error, "sendto " + ip + ":" + std::to_string(port));
  // A partial count is treated as failure, with its own message, since errno is not set for it.
  if (static_cast<size_t>(sent) != size) {
    if (error) *error = "short send";
    return false;
  }
  return true;
}

bool UdpSocket::Receive(std::string* bytes, std::string* from_ip, uint16_t* from_port,
                        std::chrono::milliseconds timeout) {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  int ready;
  // Retried on EINTR, so a signal such as SIGCHLD from an ending child does not end the wait
  // early.
  do {
    ready = poll(&p, 1, static_cast<int>(timeout.count()));
  } while (ready < 0 && errno == EINTR);
  // 0 means the timeout passed and negative means an error; both report no datagram.
  if (ready <= 0) return false;
  // 65536 bytes exceeds the largest UDP payload, so a received datagram is never cut.
  char buffer[65536];
  sockaddr_in from{};
  socklen_t from_len = sizeof from;
  ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                       &from_len);
  if (n < 0) return false;
  if (bytes) bytes->assign(buffer, static_cast<size_t>(n));
  if (from_ip) {
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    *from_ip = text;
  }
  if (from_port) *from_port = ntohs(from.sin_port);
  return true;
}

uint16_t UdpSocket::local_port() const {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  // An unbound socket that has not sent reports port 0, the same as a failure.
  if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
  return ntohs(addr.sin_port);
}

bool SendDatagram(const std::string& source_ip, uint16_t port, const void* data, size_t size,
                  std::string* error) {
  UdpSocket socket;
  // Port 0 lets the kernel pick the source port; the destination is always 127.0.0.1.
  return socket.Bind(source_ip, 0, error) && socket.SendTo("127.0.0.1", port, data, size, error);
}

bool SendDatagram(const std::string& source_ip, uint16_t port, const std::string& bytes,
                  std::string* error) {
  return SendDatagram(source_ip, port, bytes.data(), bytes.size(), error);
}

std::string UdpPortInode(uint16_t port) {
  std::string inode = InodeOfPort("/proc/net/udp", port);
  // The IPv4 table is read first; the IPv6 table is read only when IPv4 has no socket on the port.
  return inode.empty() ? InodeOfPort("/proc/net/udp6", port) : inode;
}

bool IsUdpPortBound(uint16_t port) { return !UdpPortInode(port).empty(); }

std::vector<std::string> InetSockets() {
  std::vector<std::string> texts;
  for (const char* protocol : {"tcp", "tcp6", "udp", "udp6"}) {
    const bool tcp = protocol[0] == 't';
    for (const ProcNetSocket& socket : ReadProcNet(std::string("/proc/net/") + protocol)) {
      std::string address = "[" + socket.address + "]";
      // Only IPv4 entries have 8 hex digits; the 32-digit IPv6 ones stay in brackets as the kernel
      // prints them.
      if (socket.address.size() == 8) {
        // The 32 bits as they lie in memory, printed as a host-order number.
        in_addr a{};
        // The kernel prints the in-memory bytes as a host-order number, so parsing it back on the
        // same host restores those bytes: on little-endian, "0100007F" gives bytes 7F 00 00 01,
        // which is 127.0.0.1.
        a.s_addr = static_cast<in_addr_t>(std::strtoul(socket.address.c_str(), nullptr, 16));
        char dotted[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &a, dotted, sizeof dotted);
        address = dotted;
      }
      std::string text = std::string(protocol) + " " + address + ":" + std::to_string(socket.port);
      // In these tables TCP state "0A" is LISTEN; other states are shown as raw hex.
      if (tcp) text += socket.state == "0A" ? " LISTEN" : " state " + socket.state;
      texts.push_back(text);
    }
  }
  // Sorted so the list does not depend on table order and compares stably between runs.
  std::sort(texts.begin(), texts.end());
  return texts;
}

}  // namespace e2e

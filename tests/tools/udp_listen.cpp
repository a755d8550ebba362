// udp_listen <ip> <port> <count>
//
// Binds a UDP socket to ip:port, then prints one line per datagram received,
// "<source ip>:<source port> <length> <bytes in hex>", flushed at once, and
// exits with 0 after <count> datagrams. A socket that cannot be bound ends it
// with status 2 and "bind: <reason>" on standard error; bad arguments with 1.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: udp_listen <ip> <port> <count>\n");
    return 1;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[2])));
  if (inet_pton(AF_INET, argv[1], &addr.sin_addr) != 1) {
    std::fprintf(stderr, "bad address '%s'\n", argv[1]);
    return 1;
  }
  long count = std::atol(argv[3]);
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    std::fprintf(stderr, "bind: %s\n", std::strerror(errno));
    return 2;
  }
  static unsigned char buffer[65536];
  for (long i = 0; i < count; ++i) {
    sockaddr_in from{};
    socklen_t from_len = sizeof from;
    ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                         &from_len);
    if (n < 0) {
      if (errno == EINTR) {
        --i;
        continue;
      }
      std::fprintf(stderr, "recvfrom: %s\n", std::strerror(errno));
      return 3;
    }
    char ip[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
    std::printf("%s:%u %zd ", ip, ntohs(from.sin_port), n);
    for (ssize_t k = 0; k < n; ++k) std::printf("%02x", buffer[k]);
    std::printf("\n");
    std::fflush(stdout);
  }
  close(fd);
  return 0;
}

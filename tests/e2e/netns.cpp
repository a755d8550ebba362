#include "e2e/netns.h"

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace e2e {

namespace {

// Identity of the namespace the process started in; st_ino 0 until it is left.
struct stat original_namespace {};

void SetError(std::string* error, const std::string& what, int err) {
  if (error) *error = what + ": " + std::strerror(err);
}

}  // namespace

bool EnterPrivateNetworkNamespace(std::string* error) {
  struct stat before {};
  if (stat("/proc/self/ns/net", &before) != 0) {
    SetError(error, "stat /proc/self/ns/net", errno);
    return false;
  }
  if (unshare(CLONE_NEWNET) != 0) {
    SetError(error, "unshare(CLONE_NEWNET) (end-to-end tests must run as root)", errno);
    return false;
  }
  // An ioctl rather than "ip link set lo up": no dependency on a tool and no
  // child process before the tests start.
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    SetError(error, "socket", errno);
    return false;
  }
  ifreq req{};
  std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
  bool ok = ioctl(fd, SIOCGIFFLAGS, &req) == 0;
  if (ok) {
    req.ifr_flags |= IFF_UP;
    ok = ioctl(fd, SIOCSIFFLAGS, &req) == 0;
  }
  int err = errno;
  close(fd);
  if (!ok) {
    SetError(error, "bringing lo up", err);
    return false;
  }
  original_namespace = before;
  return true;
}

bool InPrivateNetworkNamespace() {
  struct stat now {};
  if (original_namespace.st_ino == 0 || stat("/proc/thread-self/ns/net", &now) != 0) return false;
  return now.st_ino != original_namespace.st_ino || now.st_dev != original_namespace.st_dev;
}

std::string LoopbackAddress(int n) { return "127.0.0." + std::to_string(n); }

}  // namespace e2e

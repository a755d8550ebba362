// Private network namespace for an end-to-end test process.
#ifndef KORVELIN_TESTS_E2E_NETNS_H_
#define KORVELIN_TESTS_E2E_NETNS_H_

#include <string>

namespace e2e {

// Moves the calling process into a new, empty network namespace and brings its
// loopback interface up, so that 127.0.0.1 and every other 127.0.0.N address is
// usable and fixed ports (UDP 4000, 161) are free. Must be called before the
// process starts any thread: other threads would stay in the old namespace.
// Needs CAP_SYS_ADMIN (tests run as root). Returns false and sets *error
// (when not null) on failure.
bool EnterPrivateNetworkNamespace(std::string* error);

// True when EnterPrivateNetworkNamespace succeeded in this process and the
// calling thread is still in a namespace other than the one it left.
bool InPrivateNetworkNamespace();

// "127.0.0.<n>": a loopback source address a test can bind to, so that each
// simulated peer is seen with an address of its own.
std::string LoopbackAddress(int n);

}  // namespace e2e

#endif  // KORVELIN_TESTS_E2E_NETNS_H_

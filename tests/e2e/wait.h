// Polling with a deadline, in place of fixed sleeps.
#ifndef KORVELIN_TESTS_E2E_WAIT_H_
#define KORVELIN_TESTS_E2E_WAIT_H_

#include <chrono>
#include <functional>

namespace e2e {

// Generous on purpose: polls return as soon as the condition holds, and the
// sanitizer builds run the programs several times slower.
constexpr std::chrono::milliseconds kDefaultTimeout{20000};

// Polls condition every `interval` (the first time at once) until it returns
// true (-> true) or the timeout has passed (-> false, after one last check).
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = kDefaultTimeout,
               std::chrono::milliseconds interval = std::chrono::milliseconds(5));

}  // namespace e2e

#endif  // KORVELIN_TESTS_E2E_WAIT_H_

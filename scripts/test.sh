#!/bin/sh
# Builds korvelin and runs every test: the whole suite in a normal build, the unit
# tests again under AddressSanitizer/UBSan, and the end-to-end tests and the unit
# tests that run threads under ThreadSanitizer; then each libFuzzer target on its
# seed corpus and for a few seconds more. Any failing test, sanitizer report or
# fuzzer finding fails the run.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh test

jobs=$(nproc 2>/dev/null || echo 2)

build() { # dir, extra cmake args...
    dir=$1; shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELIN_WERROR=ON "$@" >/dev/null
    cmake --build "$dir" -j "$jobs" -- --no-print-directory >"$dir/build-output.log" 2>&1 ||
        { cat "$dir/build-output.log"; echo "build of $dir failed" >&2; exit 1; }
}

runtests() { # dir, ctest args...
    dir=$1; shift
    (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300 "$@")
}

echo "== normal build: all tests"
build build
runtests build

echo "== AddressSanitizer/UBSan build: unit tests"
build build-asan -DKORVELIN_SANITIZE=address -DKORVELIN_BUILD_BENCHMARKS=OFF
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    runtests build-asan -L unit

echo "== ThreadSanitizer build: end-to-end and threaded tests"
build build-tsan -DKORVELIN_SANITIZE=thread -DKORVELIN_BUILD_BENCHMARKS=OFF
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    runtests build-tsan -L 'e2e|threads'

echo "== libFuzzer targets: seed corpus and 10 s of fuzzing each"
./scripts/fuzz.sh 10

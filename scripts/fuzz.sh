#!/bin/sh
# Builds the libFuzzer targets (clang, AddressSanitizer/UBSan; fuzz/) in build-fuzz
# and runs each on its corpus.
#
#   scripts/fuzz.sh [SECONDS | -runs=N] [TARGET...]
#
# SECONDS (default 60) is the fuzzing time of each target, -runs=N its number of
# executions instead; without TARGETs every target runs, one after the other.
# FUZZ_JOBS=N (default 1) runs N processes per target (SECONDS or N per process;
# their logs go to build-fuzz/logs/), FUZZ_OPTIONS adds libFuzzer options.
# fuzz/corpus/<target>/ is only read; the inputs found go to build-fuzz/corpus/<target>/
# and the reproducer of a crash, leak or hang to build-fuzz/artifacts/<target>/.
# The exit status is non-zero when any target found one.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

limit=-max_total_time=60
case "${1:-}" in
    -runs=*) limit=$1; shift ;;
    ''|*[!0-9]*) ;;
    *) limit=-max_total_time=$1; shift ;;
esac
jobs=${FUZZ_JOBS:-1}

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVELIN_FUZZ=ON \
    -DKORVELIN_BUILD_TESTS=OFF -DKORVELIN_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target korvelin_fuzzers -j "$(nproc 2>/dev/null || echo 2)" \
    -- --no-print-directory >"$build/build-output.log" 2>&1 ||
    { cat "$build/build-output.log"; echo "build of $build failed" >&2; exit 1; }

targets="$*"
[ -n "$targets" ] || targets=$(cd fuzz/corpus && ls)

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
root=$PWD
failed=""
for t in $targets; do
    exe=$root/$build/fuzz/$t
    [ -x "$exe" ] || { echo "fuzz: no target $t" >&2; exit 2; }
    mkdir -p "$build/corpus/$t" "$build/artifacts/$t" "$build/logs/$t"
    rm -f "$build/logs/$t"/*.log
    dict=""
    [ -f "fuzz/$t.dict" ] && dict="-dict=$root/fuzz/$t.dict"
    echo "== fuzz $t ($limit, $jobs process(es))"
    # shellcheck disable=SC2086
    if ! (cd "$build/logs/$t" && "$exe" $limit -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
            -artifact_prefix="$root/$build/artifacts/$t/" $dict \
            $( [ "$jobs" -gt 1 ] && echo "-jobs=$jobs -workers=$jobs" ) ${FUZZ_OPTIONS:-} \
            "$root/$build/corpus/$t" "$root/fuzz/corpus/$t" 2>"$root/$build/logs/$t/main.log"); then
        tail -n 60 "$build/logs/$t/main.log"
        [ "$jobs" -gt 1 ] && tail -n 60 "$build/logs/$t"/fuzz-*.log
        echo "fuzz: $t FAILED; reproducers in $build/artifacts/$t/" >&2
        failed="$failed $t"
    else
        awk '/stat::number_of_executed_units/ { n += $2 } END { print "executions:", n + 0 }' \
            "$build/logs/$t"/*.log
    fi
done
[ -z "$failed" ] || { echo "fuzz: findings in:$failed" >&2; exit 1; }

#!/bin/sh
# Builds korvelin and runs the foreground daemon on the shipped example
# configuration (examples/korvelin.conf). Beside it, korvelin_sender plays the
# example's pinger at 127.0.0.1: a datagram every 2 seconds with changing
# inputs, so the example alarm script prints "Alive", input events ("Bit0",
# "Bit1") and a "Timer" every 10th datagram. Ctrl-C ends both.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
cd examples

../build/tools/korvelin_sender --quiet --source 127.0.0.1 --count 0 --interval 2000 \
    --inputs 0x00,0x01,0x03,0x02 &
sender=$!
trap 'kill "$sender" 2>/dev/null || true' EXIT

# The embedded SNMP agent's own configuration (see README for a walk of its objects).
export SNMPCONFPATH="$PWD/snmp"
echo "korvelin_fg on examples/korvelin.conf; the pinger 127.0.0.1 is played by korvelin_sender (Ctrl-C ends)"
../build/src/korvelin_fg ./korvelin.conf

#!/bin/sh
# Builds korvelin and runs the foreground daemon on the shipped example configuration.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
if [ ! -x build/src/korvelin_fg ]; then
    echo "korvelin: the libraries are built; the daemon itself is not built yet."
    exit 0
fi
cd examples
exec ../build/src/korvelin_fg ./korvelin.conf

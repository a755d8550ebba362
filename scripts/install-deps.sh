#!/bin/sh
# Installs the Debian packages that building, running and testing korvelin need.
# Quiet and idempotent: only missing packages are fetched. With the argument
# "test" it also installs the test-only tools (headless Chromium for the status
# page test), which running the example does not need.
set -eu

packages="g++ make cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev
libsnmp-dev snmp iproute2 util-linux procps clang libclang-rt-14-dev"
if [ "${1:-}" = "test" ]; then
    packages="$packages chromium"
fi

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing packages:$missing (run as root to install them)" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends $missing >/dev/null

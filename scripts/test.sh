#!/usr/bin/env bash
# Configure, build and run every test in the given build folder (default: build). JOBS sets the
# number of parallel build and test jobs (default: nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
dir=${1:-build}
extra=()
if [ -n "${LUMO_SANITIZE:-}" ]; then
  extra+=(-DLUMO_SANITIZE="$LUMO_SANITIZE" -DLUMO_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
cmake -S . -B "$dir" -G Ninja "${extra[@]}"
cmake --build "$dir" -j "$jobs"
# Loopback tests must not go through a proxy.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
ctest --test-dir "$dir" --output-on-failure -j "$jobs"

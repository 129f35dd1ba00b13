#!/usr/bin/env bash
# Builds the examples without the tests and the benchmarks (LUMO_TESTS=OFF, LUMO_BENCH=OFF) in
# the given folder (default: build-notests) and runs each against its stand-in server: every one
# must exit 0. Then get_item with the example session file as it ships, whose session check must
# fail and name the keys left to fill in. JOBS sets the build's parallel jobs (default: nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-notests}
jobs=${JOBS:-$(nproc)}
# Only the examples and the libraries they link; no optimisation and no debug information, since
# the other builds check those and this one only has to show that the examples stand alone.
cmake -S . -B "$dir" -G Ninja -DLUMO_TESTS=OFF -DLUMO_BENCH=OFF -DCMAKE_BUILD_TYPE=None
cmake --build "$dir" -j "$jobs" --target get_item find_items bulk_road bulk_envelope
# Loopback must not go through a proxy.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

run() {  # <name> [args...]: the example's output is shown when it fails
  local name=$1; shift
  if ! "$dir/examples/$name" "$@" > "$out/$name.log" 2>&1; then
    cat "$out/$name.log"
    echo "examples: $name failed" >&2
    exit 1
  fi
  echo "examples: $name: $(tail -n 1 "$out/$name.log")"
}
run get_item
run find_items
run bulk_road
run bulk_envelope "$out"

if "$dir/examples/get_item" examples/session.ini.example > "$out/unfilled.log" 2>&1 ||
   ! grep -q "requires these settings, which its session leaves empty: DevID, AppID, CertID$" "$out/unfilled.log"; then
  cat "$out/unfilled.log"
  echo "examples: get_item with the session file as it ships must name its empty keys" >&2
  exit 1
fi
echo "examples: get_item with the unfilled session file names DevID, AppID, CertID"

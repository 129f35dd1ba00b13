#!/usr/bin/env bash
# Configures and builds everything in build/, then runs the example calls. JOBS sets the
# number of parallel jobs (default: nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
cmake -S . -B build -G Ninja
cmake --build build -j "$jobs"
if [ -x build/examples/get_item ]; then
  unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
  build/examples/get_item "$@"
fi
if [ -x build/examples/find_items ]; then
  # The same session file and section; the third argument is get_item's item.
  build/examples/find_items "${@:1:2}"
fi
if [ -x build/examples/bulk_road ]; then
  build/examples/bulk_road   # the bulk road against its stand-in of BulkData and FileTransfer
fi
if [ -x build/examples/bulk_envelope ]; then
  build/examples/bulk_envelope build   # an upload file: build/AddFixedPriceItem.zip
fi

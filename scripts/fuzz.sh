#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and runs each for a bounded
# time (seconds, default 60) from its committed seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
dir=build-fuzz
cmake -S . -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DLUMO_FUZZ=ON -DLUMO_SANITIZE=address -DLUMO_TESTS=OFF -DLUMO_BENCH=OFF
cmake --build "$dir" -j "$(nproc)" --target zip_fuzz xml_reader_fuzz json_fuzz download_fuzz
export ASAN_OPTIONS=detect_leaks=1
run() {  # <target> <seed folder> [extra flags]
  local target=$1 seeds=$2; shift 2
  local corpus="$dir/corpus-$target"
  mkdir -p "$corpus"
  local log="$dir/$target.log"
  echo "fuzzing $target for ${seconds}s (log: $log)"
  if ! "$dir/fuzz/$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 "$@" "$corpus" "$seeds" >"$log" 2>&1; then
    tail -n 60 "$log"
    return 1
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
}
run zip_fuzz fuzz/seeds/zip -dict=fuzz/zip.dict
run xml_reader_fuzz fuzz/seeds/xml -dict=fuzz/xml.dict
run json_fuzz fuzz/seeds/json -dict=fuzz/json.dict
run download_fuzz fuzz/seeds/download -dict=fuzz/zip.dict

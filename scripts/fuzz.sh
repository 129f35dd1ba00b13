#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# and runs each for a bounded time (seconds, default 60) from its committed seeds; the service
# reply target also from the real replies in the fixtures folder when it is there. The first
# sanitizer report stops a target's run; every target runs, and the script fails after them
# when any found a fault. JOBS sets the build's parallel jobs (default: nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
dir=build-fuzz
jobs=${JOBS:-$(nproc)}
fixtures=${LUMO_FIXTURES_DIR:-../shared/fixtures}
targets=(zip_fuzz xml_reader_fuzz json_fuzz download_fuzz service_reply_fuzz http_reply_fuzz)
cmake -S . -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DLUMO_FUZZ=ON -DLUMO_SANITIZE=address,undefined -DLUMO_TESTS=OFF -DLUMO_BENCH=OFF
cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# The HTTP target talks to its own server on 127.0.0.1.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
failed=()
run() {  # <target> <seed folder> [extra flags]
  local target=$1 seeds=$2; shift 2
  local corpus="$dir/corpus-$target"
  mkdir -p "$corpus"
  local log="$dir/$target.log"
  echo "fuzzing $target for ${seconds}s (log: $log)"
  if ! "$dir/fuzz/$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$dir/$target-" "$@" "$corpus" "$seeds" >"$log" 2>&1; then
    tail -n 60 "$log"
    failed+=("$target")
    return 0
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
}
run zip_fuzz fuzz/seeds/zip -dict=fuzz/zip.dict
run xml_reader_fuzz fuzz/seeds/xml -dict=fuzz/xml.dict
run json_fuzz fuzz/seeds/json -dict=fuzz/json.dict
run download_fuzz fuzz/seeds/download -dict=fuzz/zip.dict
if [ -d "$fixtures/replies" ]; then
  echo "service_reply_fuzz: $(python3 fuzz/reply_seeds.py "$fixtures" "$dir/corpus-service_reply_fuzz") seeds from $fixtures"
else
  echo "service_reply_fuzz: no fixtures at $fixtures, seeded from fuzz/seeds/service_reply only"
fi
run service_reply_fuzz fuzz/seeds/service_reply -dict=fuzz/reply.dict
run http_reply_fuzz fuzz/seeds/http_reply -dict=fuzz/http.dict
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi

#!/usr/bin/env bash
# Builds threaded tests under ThreadSanitizer and runs them: by default the call engine's
# (started calls, aborts, shared settings, the many-calls stress test), the transports', and
# the components' and schema objects' (links and trees freed on two threads at once).
# Usage: [JOBS=n] scripts/tsan.sh [build-dir] [test-target...]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
dir=${1:-build-tsan}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(lumo_engine_tests lumo_http_tests lumo_urlmon_tests lumo_platform_tests
  lumo_model_tests)
cmake -S . -B "$dir" -G Ninja -DLUMO_SANITIZE=thread -DLUMO_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
for t in "${targets[@]}"; do
  exe=$(find "$dir/tests" -type f -name "$t" -perm -u+x | head -n 1)
  [ -n "$exe" ] || { echo "no test executable $t in $dir" >&2; exit 1; }
  "$exe" --gtest_brief=1
done

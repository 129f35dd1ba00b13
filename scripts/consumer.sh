#!/usr/bin/env bash
# Installs the build in the given folder (default: build) into a temporary prefix, builds the
# small consumer in consumer/ outside the tree against that prefix alone, once through the
# CMake package and once through pkg-config, and runs its one call on loopback each time.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" > "$work/install.log"
# No installed text file (headers, package files) may lead back into the source or build tree.
if grep -rlFI "$PWD" "$prefix"; then
  echo "consumer: the installed files above refer to $PWD" >&2
  exit 1
fi
cp -r consumer "$work/src"
# Loopback must not go through a proxy.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY

cmake -S "$work/src" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" > "$work/configure.log"
cmake --build "$work/cmake" > "$work/build.log" || { cat "$work/build.log"; exit 1; }
"$work/cmake/lumokit_consumer"

PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name lumokit-core.pc)")
export PKG_CONFIG_PATH
c++ -std=c++20 -Wall -Wextra -Werror "$work/src/consumer.cpp" -o "$work/pkgconfig_consumer" \
  $(pkg-config --cflags --libs lumokit-api1 lumokit-api2) \
  -Wl,-rpath,"$(pkg-config --variable=libdir lumokit-core)"
"$work/pkgconfig_consumer"
echo "consumer: built and run from the installed prefix alone"

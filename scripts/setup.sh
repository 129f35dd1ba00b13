#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (idempotent, non-interactive).
set -euo pipefail
packages=(cmake ninja-build g++ clang python3 pkg-config zip unzip openssl
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libcurl4-openssl-dev libxml2-dev libssl-dev libsodium-dev libclang-rt-14-dev
  rapidjson-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

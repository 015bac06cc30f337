#!/usr/bin/env bash
# Installs what the build needs when it is missing, then builds the engine, devtool and the tests.
#   ./build.sh                     release build in build/
#   ./build.sh BUILD_DIR SANITIZERS
#                                  e.g. ./build.sh build-asan address,undefined
set -euo pipefail
cd "$(dirname "$0")"

build_dir=${1:-build}
sanitize=${2:-}

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
[ -e /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd=sudo
  $sudo_cmd apt-get update -qq
  $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi

build_type=Release
[ -z "$sanitize" ] || build_type=RelWithDebInfo
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="$build_type" -DVELKOR_SANITIZE="$sanitize" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"

#!/usr/bin/env bash
# Builds the engine and runs every test.
#   ./test.sh                      release build in build/
#   ./test.sh BUILD_DIR SANITIZERS [CTEST_ARGS...]
#                                  e.g. ./test.sh build-asan address,undefined
set -euo pipefail
cd "$(dirname "$0")"

build_dir=${1:-build}
sanitize=${2:-}
shift $(( $# > 2 ? 2 : $# ))

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
[ -e /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd=sudo
  $sudo_cmd apt-get update -qq
  $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" make
fi

build_type=Release
[ -z "$sanitize" ] || build_type=RelWithDebInfo
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="$build_type" -DVELKOR_SANITIZE="$sanitize" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" "$@"

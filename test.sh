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

./build.sh "$build_dir" "$sanitize"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" "$@"

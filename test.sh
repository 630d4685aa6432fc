#!/usr/bin/env bash
# Builds the sanitizer test build in build-test/ and runs every test.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$top/scripts/setup.sh"
jobs="$(nproc)"
cmake -S "$top" -B "$top/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQF_SANITIZE=ON \
      -DQF_TESTS=ON
cmake --build "$top/build-test" -j"$jobs"
# intercept_tls_get_addr=0: the leak checker of gcc 12 misreads the dynamic
# TLS of a plug-in loaded by path under glibc 2.36 and dies at exit.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$top/build-test"
ctest --output-on-failure -j"$jobs" --timeout 600

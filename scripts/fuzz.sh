#!/usr/bin/env bash
# Fuzzes one entry for a while and keeps what it learnt:
#
#   scripts/fuzz.sh FORMAT SECONDS    e.g. scripts/fuzz.sh doc 600
#
# builds build-fuzz/ with clang, the address and undefined-behaviour
# sanitizers and libFuzzer's coverage counters in every library (QF_FUZZ),
# runs the libFuzzer program FORMAT_fuzz for SECONDS over its
# committed corpus, then merges into that corpus the inputs of the run that
# add coverage (libFuzzer's -merge=1 keeps the smallest input per feature).
# Review and commit what it added. A crash stops the script; its input is
# in build-fuzz/fuzz/artifacts/FORMAT/.
#
#   scripts/fuzz.sh --merge FORMAT DIR...
#
# merges into the corpus the inputs of the folders that add coverage (new
# seeds, such as fixtures made for a new feature), the same way.
#
#   scripts/fuzz.sh --coverage FORMAT
#
# measures what the committed corpus reaches: builds FORMAT_fuzz_replay in
# build-cov/ with clang's source-based coverage, replays the corpus and
# prints llvm-cov's report for the entry's folder.
#
# FORMAT is the entry's name without "_fuzz" (doc, olecomp, olecrypt, ...).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

usage() {
  echo "usage: $0 FORMAT SECONDS | $0 --merge FORMAT DIR... | $0 --coverage FORMAT" >&2
  exit 2
}

mode=run
seconds=0
extra=()
case "${1:-}" in
  --coverage)
    mode=coverage
    [ $# -eq 2 ] || usage
    ;;
  --merge)
    mode=merge
    [ $# -ge 3 ] || usage
    ;;
  *)
    [ $# -eq 2 ] || usage
    case "$2" in '' | *[!0-9]*) usage ;; esac
    seconds="$2"
    ;;
esac
if [ $mode != run ]; then
  shift
  extra=("${@:2}")
  for d in "${extra[@]}"; do
    [ -d "$d" ] || { echo "$0: $d is no folder" >&2; exit 2; }
  done
fi
format="$1"
jobs="$(nproc)"

"$top/scripts/setup.sh" clang libclang-rt-dev llvm

# ccache, when there is one, keeps rebuilds of the instrumented tree short.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ $mode = coverage ]; then
  build="$top/build-cov"
  flags="-fprofile-instr-generate -fcoverage-mapping"
  cmake -S "$top" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQF_SANITIZE=OFF -DQF_TESTS=ON \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate \
        -DCMAKE_SHARED_LINKER_FLAGS=-fprofile-instr-generate >/dev/null
else
  build="$top/build-fuzz"
  cmake -S "$top" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQF_SANITIZE=ON -DQF_TESTS=OFF -DQF_FUZZ=ON \
        "${launcher[@]}" >/dev/null
fi

manifest="$build/fuzz/${format}_fuzz.env"
if [ ! -f "$manifest" ]; then
  echo "$0: no fuzz entry \"$format\"; there are:" \
       $(cd "$build/fuzz" && ls -- *_fuzz.env 2>/dev/null | sed 's/_fuzz\.env$//') >&2
  exit 2
fi
corpus='' sources='' max_len=''
# shellcheck source=/dev/null
. "$manifest"

# Everything the run makes (the entry's files, libFuzzer's merge control
# file, the coverage profiles) stays in one folder, removed at the end.
work="$(mktemp -d "${TMPDIR:-/tmp}/qf-fuzz-$format.XXXXXX")"
trap 'rm -rf "$work"' EXIT

if [ $mode = coverage ]; then
  cmake --build "$build" -j"$jobs" --target "${format}_fuzz_replay"
  # One profile per module (%m): the replay and the libraries it loads.
  LLVM_PROFILE_FILE="$work/%m.profraw" TMPDIR="$work" \
    "$build/bin/${format}_fuzz_replay" "$corpus"
  llvm-profdata merge -sparse "$work"/*.profraw -o "$work/corpus.profdata"
  objects=()
  for lib in "$build"/lib/*.so; do objects+=(-object "$lib"); done
  llvm-cov report "$build/bin/${format}_fuzz_replay" "${objects[@]}" \
           -instr-profile="$work/corpus.profdata" -ignore-filename-regex='/fuzz/' "$sources"
  exit 0
fi

# The whole build: documents hand embedded objects on to the other plug-ins.
cmake --build "$build" -j"$jobs"
fuzzer="$build/bin/${format}_fuzz"
artifacts="$build/fuzz/artifacts/$format"
mkdir -p "$work/new" "$artifacts"
export TMPDIR="$work"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
before=$(find "$corpus" -type f | wc -l)
if [ $mode = merge ]; then
  "$fuzzer" -merge=1 -use_counters=0 -max_len="$max_len" -timeout=30 -rss_limit_mb=2048 \
            -artifact_prefix="$artifacts/" "$corpus" "${extra[@]}"
  echo "$0: $(($(find "$corpus" -type f | wc -l) - before)) new inputs in $corpus"
  exit 0
fi
if ! "$fuzzer" -max_total_time="$seconds" -max_len="$max_len" -timeout=30 -rss_limit_mb=2048 \
      -artifact_prefix="$artifacts/" -print_final_stats=1 "$work/new" "$corpus"; then
  echo "$0: ${format}_fuzz failed; the input is in $artifacts/" >&2
  exit 1
fi
"$fuzzer" -merge=1 -use_counters=0 -max_len="$max_len" -timeout=30 -rss_limit_mb=2048 \
          -artifact_prefix="$artifacts/" "$corpus" "$work/new"
after=$(find "$corpus" -type f | wc -l)
echo "$0: $((after - before)) new inputs in $corpus"

#!/usr/bin/env bash
# Fuzzes every entry for a while, a few at a time, and keeps what they learnt:
#
#   scripts/fuzz_all.sh SECONDS [JOBS [LOGDIR]]   e.g. scripts/fuzz_all.sh 300 4
#
# builds build-fuzz/ as scripts/fuzz.sh does (clang, sanitizers, every
# library instrumented), then runs each entry of build-fuzz/fuzz/*.env for
# SECONDS, JOBS entries at once (2 by default: the machine is shared), and
# merges the inputs that add coverage into the entry's corpus, as
# scripts/fuzz.sh FORMAT SECONDS does for one. Each entry's output goes to
# LOGDIR/FORMAT.log (build-fuzz/fuzz/logs by default); LOGDIR/summary.tsv
# has one line per entry: executions, edges reached, instrumented edges
# (libFuzzer's counters of the modules loaded at start-up), and the finding
# (crash, leak, timeout, oom, or none), whose input is in
# build-fuzz/fuzz/artifacts/FORMAT/. Review and commit what the merges added.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

case "${1:-}" in '' | *[!0-9]*) echo "usage: $0 SECONDS [JOBS [LOGDIR]]" >&2; exit 2 ;; esac
seconds="$1"
jobs="${2:-2}"
build="$top/build-fuzz"
logs="${3:-$build/fuzz/logs}"

"$top/scripts/setup.sh" clang libclang-rt-dev llvm
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$top" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQF_SANITIZE=ON -DQF_TESTS=OFF -DQF_FUZZ=ON \
      "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$jobs"
mkdir -p "$logs"

# One entry: the run, then the merge; prints its summary line.
one() {
  local format="$1" corpus='' sources='' max_len=''
  # shellcheck source=/dev/null
  . "$build/fuzz/${format}_fuzz.env"
  local fuzzer="$build/bin/${format}_fuzz" artifacts="$build/fuzz/artifacts/$format"
  local log="$logs/$format.log" work
  work="$(mktemp -d "${TMPDIR:-/tmp}/qf-fuzz-$format.XXXXXX")"
  mkdir -p "$work/new" "$artifacts"
  local status=0
  TMPDIR="$work" "$fuzzer" -max_total_time="$seconds" -max_len="$max_len" -timeout=30 \
      -rss_limit_mb=2048 -artifact_prefix="$artifacts/" -print_final_stats=1 \
      "$work/new" "$corpus" >"$log" 2>&1 || status=$?
  local before after
  before=$(find "$corpus" -type f | wc -l)
  TMPDIR="$work" "$fuzzer" -merge=1 -use_counters=0 -max_len="$max_len" -timeout=30 \
      -rss_limit_mb=2048 -artifact_prefix="$artifacts/merge-" "$corpus" "$work/new" \
      >"$logs/$format.merge.log" 2>&1 || true
  after=$(find "$corpus" -type f | wc -l)
  rm -rf "$work"
  local execs edges total finding=none
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  edges=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  total=$(sed -n 's/^INFO: Loaded [0-9]* modules *(\([0-9]*\) inline 8-bit counters).*/\1/p' "$log" | head -1)
  if [ "$status" != 0 ]; then
    if grep -q 'ERROR: LeakSanitizer' "$log"; then finding=leak
    elif grep -q 'ERROR: libFuzzer: timeout' "$log"; then finding=timeout
    elif grep -q 'out-of-memory' "$log"; then finding=oom
    else finding=crash
    fi
  fi
  printf '%s\t%s\t%s\t%s\t%s\t+%s\n' "$format" "${execs:-?}" "${edges:-?}" "${total:-?}" \
         "$finding" "$((after - before))"
}
export -f one
export build logs seconds
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

printf 'entry\texecutions\tedges\ttotal\tfinding\tmerged\n' >"$logs/summary.tsv"
(cd "$build/fuzz" && ls -- *_fuzz.env | sed 's/_fuzz\.env$//') |
  xargs -P "$jobs" -I{} bash -c 'one "$@"' _ {} | tee -a "$logs/summary.tsv"

#!/usr/bin/env bash
# Measures two builds of quillframe on the same documents, to tell what a
# change costs or saves: the median wall-clock time of interleaved runs
# (compare_run) and, with --instructions, the instructions each executes
# (callgrind), with the ratio of the new build's figure to the old one's.
# Both builds must give the same output for the figures to compare one
# piece of work; the script says where they differ.
#
#   bench/hosts_compare.sh [--runs N] [--instructions] OLD_HOST NEW_HOST FILE...
#
#   OLD_HOST, NEW_HOST  quillframe binaries (e.g. the previous main's
#                       build/bin/quillframe and this tree's)
#   --runs N            runs of every command (default 11; the median is shown)
#   --instructions      also count instructions under valgrind (slow: about
#                       fifty times the run's time)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

runs=11
instructions=0
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --instructions) instructions=1; shift ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "hosts_compare.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
if [ $# -lt 3 ]; then
  echo "usage: hosts_compare.sh [--runs N] [--instructions] OLD_HOST NEW_HOST FILE..." >&2
  exit 2
fi
old="$1" new="$2"
shift 2
for h in "$old" "$new"; do
  [ -x "$h" ] || { echo "hosts_compare.sh: $h is not an executable" >&2; exit 2; }
done
if [ "$instructions" = 1 ] && ! command -v valgrind >/dev/null 2>&1; then
  echo "hosts_compare.sh: --instructions needs valgrind (apt-get install valgrind)" >&2
  exit 2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
runner="$work/compare_run"
cc -O2 -o "$runner" "$top/bench/compare_run.c"

# The outputs first: a figure of two builds that read a document apart
# compares different work.
for f in "$@"; do
  "$old" "$f" >"$work/old.out" 2>/dev/null || true
  "$new" "$f" >"$work/new.out" 2>/dev/null || true
  cmp -s "$work/old.out" "$work/new.out" || echo "hosts_compare.sh: the outputs differ: $f" >&2
done

list="$work/list"
for f in "$@"; do
  printf '%s\t%s\n' "$old" "$f" "$new" "$f" >>"$list"
done
echo "Measuring $(($# * 2)) commands, $runs runs each, interleaved..." >&2
mapfile -t results < <("$runner" "$runs" "$list")

count() { # host file: the instructions callgrind counts for one run
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" "$2" 2>&1 >/dev/null |
    awk '/refs:/ { gsub(",", "", $NF); print $NF }'
}

if [ "$instructions" = 1 ]; then
  printf '%-32s %10s %10s %9s %14s %14s %9s\n' file "old ms" "new ms" "new/old" "old instr" \
    "new instr" "new/old"
else
  printf '%-32s %10s %10s %9s\n' file "old ms" "new ms" "new/old"
fi
i=0
for f in "$@"; do
  read -r to _ <<<"${results[$i]}"
  read -r tn _ <<<"${results[$((i + 1))]}"
  i=$((i + 2))
  name="$(basename "$f")"
  if [ "$instructions" = 1 ]; then
    io="$(count "$old" "$f")"
    in="$(count "$new" "$f")"
    awk -v n="$name" -v to="$to" -v tn="$tn" -v io="$io" -v in_="$in" 'BEGIN {
      printf "%-32s %10.1f %10.1f %9.3f %14.0f %14.0f %9.3f\n", n, to * 1000, tn * 1000, tn / to,
             io, in_, in_ / io }'
  else
    awk -v n="$name" -v to="$to" -v tn="$tn" 'BEGIN {
      printf "%-32s %10.1f %10.1f %9.3f\n", n, to * 1000, tn * 1000, tn / to }'
  fi
done

#!/usr/bin/env bash
# The large Word document beside docx2txt and beside the same text as an
# OpenDocument text: whole-process medians of time and peak memory, all
# runs interleaved in one go, with the ratios the docx road is held to.
#
#   bench/docx_large.sh [--runs N] [--chars N]
#
#   --runs N    runs of every command (default 9; the median is shown)
#   --chars N   characters of text of the generated files (default that of
#               bench/make_bench_docx.py, over 8 MB of document XML)
#
# It builds build/ (the release build of quillframe.sh) when needed,
# installs docx2txt with apt-get, and writes the two files once into
# build/bench-corpus/ with bench/make_bench_docx.py. Printed: each
# command's median time and peak, then the docx time over docx2txt's, over
# the .odt road's per byte of text, and the docx peak over the size of the
# document part.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"

runs=9
chars=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --chars) chars="$2"; shift 2 ;;
    -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "docx_large.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

"$top/scripts/setup.sh" docx2txt
if [ ! -f "$top/build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release -DQF_TESTS=OFF >&2
fi
cmake --build "$top/build" -j"$(nproc)" --target quillframe vyr_txif vyr_dtct vyr_txdocx2016 vyr_txodt >&2
mkdir -p "$top/build/bench" "$top/build/bench-corpus"
runner="$top/build/bench/compare_run"
if [ ! -x "$runner" ] || [ "$top/bench/compare_run.c" -nt "$runner" ]; then
  cc -O2 -o "$runner" "$top/bench/compare_run.c"
fi
host="$top/build/bin/quillframe"

corpus="$top/build/bench-corpus"
docx="$corpus/docx-structured${chars:+-$chars}.docx"
odt="$corpus/docx-structured${chars:+-$chars}.odt"
if [ ! -f "$docx" ] || [ ! -f "$odt" ] || [ "$top/bench/make_bench_docx.py" -nt "$docx" ]; then
  python3 "$top/bench/make_bench_docx.py" "$docx" "$odt" ${chars:+--chars "$chars"} >&2
fi

# The text each road writes, and the size of the docx document part.
docx_text=$("$host" "$docx" | wc -c)
odt_text=$("$host" "$odt" | wc -c)
part=$(python3 -c 'import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).getinfo("word/document.xml").file_size)' "$docx")

list="$(mktemp)"
trap 'rm -f "$list"' EXIT
printf '%s\t%s\n' "$host" "$docx" >>"$list"
printf 'docx2txt\t%s\t-\n' "$docx" >>"$list"
printf '%s\t%s\n' "$host" "$odt" >>"$list"
echo "Measuring 3 commands, $runs runs each, interleaved..." >&2
mapfile -t results < <("$runner" "$runs" "$list")
read -r qt qp qs <<<"${results[0]}"
read -r dt dp ds <<<"${results[1]}"
read -r ot op os <<<"${results[2]}"

awk -v qt="$qt" -v qp="$qp" -v qs="$qs" -v dt="$dt" -v dp="$dp" -v ds="$ds" -v ot="$ot" \
    -v op="$op" -v os="$os" -v dx="$docx_text" -v ox="$odt_text" -v part="$part" \
    -v dsize="$(stat -c %s "$docx")" -v osize="$(stat -c %s "$odt")" 'BEGIN {
  printf "%-28s %9s %10s %10s %s\n", "command", "file MB", "time ms", "peak MB", "exit"
  printf "%-28s %9.2f %10.2f %10.1f %s\n", "quillframe .docx", dsize / 1048576, qt * 1000, qp / 1024, qs
  printf "%-28s %9.2f %10.2f %10.1f %s\n", "docx2txt .docx", dsize / 1048576, dt * 1000, dp / 1024, ds
  printf "%-28s %9.2f %10.2f %10.1f %s\n", "quillframe .odt", osize / 1048576, ot * 1000, op / 1024, os
  printf "\ndocument part %.2f MB, text %.2f MB (.odt road: %.2f MB)\n", part / 1048576,
         dx / 1048576, ox / 1048576
  printf ".docx time / docx2txt time:               %.2f (target <= 0.5)\n", qt / dt
  printf ".docx time / .odt time, per byte of text: %.2f (target <= 1.5)\n", (qt / dx) / (ot / ox)
  printf ".docx peak / document part size:          %.2f (target < 2)\n", qp * 1024 / part
}'

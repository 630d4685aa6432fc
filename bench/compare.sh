#!/usr/bin/env bash
# Measures each filter side by side with the tools users would otherwise
# run on the same files: the median whole-process time and peak memory of
# quillframe and of each peer, all runs interleaved in one go, with the
# ratios.
#
#   bench/compare.sh [--runs N] [--corpus DIR] [FORMAT...]
#
#   --runs N       runs of every command (default 11; the median is shown)
#   --corpus DIR   take the corpus files from DIR (default: build/bench-corpus,
#                  made there from the committed sources when missing)
#   FORMAT...      only these formats (default: every format with a filter)
#
# It builds build/ (the release build of quillframe.sh) when needed and
# installs the peer tools of the measured rows with apt-get. The corpus is
# made by LibreOffice (soffice) from committed sources; without soffice a
# row's fallback file is taken (a generated file, or a committed fixture).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"

# ---- the rows ------------------------------------------------------------
# One row per format, corpus file and peer: the format, the filter library
# that must be built (build/lib/libvyr_tx<lib>.so; rows without it are
# skipped), the corpus file, the Debian package of the peer and the peer's
# command, FILE standing for the document. A new filter adds its rows here
# and its files to CORPUS below.
ROWS=(
  "doc|doc|doc-large.doc|catdoc|catdoc -d utf-8 FILE"
  "doc|doc|doc-large.doc|antiword|antiword -m UTF-8.txt FILE"
  "doc|doc|doc-small.doc|catdoc|catdoc -d utf-8 FILE"
  "doc|doc|doc-small.doc|antiword|antiword -m UTF-8.txt FILE"
  "ppt|ppt|ppt-large.ppt|catdoc|catppt -d utf-8 FILE"
  "ppt|ppt|ppt-small.ppt|catdoc|catppt -d utf-8 FILE"
  "xls|xls|xls-large.xls|catdoc|xls2csv -d utf-8 FILE"
  "xls|xls|xls-small.xls|catdoc|xls2csv -d utf-8 FILE"
  "text|text|text-large.txt|coreutils|cat FILE"
  "html|html|html-large.html|html2text|html2text -utf8 -nobs FILE"
  "wk4|wk4|wk4-large.wk4|gnumeric|ssconvert --export-type=Gnumeric_stf:stf_csv FILE fd://1"
  "wpd|wpd|wpd-large.wpd|libwpd-tools|wpd2text FILE"
  "wks|wks|wks-small.wks|libwps-tools|wks2text FILE"
  "wdb|wdb|wdb-small.wdb|libwps-tools|wks2text FILE"
  "wps|wps|wps-small.wps|libwps-tools|wps2text FILE"
  "kswps|kswps|kswps-large.wps|coreutils|cat FILE"
  "jbw|jbw|jbw-large.jtw|coreutils|cat FILE"
  "wrt|wrt|wrt-large.wrt|coreutils|cat FILE"
  "oas|oas|oas-large.oas|coreutils|cat FILE"
  "awj|awj|awj-large.awj|coreutils|cat FILE"
  "dxf|dxf2k|dxf-large.dxf|coreutils|cat FILE"
  "docx|docx2016|docx-large.docx|docx2txt|docx2txt FILE -"
  "odt|odt|odt-large.odt|odt2txt|odt2txt FILE"
  "xdw|xdw7|xdw-large.xdw|coreutils|cat FILE"
  "xlsx|xlsx|xlsx-large.xlsx|xlsx2csv|xlsx2csv FILE"
  "xlsx|xlsx|xlsx-large.xlsx|gnumeric|ssconvert --export-type=Gnumeric_stf:stf_csv FILE fd://1"
  "pdf|pdf|pdf-large.pdf|poppler-utils|pdftotext -enc UTF-8 FILE -"
  "pdf|pdf|pdf-large.pdf|mupdf-tools|mutool draw -q -F txt FILE"
  "pdf|pdf|pdf-xlarge.pdf|poppler-utils|pdftotext -enc UTF-8 FILE -"
  "pdf|pdf|pdf-xlarge.pdf|mupdf-tools|mutool draw -q -F txt FILE"
)

# ---- the corpus ------------------------------------------------------------
# How each corpus file is made: its source (a committed file, or a command
# that writes the source to SRC), the LibreOffice filter that converts the
# source into the file, and the file taken when soffice is missing (SRC for
# the generated source itself). A filter of "-" takes the source as it is:
# the generated file (the presentation and workbook scripts run LibreOffice
# themselves), or a committed fixture.
CORPUS=(
  "doc-large.doc|python3 filters/doc/tests/fixtures/make_bench_doc.py SRC|doc:MS Word 97|SRC"
  "doc-small.doc|bench/corpus/one-page.fodt|doc:MS Word 97|filters/doc/tests/fixtures/basic.doc"
  "ppt-large.ppt|python3 filters/ppt/tests/fixtures/make_bench_ppt.py SRC|-|SRC"
  "ppt-small.ppt|filters/ppt/tests/fixtures/deck.ppt|-|filters/ppt/tests/fixtures/deck.ppt"
  "xls-large.xls|python3 filters/xls/tests/fixtures/make_bench_xls.py SRC|-|SRC"
  "xls-small.xls|filters/xls/tests/fixtures/cells.xls|-|filters/xls/tests/fixtures/cells.xls"
  "text-large.txt|python3 filters/text/tests/fixtures/make_bench_text.py SRC|-|SRC"
  "html-large.html|python3 filters/html/tests/fixtures/make_bench_page.py SRC|-|SRC"
  "wk4-large.wk4|python3 filters/lotus/tests/fixtures/wk4.py --bench SRC|-|SRC"
  "wpd-large.wpd|python3 filters/wpd/tests/fixtures/make_bench_wpd.py SRC|-|SRC"
  "wks-small.wks|filters/works/tests/fixtures/sheet.wks|-|filters/works/tests/fixtures/sheet.wks"
  "wdb-small.wdb|filters/works/tests/fixtures/db.wdb|-|filters/works/tests/fixtures/db.wdb"
  "wps-small.wps|filters/works/tests/fixtures/doc.wps|-|filters/works/tests/fixtures/doc.wps"
  "kswps-large.wps|python3 filters/kswps/tests/fixtures/make_fixtures.py --bench 20000 SRC|-|SRC"
  "jbw-large.jtw|python3 filters/jpwp/tests/fixtures/make_fixtures.py --bench jbw SRC|-|SRC"
  "wrt-large.wrt|python3 filters/jpwp/tests/fixtures/make_fixtures.py --bench wrt SRC|-|SRC"
  "oas-large.oas|python3 filters/jpwp/tests/fixtures/make_fixtures.py --bench oas SRC|-|SRC"
  "awj-large.awj|python3 filters/awj/tests/fixtures/make_fixtures.py --bench 20000 SRC|-|SRC"
  "dxf-large.dxf|python3 filters/dxf/tests/fixtures/make_fixtures.py --bench 20000 SRC|-|SRC"
  "docx-large.docx|python3 bench/make_bench_office.py SRC|-|SRC"
  "odt-large.odt|python3 bench/make_bench_office.py SRC|-|SRC"
  "xdw-large.xdw|python3 filters/xdw/tests/fixtures/make_fixtures.py --bench SRC|-|SRC"
  "xlsx-large.xlsx|python3 bench/make_bench_sheet.py SRC|-|SRC"
  "pdf-large.pdf|sh bench/make_pdf_large.sh SRC|-|SRC"
  "pdf-xlarge.pdf|sh bench/make_pdf_large.sh SRC 16777216|-|SRC"
)

runs=11
corpus="$top/build/bench-corpus"
formats=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --corpus) corpus="$2"; shift 2 ;;
    -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "compare.sh: unknown option $1" >&2; exit 2 ;;
    *) formats+=("$1"); shift ;;
  esac
done

# ---- build ---------------------------------------------------------------------------
"$top/scripts/setup.sh"
if [ ! -f "$top/build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release -DQF_TESTS=OFF >&2
fi
cmake --build "$top/build" -j"$(nproc)" >&2
mkdir -p "$top/build/bench"
runner="$top/build/bench/compare_run"
if [ ! -x "$runner" ] || [ "$top/bench/compare_run.c" -nt "$runner" ]; then
  cc -O2 -o "$runner" "$top/bench/compare_run.c"
fi
host="$top/build/bin/quillframe"

# ---- the rows to measure -------------------------------------------------------
wanted() {
  [ ${#formats[@]} -eq 0 ] && return 0
  local f
  for f in "${formats[@]}"; do [ "$f" = "$1" ] && return 0; done
  return 1
}

active=()
peers=()
for row in "${ROWS[@]}"; do
  IFS='|' read -r format lib file package command <<<"$row"
  wanted "$format" || continue
  if [ ! -f "$top/build/lib/libvyr_tx$lib.so" ]; then
    echo "skipped: $format ($file, $package): libvyr_tx$lib.so is not built" >&2
    continue
  fi
  active+=("$row")
  case " ${peers[*]-} " in *" $package "*) ;; *) peers+=("$package") ;; esac
done
if [ ${#active[@]} -eq 0 ]; then
  echo "compare.sh: nothing to measure" >&2
  exit 1
fi

# ---- peers ---------------------------------------------------------------------------
"$top/scripts/setup.sh" "${peers[@]}"

# ---- corpus -------------------------------------------------------------------------
mkdir -p "$corpus"
make_file() { # name: makes $corpus/name from its CORPUS entry
  local name="$1" entry source filter fallback work src
  for entry in "${CORPUS[@]}"; do
    IFS='|' read -r ename source filter fallback <<<"$entry"
    [ "$ename" = "$name" ] && break
    ename=""
  done
  if [ -z "$ename" ]; then
    echo "compare.sh: no recipe for $name" >&2
    return 1
  fi
  work="$(mktemp -d)"
  src="$work/${name%.*}.src.${name##*.}"
  if [[ "$source" == *SRC* ]]; then
    ${source//SRC/$src} >&2
  else
    src="$top/$source"
  fi
  if [ "$filter" = "-" ]; then
    cp "$src" "$corpus/$name"
  elif command -v soffice >/dev/null 2>&1; then
    soffice "-env:UserInstallation=file://$work/profile" --headless --convert-to "$filter" \
      --outdir "$work/out" "$src" >&2
    local made
    made="$(ls "$work/out"/* 2>/dev/null | head -n 1)"
    if [ -z "$made" ]; then
      echo "compare.sh: LibreOffice did not convert $src" >&2
      rm -rf "$work"
      return 1
    fi
    mv "$made" "$corpus/$name"
  else
    local taken="${fallback//SRC/$src}"
    [[ "$taken" == /* ]] || taken="$top/$taken"
    echo "compare.sh: soffice is not installed; $name is $taken (not made by LibreOffice)" >&2
    cp "$taken" "$corpus/$name"
  fi
  rm -rf "$work"
}
for row in "${active[@]}"; do
  IFS='|' read -r format lib file package command <<<"$row"
  [ -f "$corpus/$file" ] || make_file "$file"
done

# ---- measure ------------------------------------------------------------------------
# Every file once with quillframe, then each row's peer; one list, so that
# all runs are interleaved.
list="$(mktemp)"
labels=()
files=()
add() { # label file words...
  labels+=("$1")
  files+=("$2")
  shift 2
  local IFS=$'\t'
  echo "$*" >>"$list"
}
seen=" "
for row in "${active[@]}"; do
  IFS='|' read -r format lib file package command <<<"$row"
  case "$seen" in *" $file "*) ;; *)
    add "quillframe" "$file" "$host" "$corpus/$file"
    seen="$seen$file "
  esac
  read -r -a words <<<"${command//FILE/$corpus/$file}"
  add "${words[0]}" "$file" "${words[@]}"
done
echo "Measuring ${#labels[@]} commands, $runs runs each, interleaved..." >&2
mapfile -t results < <("$runner" "$runs" "$list")
rm -f "$list"

# ---- report -----------------------------------------------------------------------------
# The ratios are quillframe's figure over the peer's: below 1 quillframe is
# faster or smaller. Beside quillframe's peak: its ratio to the file size.
declare -A qtime qpeak
for i in "${!labels[@]}"; do
  read -r t p s <<<"${results[$i]}"
  if [ "${labels[$i]}" = quillframe ]; then
    qtime[${files[$i]}]="$t"
    qpeak[${files[$i]}]="$p"
  fi
done
printf '%-16s %9s  %-12s %10s %10s %9s %9s\n' file size tool "time ms" "peak MB" "time q/t" \
  "peak q/t"
for i in "${!labels[@]}"; do
  file="${files[$i]}"
  read -r t p s <<<"${results[$i]}"
  awk -v n="$file" -v z="$(stat -c %s "$corpus/$file")" -v l="${labels[$i]}" -v t="$t" \
      -v p="$p" -v s="$s" -v qt="${qtime[$file]}" -v qp="${qpeak[$file]}" 'BEGIN {
    fail = s != 0 ? "  (exit status " s ")" : ""
    if (l == "quillframe")
      printf "%-16s %8.2fM  %-12s %10.2f %10.1f %9s %9s%s\n", n, z / 1048576, l, t * 1000,
             p / 1024, "", sprintf("%.2f file", p * 1024 / z), fail
    else
      printf "%-16s %9s  %-12s %10.2f %10.1f %9.2f %9.2f%s\n", "", "", l, t * 1000, p / 1024,
             qt / t, qp / p, fail
  }'
done

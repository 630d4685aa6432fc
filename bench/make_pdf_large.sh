#!/bin/sh
# The PDF benchmark file: about 4 MB of text (or SIZE bytes) in a flat ODF
# document (make_pdf_text_fodt.py) turned into a PDF by LibreOffice; without
# soffice the small LibreOffice-made fixture of the PDF filter.
#
#   sh bench/make_pdf_large.sh OUT.pdf [SIZE]
set -e
top="$(cd "$(dirname "$0")/.." && pwd)"
out="$1"
size="${2:-}"
if ! command -v soffice >/dev/null 2>&1; then
  echo "make_pdf_large.sh: soffice is not installed; taking the filter's fixture" >&2
  cp "$top/filters/pdf/tests/fixtures/lo_doc.pdf" "$out"
  exit 0
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$top/bench/make_pdf_text_fodt.py" "$work/pdf-large.fodt" $size
soffice "-env:UserInstallation=file://$work/profile" --headless \
        --convert-to pdf:writer_pdf_Export --outdir "$work" "$work/pdf-large.fodt" >&2
mv "$work/pdf-large.pdf" "$out"

#!/usr/bin/env python3
"""Two one-page PDFs whose page shows millions of short strings, for the
per-page budget of text items (time and peak memory through the host):

  python3 bench/make_pdf_many_strings.py OUTDIR
  /usr/bin/time -v build/bin/quillframe OUTDIR/strings_tj.pdf
  /usr/bin/time -v build/bin/quillframe OUTDIR/strings_quote.pdf

strings_tj.pdf (about 70 KB) shows 8,000,000 one-letter strings with Tj,
strings_quote.pdf 2,000,000 lines with the ' operator; each content stream
is Flate-compressed.
"""
import os
import sys
import zlib

from pdf_objects import pdf_bytes


def write_pdf(content, path):
    data = zlib.compress(content, 9)
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
        b"/Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
        b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(data) + data + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    with open(path, "wb") as f:
        f.write(pdf_bytes(objects))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_pdf_many_strings.py OUTDIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_pdf(b"BT /F1 12 Tf 72 720 Td\n" + b"(a)Tj " * 8000000 + b"\nET\n",
              os.path.join(out, "strings_tj.pdf"))
    write_pdf(b"BT /F1 12 Tf 14 TL 72 720 Td\n" + b"(ab)'\n" * 2000000 + b"ET\n",
              os.path.join(out, "strings_quote.pdf"))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""A one-page PDF whose page names COUNT fonts, each shown once, for the
cost of font look-up and set-up (time and peak memory through the host):

  python3 bench/make_pdf_many_fonts.py OUT.pdf [COUNT] [--direct]
  /usr/bin/time -v build/bin/quillframe OUT.pdf

COUNT defaults to 100,000. Each font is its own object (/F<i> <n> 0 R in
the page's Font dictionary), or with --direct a dictionary standing in the
Font dictionary itself. The content stream selects every font once and
shows one short string with it; it is Flate-compressed.
"""
import sys
import zlib

from pdf_objects import pdf_bytes


def build(count, direct):
    font = b"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"
    first_font = 5
    names = bytearray()
    content = bytearray(b"BT 72 720 Td\n")
    for i in range(count):
        if direct:
            names += b"/F%d%s" % (i, font)
        else:
            names += b"/F%d %d 0 R" % (i, first_font + i)
        content += b"/F%d 9 Tf(w%d)Tj\n" % (i, i % 10)
    content += b"ET\n"
    data = zlib.compress(bytes(content), 9)
    objects = [
        b"<</Type/Catalog/Pages 2 0 R>>",
        b"<</Type/Pages/Kids[3 0 R]/Count 1>>",
        b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]"
        b"/Resources<</Font<<" + bytes(names) + b">>>>/Contents 4 0 R>>",
        b"<</Length %d/Filter/FlateDecode>>\nstream\n" % len(data) + data + b"\nendstream",
    ]
    if not direct:
        objects += [font] * count
    return pdf_bytes(objects)


def main():
    args = [a for a in sys.argv[1:] if a != "--direct"]
    if not 1 <= len(args) <= 2:
        sys.exit("usage: make_pdf_many_fonts.py OUT.pdf [COUNT] [--direct]")
    count = int(args[1]) if len(args) > 1 else 100000
    with open(args[0], "wb") as f:
        f.write(build(count, "--direct" in sys.argv))


if __name__ == "__main__":
    main()

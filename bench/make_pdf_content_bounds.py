#!/usr/bin/env python3
"""Small PDFs that push the content interpreter against its bounds, for
time, peak memory and bytes written through the host:

  python3 bench/make_pdf_content_bounds.py OUTDIR [SHAPE ARGS...]
  /usr/bin/time -v build/bin/quillframe OUTDIR/FILE.pdf > /dev/null

Shapes (default sizes in brackets; without SHAPE every shape is made at
its default sizes):

  actualtext PAGES GLYPHS BYTES [1000 2000 65000]
      actualtext.pdf: one property list whose ActualText is BYTES long,
      applied to each of GLYPHS glyphs of one content stream that PAGES
      pages share. Every glyph stands for the whole text.
  properties PAGES LISTS [10 300000]
      properties.pdf: PAGES pages whose resources name one /Properties
      dictionary of LISTS property lists; each page marks one glyph with
      the first of them.
  big_stream MEGABYTES [257]
      big_stream.pdf: one page whose content stream inflates to
      MEGABYTES MiB: a line of text at its start, then blanks.
  big_pages PAGES MEGABYTES [100000 255]
      big_pages.pdf: PAGES pages, each with a line of its own and then
      one shared content stream that inflates to MEGABYTES MiB (a line,
      then blanks).
"""
import os
import sys
import zlib

from pdf_objects import pdf_bytes


def stream(data, extra=b""):
    packed = zlib.compress(data, 9)
    return (b"<< /Length %d /Filter /FlateDecode%s >>\nstream\n" % (len(packed), extra) +
            packed + b"\nendstream")


def blank_stream(head, size):
    """A Flate stream of head followed by blanks, size bytes in all,
    compressed a mebibyte at a time (so that gigabytes take no memory)."""
    z = zlib.compressobj(9)
    parts = [z.compress(head)]
    left = size - len(head)
    block = b" " * (1 << 20)
    while left > 0:
        n = min(left, len(block))
        parts.append(z.compress(block[:n]))
        left -= n
    parts.append(z.flush())
    packed = b"".join(parts)
    return b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(packed) + packed + b"\nendstream"


def write(path, objects):
    with open(path, "wb") as f:
        f.write(pdf_bytes(objects, b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"))


FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"


def pages_of(first, count, contents, resources):
    """Page objects numbered from first, each with contents(i)."""
    return [b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources +
            b" /Contents " + contents(i) + b" >>" for i in range(count)]


def catalog(first, count):
    kids = b" ".join(b"%d 0 R" % (first + i) for i in range(count))
    return [b"<< /Type /Catalog /Pages 2 0 R >>",
            b"<< /Type /Pages /Kids [" + kids + b"] /Count %d >>" % count]


def actualtext(path, pages=1000, glyphs=2000, size=65000):
    # 1 catalog, 2 pages, 3 font, 4 property list, 5 shared content, pages.
    text = (b"ActualText " * (size // 11 + 1))[:size]
    content = (b"BT /F1 12 Tf 72 700 Td\n" + b"/Span /P1 BDC (a) Tj EMC\n" * glyphs + b"ET\n")
    objects = catalog(6, pages) + [
        FONT,
        b"<< /ActualText (" + text + b") >>",
        stream(content),
    ]
    objects += pages_of(6, pages, lambda i: b"5 0 R",
                        b"<< /Font << /F1 3 0 R >> /Properties << /P1 4 0 R >> >>")
    write(path, objects)


def properties(path, pages=10, lists=300000):
    # 1 catalog, 2 pages, 3 font, 4 property lists, 5 content, pages: each
    # page has resources of its own that name the one /Properties
    # dictionary.
    names = b"/MC0 << /ActualText (marked) >>\n"
    names += b"".join(b"/MC%d << /MCID %d >>\n" % (i, i) for i in range(1, lists))
    content = b"BT /F1 12 Tf 72 700 Td (page) Tj /Span /MC0 BDC (x) Tj EMC ET\n"
    objects = catalog(6, pages) + [FONT, b"<< " + names + b">>", stream(content)]
    objects += pages_of(6, pages, lambda i: b"5 0 R",
                        b"<< /Font << /F1 3 0 R >> /Properties 4 0 R >>")
    write(path, objects)


def big_stream(path, megabytes=257):
    objects = catalog(5, 1) + [
        FONT, blank_stream(b"BT /F1 12 Tf 72 700 Td (First line) Tj ET\n", megabytes << 20)]
    objects += pages_of(4, 1, lambda i: b"4 0 R", b"<< /Font << /F1 3 0 R >> >>")
    write(path, objects)


def big_pages(path, pages=100000, megabytes=255):
    # 1 catalog, 2 pages, 3 font, 4 shared content, then per page its
    # line and the page.
    objects = catalog(5, pages) + [
        FONT, blank_stream(b"BT /F1 12 Tf 72 600 Td (Shared line) Tj ET\n", megabytes << 20)]
    first_line = 5 + pages
    objects += pages_of(5, pages, lambda i: b"[%d 0 R 4 0 R]" % (first_line + i),
                        b"<< /Font << /F1 3 0 R >> >>")
    objects += [stream(b"BT /F1 12 Tf 72 700 Td (Page %d) Tj ET\n" % (i + 1))
                for i in range(pages)]
    write(path, objects)


SHAPES = {
    "actualtext": (actualtext, "actualtext.pdf"),
    "properties": (properties, "properties.pdf"),
    "big_stream": (big_stream, "big_stream.pdf"),
    "big_pages": (big_pages, "big_pages.pdf"),
}


def main():
    if len(sys.argv) < 2 or (len(sys.argv) > 2 and sys.argv[2] not in SHAPES):
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    if len(sys.argv) == 2:
        for make, name in SHAPES.values():
            make(os.path.join(out, name))
        return
    make, name = SHAPES[sys.argv[2]]
    make(os.path.join(out, name), *(int(a) for a in sys.argv[3:]))


if __name__ == "__main__":
    main()

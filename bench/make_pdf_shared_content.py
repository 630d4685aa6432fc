#!/usr/bin/env python3
"""Two small PDFs that ask a text extractor for far more work than their
size, for the document's content budget and the per-page character budget
(time and peak memory through the host):

  python3 bench/make_pdf_shared_content.py OUTDIR
  /usr/bin/time -v build/bin/quillframe OUTDIR/shared_content.pdf
  /usr/bin/time -v build/bin/quillframe OUTDIR/long_tounicode.pdf

shared_content.pdf: PAGES pages (default 10,000) whose /Contents is one and
the same Flate-compressed stream of about 1 MB: a line of text, then path,
clipping and colour operators only.
long_tounicode.pdf: one page showing 500,000 glyphs of a font whose
ToUnicode map sends its one code to 256 characters.

  python3 bench/make_pdf_shared_content.py OUTDIR PAGES CONTENT_BYTES
makes only shared_content.pdf, with other sizes.
"""
import os
import random
import sys
import zlib

from pdf_objects import pdf_bytes


def write_pdf(objects, path):
    """objects: bodies of objects 1..n; object 1 is the catalog."""
    with open(path, "wb") as f:
        f.write(pdf_bytes(objects, b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"))


def write_packed_pdf(objects, packed, path):
    """objects: bodies of objects 1..n written plainly; packed: bodies of
    the objects n+1.. kept in one object stream, found through a
    cross-reference stream (how a small file holds many pages)."""
    out = bytearray(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    first = len(objects) + 1
    stm = first + len(packed)
    header, bodies, at = [], [], 0
    for i, body in enumerate(packed):
        header.append(b"%d %d" % (first + i, at))
        bodies.append(body)
        at += len(body) + 1
    head = b" ".join(header) + b"\n"
    offsets.append(len(out))
    out += (b"%d 0 obj\n" % stm +
            stream(head + b"\n".join(bodies) + b"\n",
                   b" /Type /ObjStm /N %d /First %d" % (len(packed), len(head))) +
            b"\nendobj\n")
    xref_no = stm + 1
    rows = [b"\x00\x00\x00\x00\x00\xff\xff"]
    rows += [b"\x01" + off.to_bytes(4, "big") + b"\x00\x00" for off in offsets[:len(objects)]]
    rows += [b"\x02" + stm.to_bytes(4, "big") + i.to_bytes(2, "big") for i in range(len(packed))]
    xref = len(out)
    rows += [b"\x01" + offsets[-1].to_bytes(4, "big") + b"\x00\x00",
             b"\x01" + xref.to_bytes(4, "big") + b"\x00\x00"]
    out += (b"%d 0 obj\n" % xref_no +
            stream(b"".join(rows), b" /Type /XRef /Size %d /W [1 4 2] /Root 1 0 R" % (xref_no + 1)) +
            b"\nendobj\nstartxref\n%d\n%%%%EOF\n" % xref)
    with open(path, "wb") as f:
        f.write(out)


def stream(data, extra=b""):
    packed = zlib.compress(data, 9)
    return (b"<< /Length %d /Filter /FlateDecode%s >>\nstream\n" % (len(packed), extra) +
            packed + b"\nendstream")


def path_content(size):
    rnd = random.Random(7)
    parts = [b"BT /F1 12 Tf 72 720 Td (Shared page text) Tj ET\n"]
    total = len(parts[0])
    ops = 0
    while total < size:
        x, y = rnd.randint(0, 1200) / 2, rnd.randint(0, 1600) / 2
        kind = ops % 8
        if kind == 0:
            s = b"q %.1f %.1f %.1f rg %.1f %.1f m\n" % (rnd.random(), rnd.random(), rnd.random(), x, y)
        elif kind == 7:
            s = b"%.1f %.1f %.1f %.1f re W n S Q\n" % (x, y, x / 4, y / 4)
        elif kind % 2:
            s = b"%.1f %.1f l\n" % (x, y)
        else:
            s = b"%.1f %.1f %.1f %.1f %.1f %.1f c\n" % (x, y, y, x, x + 1, y + 1)
        parts.append(s)
        total += len(s)
        ops += 1
    return b"".join(parts)


def shared_content(path, pages, size):
    # 1 catalog, 2 pages, 3 font, 4 content, then the pages.
    kids = b" ".join(b"%d 0 R" % (5 + i) for i in range(pages))  # in the object stream
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [" + kids + b"] /Count %d "
        b"/MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> >>" % pages,
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        stream(path_content(size)),
    ]
    write_packed_pdf(objects, [b"<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>"] * pages, path)


def long_tounicode(path, glyphs=500000, units=256):
    cmap = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
            b"/CMapName /Long def /CMapType 2 def\n"
            b"1 begincodespacerange <00> <FF> endcodespacerange\n"
            b"1 beginbfchar\n<41> <" + b"4E00" * units + b">\nendbfchar\n"
            b"endcmap CMapName currentdict /CMap defineresource pop end end\n")
    per_string = 1000
    # One string a line, a point apart, so that every string lies on the page.
    content = (b"BT /F1 12 Tf 72 720 Td (B) Tj ET\nBT /F1 1 Tf 1 TL 10 700 Td\n" +
               (b"(" + b"A" * per_string + b") '\n") * (glyphs // per_string) + b"ET\n")
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
        b"/Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
        stream(content),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>",
        stream(cmap),
    ]
    write_pdf(objects, path)


def main():
    if len(sys.argv) not in (2, 4):
        sys.exit("usage: make_pdf_shared_content.py OUTDIR [PAGES CONTENT_BYTES]")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    if len(sys.argv) == 4:
        shared_content(os.path.join(out, "shared_content.pdf"), int(sys.argv[2]),
                       int(sys.argv[3]))
        return
    shared_content(os.path.join(out, "shared_content.pdf"), 10000, 1 << 20)
    long_tounicode(os.path.join(out, "long_tounicode.pdf"))


if __name__ == "__main__":
    main()

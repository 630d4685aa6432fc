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
  cut_pages BLANK_PAGES MEGABYTES PAGES [4 400 100000]
      cut_pages.pdf: BLANK_PAGES pages whose content stream inflates to
      MEGABYTES MiB (a line, then blanks: each page is cut at the stream
      cap), then PAGES pages of one line each.
  kanji_lines PAGES LINES [70 240000]
      kanji_lines.pdf: PAGES pages that share one content stream of LINES
      lines of one kanji each (a code the font's ToUnicode map sends to
      U+4E00): the document's text budget in every output form.
  letter_lines PAGES LINES [1 240000]
      letter_lines.pdf: the same with the letter "a".
  glyph_arrays PAGES GLYPHS [20 600000]
      glyph_arrays.pdf: PAGES pages that share one content stream of one
      baseline drawn as GLYPHS arrays of one glyph each ([(a)] TJ), a
      word gap after every tenth: the cost of a line, glyph by glyph.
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


def cut_pages(path, blank_pages=4, megabytes=400, pages=100000):
    # 1 catalog, 2 pages (the resources and box every page inherits), 3
    # font, then the blank pages' streams, then the line of each later
    # page, then the pages.
    total = blank_pages + pages
    first_line = 4 + blank_pages
    first_page = first_line + pages
    kids = b" ".join(b"%d 0 R" % (first_page + i) for i in range(total))
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [" + kids + b"] /Count %d /MediaBox [0 0 612 792] "
               b"/Resources << /Font << /F1 3 0 R >> >> >>" % total, FONT]
    objects += [blank_stream(b"BT /F1 12 Tf 72 700 Td (Cut page %d) Tj ET\n" % (i + 1),
                             megabytes << 20) for i in range(blank_pages)]
    for i in range(pages):
        line = b"BT /F1 12 Tf 72 700 Td (Page %d) Tj ET" % (blank_pages + i + 1)
        objects.append(b"<< /Length %d >>\nstream\n" % len(line) + line + b"\nendstream")
    objects += [b"<< /Type /Page /Parent 2 0 R /Contents %d 0 R >>" % (
        4 + i if i < blank_pages else first_line + i - blank_pages) for i in range(total)]
    write(path, objects)


def one_char_lines(path, pages, lines, font):
    # 1 catalog, 2 pages, 3 font, 4 its ToUnicode map (when it has one),
    # 5 the shared content, pages. Lines 16 units apart at size 10 are
    # lines, not glyphs stacked one under the other; the pages are as tall
    # as their lines, so that every line is on the page.
    content = (b"BT /F1 10 Tf 16 TL 72 %d Td\n" % (lines * 16 + 8) + b"(a) '\n" * lines + b"ET\n")
    cmap = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
            b"1 begincodespacerange <00> <FF> endcodespacerange\n"
            b"1 beginbfchar <61> <4E00> endbfchar\n"
            b"endcmap CMapName currentdict /CMap defineresource pop end end")
    kids = b" ".join(b"%d 0 R" % (6 + i) for i in range(pages))
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [" + kids + b"] /Count %d >>" % pages,
               font, stream(cmap), stream(content)]
    objects += [b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 %d] /Resources "
                b"<< /Font << /F1 3 0 R >> >> /Contents 5 0 R >>" % (lines * 16 + 16)] * pages
    write(path, objects)


def kanji_lines(path, pages=70, lines=240000):
    one_char_lines(path, pages, lines,
                   b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 4 0 R >>")


def letter_lines(path, pages=1, lines=240000):
    one_char_lines(path, pages, lines, FONT)


def glyph_arrays(path, pages=20, glyphs=600000):
    # 1 catalog, 2 pages, 3 font, 4 the shared content, pages. Helvetica's
    # letters are about half the size wide: the pages are as wide as
    # the line.
    words = b"".join(b"[(%c)] TJ\n" % (ord("a") + i) for i in range(9)) + b"[(j )] TJ\n"
    content = (b"BT /F1 10 Tf 10 400 Td\n" + words * (glyphs // 10) + b"ET\n")
    kids = b" ".join(b"%d 0 R" % (5 + i) for i in range(pages))
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [" + kids + b"] /Count %d >>" % pages,
               FONT, stream(content)]
    objects += [b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d 792] /Resources "
                b"<< /Font << /F1 3 0 R >> >> /Contents 4 0 R >>" % (glyphs * 6 + 20)] * pages
    write(path, objects)


SHAPES = {
    "actualtext": (actualtext, "actualtext.pdf"),
    "properties": (properties, "properties.pdf"),
    "big_stream": (big_stream, "big_stream.pdf"),
    "big_pages": (big_pages, "big_pages.pdf"),
    "cut_pages": (cut_pages, "cut_pages.pdf"),
    "kanji_lines": (kanji_lines, "kanji_lines.pdf"),
    "letter_lines": (letter_lines, "letter_lines.pdf"),
    "glyph_arrays": (glyph_arrays, "glyph_arrays.pdf"),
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

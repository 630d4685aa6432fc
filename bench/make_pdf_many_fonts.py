#!/usr/bin/env python3
"""Font shapes for the host (time and peak memory):

  python3 bench/make_pdf_many_fonts.py OUT.pdf [COUNT] [--direct]
  python3 bench/make_pdf_many_fonts.py OUT.pdf [COUNT] --program
  python3 bench/make_pdf_many_fonts.py OUT.pdf [COUNT] --open-map
  python3 bench/make_pdf_many_fonts.py OUT.pdf [COUNT] --cmap
  /usr/bin/time -v build/bin/quillframe OUT.pdf

Default: a one-page PDF whose page names COUNT fonts (default 100,000),
each shown once, for the cost of font look-up and set-up. Each font is its
own object (/F<i> <n> 0 R in the page's Font dictionary), or with --direct
a dictionary standing in the Font dictionary itself.

--program: COUNT fonts (default 40) over one embedded Type 1 program whose
clear-text /Encoding names all 256 codes with names of 64 KB, each font
showing three codes.

--open-map: a page of COUNT glyphs (default 1,000,000) of a code that the
ToUnicode map of its font lacks; the map holds 200,000 entries and then
opens a section it never closes.

--cmap: COUNT Identity-H CID TrueType fonts (default 2,000) without a
ToUnicode map, each with its own embedded program whose format 12 cmap
holds 40 overlapping groups that together cover every character; each
font shows three glyphs.

--shared: COUNT pages (default 3,000) sharing one resource dictionary
that names COUNT fonts, each its own object; each page shows text in the
first and the last.

--maps: 40 fonts whose ToUnicode maps hold COUNT entries each (default
700,000: just past the 8 MB cap; 640,000 stay under it) over 1,024 codes,
one page showing every font.

--type3: COUNT typewriter Type 3 fonts (default 1,000) sharing one
CharProcs dictionary of 100,000 glyphs, each glyph its own procedure.

pdffonts_bench.cpp builds the same shapes in memory. Content, programs and
maps are Flate-compressed.
"""
import sys
import zlib

from pdf_objects import pdf_bytes


def flate(data, extra=b""):
    z = zlib.compress(bytes(data), 9)
    return b"<</Length %d/Filter/FlateDecode%s>>\nstream\n" % (len(z), extra) + z + b"\nendstream"


def page_objects(names, content):
    """Catalog, page tree, the page whose fonts names lists and its
    content (objects 1 to 4)."""
    return [
        b"<</Type/Catalog/Pages 2 0 R>>",
        b"<</Type/Pages/Kids[3 0 R]/Count 1>>",
        b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]"
        b"/Resources<</Font<<" + bytes(names) + b">>>>/Contents 4 0 R>>",
        flate(content),
    ]


def many_fonts(count, direct):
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
    objects = page_objects(names, content)
    if not direct:
        objects += [font] * count
    return pdf_bytes(objects)


def program_fonts(count):
    name = b"_".join([b"zz"] * 21845)
    program = bytearray(b"%!PS-AdobeFont-1.0: Long 001\n12 dict begin\n/FontName /Long def\n"
                        b"/Encoding 256 array\n")
    for c in range(256):
        program += b"dup %d /%s put\n" % (c, name)
    program += b"readonly def\ncurrentdict end\ncurrentfile eexec\n"
    names = bytearray()
    content = bytearray(b"BT 72 720 Td\n")
    for i in range(count):
        names += b"/F%d %d 0 R" % (i, 7 + i)
        content += b"/F%d 9 Tf(ABC)Tj\n" % i
    content += b"ET\n"
    objects = page_objects(names, content) + [
        b"<</Type/FontDescriptor/FontName/Long/Flags 4/FontBBox[0 0 1000 1000]/FontFile 6 0 R>>",
        flate(program, b"/Length1 %d" % len(program)),
    ]
    objects += [b"<</Type/Font/Subtype/Type1/BaseFont/Long/FirstChar 0/LastChar 255"
                b"/FontDescriptor 5 0 R>>"] * count
    return pdf_bytes(objects)


def open_map(glyphs):
    cmap = bytearray(b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                     b"1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                     b"200000 beginbfchar\n")
    for i in range(200000):
        code = (i * 40503) % 0xFFFF
        cmap += b"<%04X> <%04X>\n" % (code, 0x4E00 + code % 20000)
    cmap += b"endbfchar\n0 beginbfrange\n"
    content = bytearray(b"BT /F1 9 Tf 72 720 Td\n")
    left = glyphs
    while left > 0:
        n = min(left, 10000)
        content += b"<" + b"FFFF" * n + b"> Tj\n"
        left -= n
    content += b"ET\n"
    return pdf_bytes(page_objects(b"/F1 5 0 R", content) + [
        b"<</Type/Font/Subtype/Type0/BaseFont/Open/Encoding/Identity-H"
        b"/DescendantFonts[6 0 R]/ToUnicode 7 0 R>>",
        b"<</Type/Font/Subtype/CIDFontType2/BaseFont/Open/CIDSystemInfo"
        b"<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/DW 500>>",
        flate(cmap),
    ])


def cmap_program():
    """A TrueType program of one table, "cmap": a Unicode subtable of
    format 12 whose 40 groups all run to the last character, each from
    its own first character and glyph."""
    groups = b"".join((k * 0x6C00).to_bytes(4, "big") + (0x10FFFF).to_bytes(4, "big") +
                      (1 + k).to_bytes(4, "big") for k in range(40))
    sub = ((12).to_bytes(2, "big") + b"\0\0" + (16 + len(groups)).to_bytes(4, "big") +
           b"\0\0\0\0" + (40).to_bytes(4, "big") + groups)
    cmap = b"\0\0\0\x01\0\x03\0\x0a" + (12).to_bytes(4, "big") + sub
    return (b"\0\x01\0\0\0\x01\0\x10\0\0\0\0" + b"cmap" + b"\0" * 4 +
            (28).to_bytes(4, "big") + len(cmap).to_bytes(4, "big") + cmap)


def cmap_fonts(count):
    # Per font i: the Type0 font, its descendant, descriptor and program.
    program = flate(cmap_program(), b"/Length1 %d" % len(cmap_program()))
    names = bytearray()
    content = bytearray(b"BT 72 720 Td\n")
    fonts = []
    for i in range(count):
        n = 5 + 4 * i
        names += b"/F%d %d 0 R" % (i, n)
        content += b"/F%d 9 Tf<004100420043>Tj\n" % i
        fonts += [
            b"<</Type/Font/Subtype/Type0/BaseFont/Groups/Encoding/Identity-H"
            b"/DescendantFonts[%d 0 R]>>" % (n + 1),
            b"<</Type/Font/Subtype/CIDFontType2/BaseFont/Groups/CIDSystemInfo"
            b"<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor %d 0 R"
            b"/DW 500>>" % (n + 2),
            b"<</Type/FontDescriptor/FontName/Groups/Flags 32/FontBBox[0 0 1000 1000]"
            b"/ItalicAngle 0/Ascent 800/Descent -200/CapHeight 700/StemV 80"
            b"/FontFile2 %d 0 R>>" % (n + 3),
            program,
        ]
    content += b"ET\n"
    return pdf_bytes(page_objects(names, content) + fonts)


def shared_fonts(pages):
    first_font, first_page = 4, 4 + pages
    content = first_page + pages
    objects = {1: b"<</Type/Catalog/Pages 2 0 R>>"}
    names = bytearray()
    for i in range(pages):
        names += b"/F%d %d 0 R" % (i, first_font + i)
        objects[first_font + i] = b"<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"
    objects[3] = b"<</Font<<" + bytes(names) + b">>>>"
    kids = bytearray()
    for i in range(pages):
        kids += b"%d 0 R " % (first_page + i)
        objects[first_page + i] = (b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]"
                                   b"/Resources 3 0 R/Contents %d 0 R>>" % content)
    objects[content] = flate(b"BT 72 720 Td /F0 9 Tf(first)Tj /F%d 9 Tf(last)Tj ET\n" % (pages - 1))
    objects[2] = b"<</Type/Pages/Kids[" + bytes(kids) + b"]/Count %d>>" % pages
    return pdf_bytes([objects[n] for n in range(1, content + 1)])


def map_fonts(entries):
    cmap = bytearray(b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                     b"1 begincodespacerange <0000> <FFFF> endcodespacerange\n")
    done = 0
    while done < entries:
        n = min(entries - done, 100)
        cmap += b"%d beginbfchar\n" % n
        for _ in range(n):
            cmap += b"<%04X><%04X>\n" % (done % 1024, 0x4E00 + done % 1024)
            done += 1
        cmap += b"endbfchar\n"
    cmap += b"endcmap\n"
    stream = flate(cmap)
    names = bytearray()
    content = bytearray(b"BT 72 720 Td\n")
    fonts = []
    for i in range(40):
        n = 5 + 3 * i
        names += b"/F%d %d 0 R" % (i, n)
        content += b"/F%d 9 Tf<00410042>Tj\n" % i
        fonts += [
            b"<</Type/Font/Subtype/Type0/BaseFont/Maps/Encoding/Identity-H"
            b"/DescendantFonts[%d 0 R]/ToUnicode %d 0 R>>" % (n + 1, n + 2),
            b"<</Type/Font/Subtype/CIDFontType2/BaseFont/Maps/CIDSystemInfo"
            b"<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/DW 500>>",
            stream,
        ]
    content += b"ET\n"
    return pdf_bytes(page_objects(names, content) + fonts)


def type3_fonts(count):
    glyphs = 100000
    codes = [0x61, 0x66, 0x72, 0x75, 0x79, 0xB8, 0xE4, 0xFC, 0xFF]
    widths = b" ".join(b"52" if c in codes else b"0" for c in range(0x61, 0x100))
    differences = b" ".join(b"%d/g%d" % (c, k * 11111) for k, c in enumerate(codes))
    first_font = 6
    first_proc = first_font + count
    names = bytearray()
    content = bytearray(b"BT 72 720 Td\n")
    fonts = []
    for i in range(count):
        names += b"/F%d %d 0 R" % (i, first_font + i)
        content += b"/F%d 9 Tf(f\\374r)Tj\n" % i
        fonts.append(b"<</Type/Font/Subtype/Type3/FontMatrix[0.01 0 0 0.01 0 0]"
                     b"/FontBBox[0 0 100 100]/FirstChar 97/LastChar 255/Widths[" + widths +
                     b"]/Encoding<</Type/Encoding/Differences[" + differences +
                     b"]>>/CharProcs 5 0 R/Resources<<>>>>")
    content += b"ET\n"
    procs = b"".join(b"/g%d %d 0 R" % (g, first_proc + g) for g in range(glyphs))
    proc = b"<</Length 30>>\nstream\n52 0 4 0 44 60 d1 0 0 1 1 re f\nendstream"
    return pdf_bytes(page_objects(names, content) + [b"<<" + procs + b">>"] + fonts +
                     [proc] * glyphs)


def main():
    flags = {a for a in sys.argv[1:] if a.startswith("--")}
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if not 1 <= len(args) <= 2 or not flags <= {"--direct", "--program", "--open-map", "--cmap",
                                                 "--shared", "--maps", "--type3"}:
        sys.exit("usage: make_pdf_many_fonts.py OUT.pdf [COUNT] "
                 "[--direct|--program|--open-map|--cmap|--shared|--maps|--type3]")
    count = int(args[1]) if len(args) > 1 else None
    # Each shape's writer and its default count.
    shapes = {
        "--shared": (shared_fonts, 3000),
        "--maps": (map_fonts, 700000),
        "--type3": (type3_fonts, 1000),
        "--program": (program_fonts, 40),
        "--cmap": (cmap_fonts, 2000),
        "--open-map": (open_map, 1000000),
    }
    chosen = [shapes[f] for f in shapes if f in flags]
    if chosen:
        make, default = chosen[0]
        data = make(count or default)
    else:
        data = many_fonts(count or 100000, "--direct" in flags)
    with open(args[0], "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()

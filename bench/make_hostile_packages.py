#!/usr/bin/env python3
"""Writes the hostile .docx packages that the package and XML layers must
answer in bounded time and memory, for measuring them through the host:

    python3 make_hostile_packages.py OUTDIR [--bomb-mb N] [--blank-mb N]
    /usr/bin/time -v build/bin/quillframe OUTDIR/undersized.docx
    /usr/bin/time -v build/bin/quillframe OUTDIR/blank.docx

undersized.docx: word/document.xml declares 10 bytes uncompressed (local
header and central directory alike) but inflates to N MB (default 1024) of
empty paragraphs; the package is about 1 MB.

blank.docx: two paragraphs with N MB (default 200) of spaces between them;
the package is about 200 KB. blank-lf.docx holds the same amount of line
ends and indentation ("\\r\\n" followed by a tab), which no run-length
count can fold. blank-x.docx and blank-break.docx hold the spaces followed
by one "x", and by one line feed, in the same text; blank-turns.docx the
same amount in runs of 1 MB taking turns, spaces and tabs, with a line feed
or an "x" between two; blank-pattern.docx 30,000 characters of white space
over and over (deflate repeats what lies up to 32 KB back).

White space that repeats no short pattern: blank-blocks.docx holds blocks
of random length (1 to 2,000), each of one white-space character;
blank-copies.docx copies of 3 to 258 characters from up to 32 KB back, as
deflate makes them. The same copies inside a text element
(blank-preserve.docx, in w:t xml:space="preserve"), in an attribute
(blank-attr.docx), in a shared string (blank-shared.xlsx), in a stored
member (blank-stored.docx) and between the paragraphs of an OpenDocument
text (blank-copies.odt).

Parts cut at the package's decode budget (256 MB for a small package):
comment.docx holds a comment of N MB (default 300, --comment-mb) between
two paragraphs, pi.docx a processing instruction of as many, cdata.docx
a CDATA section of as many in a text element and text.docx as many
letters in a text element. The reader must not hold what the cut part
gives it past what its text needs.

Sizes of 0xFFFFFFFF: size-central.docx, size-local.docx and
size-descriptor.docx hold a main part of N MB (default 1024) of empty
paragraphs whose central directory declares 0xFFFFFFFF; whose local header
declares 10 and the directory 0xFFFFFFFF; and that has no directory but a
data descriptor declaring 0xFFFFFFFF.
"""

import argparse
import os
import random
import struct
import zlib

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG_REL = "http://schemas.openxmlformats.org/package/2006/relationships"
CT = "http://schemas.openxmlformats.org/package/2006/content-types"

TYPES = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="%s">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/>'
         '<Override PartName="/word/document.xml" ContentType="application/'
         'vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>' % CT)
RELS = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="%s">'
        '<Relationship Id="rId1" Type="%s/officeDocument" Target="word/document.xml"/>'
        '</Relationships>' % (PKG_REL, R))
HEAD = ('<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="%s"><w:body>' % W)
TAIL = '</w:body></w:document>'
CHUNK = 1 << 20


def member(name, chunks, declared=None):
    """Deflates the chunks; returns (name, data, crc, real size, declared size)."""
    comp = zlib.compressobj(9, zlib.DEFLATED, -15)
    out = []
    crc = 0
    size = 0
    for c in chunks:
        b = c.encode() if isinstance(c, str) else c
        crc = zlib.crc32(b, crc)
        size += len(b)
        out.append(comp.compress(b))
    out.append(comp.flush())
    return name.encode(), b"".join(out), crc, size, size if declared is None else declared


def stored(name, chunks):
    """A member kept as it is: (name, data, crc, size, size, method 0)."""
    data = b"".join(c.encode() if isinstance(c, str) else c for c in chunks)
    return name.encode(), data, zlib.crc32(data), len(data), len(data), 0


def write(path, members, central_size=None, directory=True, descriptor_size=None):
    """central_size: what the directory declares for the last member;
    directory False: no directory, the last member's sizes in a data
    descriptor that declares descriptor_size."""
    local = []
    central = []
    offset = 0
    for i, m in enumerate(members):
        name, data, crc, _, declared = m[:5]
        method = m[5] if len(m) > 5 else 8
        last = i == len(members) - 1
        flags = 8 if last and descriptor_size is not None else 0
        header = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, flags, method, 0, 0x5821,
                             0 if flags else crc, 0 if flags else len(data),
                             0 if flags else declared, len(name), 0) + name
        in_directory = central_size if last and central_size is not None else declared
        central.append(struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, flags, method, 0,
                                   0x5821, crc, len(data), in_directory, len(name), 0, 0, 0, 0,
                                   0, offset) + name)
        trailer = b""
        if flags:
            trailer = struct.pack("<IIII", 0x08074B50, crc, len(data), descriptor_size)
        local.append(header + data + trailer)
        offset += len(header) + len(data) + len(trailer)
    out = b"".join(local)
    if directory:
        cd = b"".join(central)
        out += cd + struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(members), len(members),
                                len(cd), offset, 0)
    with open(path, "wb") as f:
        f.write(out)


def copies(total):
    """White space as deflate makes it: copies of 3 to 258 characters from
    up to 32 KB back, and now and then a character of its own."""
    rnd = random.Random(7)
    out = bytearray(rnd.choice(b" \t\n") for _ in range(300))
    made = 0
    while made < total:
        while len(out) < CHUNK + 65536:
            if rnd.randrange(8) == 0:
                out.append(rnd.choice(b" \t\n"))
                continue
            start = len(out) - 1 - rnd.randrange(min(len(out), 32768))
            for k in range(3 + rnd.randrange(256)):
                out.append(out[start + k])
        take = min(CHUNK, total - made)
        yield bytes(out[:take])
        made += take
        del out[:take]


def blocks(total):
    """Blocks of random length, each of one white-space character."""
    rnd = random.Random(5)
    made = 0
    while made < total:
        piece = bytearray()
        while len(piece) < CHUNK:
            piece += bytes([rnd.choice(b" \t\n")]) * (1 + rnd.randrange(2000))
        take = min(len(piece), total - made)
        yield bytes(piece[:take])
        made += take


def repeated(unit, total):
    block = unit * (CHUNK // len(unit))
    left = total
    while left > 0:
        take = min(left, len(block))
        yield block[:take]
        left -= take


def turns(total):
    """Runs of 1 MB, spaces and tabs in turn, a line feed or an x after each."""
    left = total
    i = 0
    while left > 0:
        take = min(left, CHUNK)
        left -= take
        yield from repeated("\t" if i % 2 else " ", take)
        yield "x" if i % 2 else "\n"
        i += 1


def pattern(total):
    """A pattern of 30,000 characters of white space, over and over."""
    x = 1
    unit = []
    while len(unit) < 30000:
        unit.append(" \t\n "[(x >> 16) & 3])
        x = (x * 1103515245 + 12345) & 0xFFFFFFFF
    return repeated("".join(unit), total)


def package(document, declared=None):
    return [member("[Content_Types].xml", [TYPES]), member("_rels/.rels", [RELS]),
            member("word/document.xml", document, declared)]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("outdir")
    ap.add_argument("--bomb-mb", type=int, default=1024)
    ap.add_argument("--blank-mb", type=int, default=200)
    ap.add_argument("--comment-mb", type=int, default=300)
    args = ap.parse_args()
    os.makedirs(args.outdir, exist_ok=True)

    para = '<w:p><w:r><w:t>%s</w:t></w:r></w:p>'
    bomb = [HEAD, *repeated("<w:p/>", args.bomb_mb << 20), TAIL]
    shapes = [
        ("undersized.docx", package(bomb, declared=10)),
        ("blank.docx", package([HEAD, para % "first", *repeated(" ", args.blank_mb << 20),
                                para % "second", TAIL])),
        ("blank-lf.docx", package([HEAD, para % "first", *repeated("\r\n\t", args.blank_mb << 20),
                                   para % "second", TAIL])),
        ("blank-x.docx", package([HEAD, para % "first", *repeated(" ", args.blank_mb << 20), "x",
                                  para % "second", TAIL])),
        ("blank-break.docx", package([HEAD, para % "first", *repeated(" ", args.blank_mb << 20),
                                      "\n", para % "second", TAIL])),
        ("blank-turns.docx", package([HEAD, para % "first", *turns(args.blank_mb << 20),
                                      para % "second", TAIL])),
        ("blank-pattern.docx", package([HEAD, para % "first", *pattern(args.blank_mb << 20),
                                        para % "second", TAIL])),
    ]
    blank = args.blank_mb << 20
    shapes += [
        ("blank-blocks.docx", package([HEAD, para % "first", *blocks(blank), para % "second",
                                       TAIL])),
        ("blank-copies.docx", package([HEAD, para % "first", *copies(blank), para % "second",
                                       TAIL])),
        ("blank-preserve.docx",
         package([HEAD, '<w:p><w:r><w:t xml:space="preserve">first', *copies(blank),
                  'second</w:t></w:r></w:p>', TAIL])),
        ("blank-attr.docx", package([HEAD, '<w:p w:rsidR="', *copies(blank), '">',
                                     para % "first", '</w:p>', TAIL])),
        ("blank-stored.docx",
         [member("[Content_Types].xml", [TYPES]), member("_rels/.rels", [RELS]),
          stored("word/document.xml", [HEAD, para % "first", *copies(blank), para % "second",
                                       TAIL])]),
    ]
    cut = args.comment_mb << 20
    shapes += [
        ("comment.docx", package([HEAD, para % "first", "<!--", *repeated("x", cut), "-->",
                                  para % "second", TAIL])),
        ("pi.docx", package([HEAD, para % "first", "<?pi ", *repeated("x", cut), "?>",
                             para % "second", TAIL])),
        ("cdata.docx", package([HEAD, '<w:p><w:r><w:t>first<![CDATA[',
                                *repeated("x", cut), ']]></w:t></w:r></w:p>',
                                para % "second", TAIL])),
        ("text.docx", package([HEAD, '<w:p><w:r><w:t>first', *repeated("x", cut),
                               '</w:t></w:r></w:p>', para % "second", TAIL])),
    ]
    for name, members in shapes:
        path = os.path.join(args.outdir, name)
        write(path, members)
        print(path, os.path.getsize(path))

    x = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    sheet_types = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="%s">'
                   '<Default Extension="rels" ContentType="application/'
                   'vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/xl/workbook.xml" ContentType="application/'
                   'vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
                   '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/'
                   'vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
                   '<Override PartName="/xl/sharedStrings.xml" ContentType="application/'
                   'vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
                   '</Types>' % CT)
    sheet_rels = RELS.replace("word/document.xml", "xl/workbook.xml")
    book = ('<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="%s" xmlns:r="%s"><sheets>'
            '<sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>' % (x, R))
    book_rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="%s">'
                 '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
                 '<Relationship Id="rId2" Type="%s/sharedStrings" Target="sharedStrings.xml"/>'
                 '</Relationships>' % (PKG_REL, R, R))
    sheet = ('<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="%s"><sheetData>'
             '<row r="1"><c r="A1" t="s"><v>0</v></c></row></sheetData></worksheet>' % x)
    strings = ['<?xml version="1.0" encoding="UTF-8"?><sst xmlns="%s"><si><t xml:space="preserve">'
               'first' % x, *copies(blank), 'second</t></si></sst>']
    path = os.path.join(args.outdir, "blank-shared.xlsx")
    write(path, [member("[Content_Types].xml", [sheet_types]), member("_rels/.rels", [sheet_rels]),
                 member("xl/workbook.xml", [book]), member("xl/_rels/workbook.xml.rels", [book_rels]),
                 member("xl/worksheets/sheet1.xml", [sheet]),
                 member("xl/sharedStrings.xml", strings)])
    print(path, os.path.getsize(path))

    odt_type = "application/vnd.oasis.opendocument.text"
    manifest = ('<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest='
                '"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"><manifest:file-entry '
                'manifest:full-path="/" manifest:media-type="%s"/><manifest:file-entry '
                'manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
                '</manifest:manifest>' % odt_type)
    content = ['<?xml version="1.0" encoding="UTF-8"?><office:document-content xmlns:office='
               '"urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text='
               '"urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:text>'
               '<text:p>first</text:p>', *copies(blank),
               '<text:p>second</text:p></office:text></office:body></office:document-content>']
    path = os.path.join(args.outdir, "blank-copies.odt")
    write(path, [stored("mimetype", [odt_type]), member("META-INF/manifest.xml", [manifest]),
                 member("content.xml", content)])
    print(path, os.path.getsize(path))

    for name, kwargs in [("size-central.docx", {"central_size": 0xFFFFFFFF}),
                         ("size-local.docx", {"central_size": 0xFFFFFFFF}),
                         ("size-descriptor.docx",
                          {"directory": False, "descriptor_size": 0xFFFFFFFF})]:
        declared = 10 if name == "size-local.docx" else 0xFFFFFFFF
        path = os.path.join(args.outdir, name)
        write(path, package(bomb, declared=declared), **kwargs)
        print(path, os.path.getsize(path))


if __name__ == "__main__":
    main()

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
"""

import argparse
import os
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


def write(path, members):
    local = []
    central = []
    offset = 0
    for name, data, crc, _, declared in members:
        header = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0x5821, crc,
                             len(data), declared, len(name), 0) + name
        central.append(struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0x5821,
                                   crc, len(data), declared, len(name), 0, 0, 0, 0, 0,
                                   offset) + name)
        local.append(header + data)
        offset += len(header) + len(data)
    directory = b"".join(central)
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(members), len(members),
                      len(directory), offset, 0)
    with open(path, "wb") as f:
        f.write(b"".join(local) + directory + end)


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
    for name, members in shapes:
        path = os.path.join(args.outdir, name)
        write(path, members)
        print(path, os.path.getsize(path))


if __name__ == "__main__":
    main()

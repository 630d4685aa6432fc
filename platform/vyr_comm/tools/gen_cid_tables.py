#!/usr/bin/env python3
"""Writes the CID-to-Unicode data of the converter's CID collection sets
(../src/cid_unicode.bin.z).

Reads the published cidToUnicode tables that Debian ships in the package
poppler-data (/usr/share/poppler/cidToUnicode/Adobe-*): one line per CID,
the line number being the CID, holding its Unicode scalar value in
hexadecimal (0 for a CID without one).

Those tables are the Unicode CMaps read backwards, and where a CMap gives
one CID to two characters they keep the later: Adobe-Japan1's CID 1, the
space, reads as U+00A0, Adobe-Korea1's CID 101, the full-width space, as
U+3164. Nor do they know the CIDs that no Unicode CMap reaches: the
proportional forms (Adobe-Korea1's word gap CID 8094, Adobe-GB1's and
Adobe-CNS1's proportional Latin), rotated and variant forms. Adobe's own
CID-to-Unicode maps of the collections (Adobe-<collection>-UCS2, in the
same package under /usr/share/poppler/cMap/Adobe-*) settle both:
  - a CID they give a space reads as the ideographic space U+3000 where
    they say so, and as U+0020 otherwise (the half-width space they give as
    U+2002: the gap between words all the same);
  - a CID the table leaves without a value takes theirs, where it is one
    character.
CID 0 (.notdef) draws nothing and is no text: the converter writes nothing
for it.

Output (little-endian), zlib-compressed as a whole:
  "QFCU" u32 format=1, u32 collection count C
  C x (u32 name length, name bytes, u32 CID count N)
  then, collection after collection, runs covering CIDs 0..N-1 in order,
  each a base-128 number (length << 1 | kind): kind 0 is a run of CIDs
  without a value; kind 1 a run of consecutive values, followed by the
  zigzag base-128 difference of its first value to the end value of the
  previous run (the value after its last).
The converter inflates and expands a collection once, when a text first
names it.

Usage: gen_cid_tables.py [CID_TO_UNICODE_DIR [CMAP_DIR]]
"""
import os
import re
import struct
import sys
import unicodedata
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/poppler/cidToUnicode"
CMAPS = sys.argv[2] if len(sys.argv) > 2 else "/usr/share/poppler/cMap"
OUT = os.path.join(HERE, "..", "src", "cid_unicode.bin.z")

# The converter's set names and the published table of each.
COLLECTIONS = [
    ("ADOBE-JAPAN-1", "Adobe-Japan1"),
    ("ADOBE-GB-1", "Adobe-GB1"),
    ("ADOBE-KS-1", "Adobe-Korea1"),
    ("ADOBE-CNS-1", "Adobe-CNS1"),
]


def varint(n):
    out = bytearray()
    while True:
        b = n & 0x7F
        n >>= 7
        if n:
            out.append(b | 0x80)
        else:
            out.append(b)
            return bytes(out)


def zigzag(n):
    return (n << 1) if n >= 0 else ((-n << 1) - 1)


def runs(values):
    out = bytearray()
    i = 0
    prev_end = 0
    while i < len(values):
        j = i + 1
        if values[i] == 0:
            while j < len(values) and values[j] == 0:
                j += 1
            out += varint((j - i) << 1)
        else:
            while j < len(values) and values[j] == values[j - 1] + 1:
                j += 1
            out += varint(((j - i) << 1) | 1)
            out += varint(zigzag(values[i] - prev_end))
            prev_end = values[j - 1] + 1
        i = j
    return bytes(out)


def scalars(hexdigits):
    """The characters of a UTF-16BE destination."""
    units = [int(hexdigits[i:i + 4], 16) for i in range(0, len(hexdigits), 4)]
    out = []
    i = 0
    while i < len(units):
        u = units[i]
        if 0xD800 <= u < 0xDC00 and i + 1 < len(units) and 0xDC00 <= units[i + 1] < 0xE000:
            out.append(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00))
            i += 2
        else:
            out.append(u)
            i += 1
    return out


def adobe_ucs2(file):
    """CID -> character of one of Adobe's Adobe-<collection>-UCS2 maps; a
    CID given a sequence of characters is left out."""
    with open(os.path.join(CMAPS, file, file + "-UCS2"), encoding="latin-1") as f:
        text = f.read()
    chars = {}

    def put(cid, dest):
        if len(dest) == 1 and dest[0] != 0xFFFD:
            chars[cid] = dest[0]

    hexa = r"<([0-9A-Fa-f]+)>"
    for block in re.findall(r"beginbfchar(.*?)endbfchar", text, re.S):
        for cid, dest in re.findall(hexa + r"\s*" + hexa, block):
            put(int(cid, 16), scalars(dest))
    for block in re.findall(r"beginbfrange(.*?)endbfrange", text, re.S):
        for first, last, dest in re.findall(
                hexa + r"\s*" + hexa + r"\s*(<[0-9A-Fa-f]+>|\[[^\]]*\])", block):
            first, last = int(first, 16), int(last, 16)
            if dest.startswith("["):
                for k, d in enumerate(re.findall(hexa, dest)[:last - first + 1]):
                    put(first + k, scalars(d))
                continue
            start = scalars(dest[1:-1])
            for k in range(last - first + 1):
                # A range counts up in its last character.
                put(first + k, start[:-1] + [start[-1] + k])
    return chars


def corrected(values, adobe):
    values = list(values)
    if adobe:
        values += [0] * (max(adobe) + 1 - len(values))
    for cid, char in adobe.items():
        if unicodedata.category(chr(char)) == "Zs":
            values[cid] = 0x3000 if char == 0x3000 else 0x20
        elif values[cid] == 0:
            values[cid] = char
    return values


def main():
    header = bytearray(b"QFCU" + struct.pack("<II", 1, len(COLLECTIONS)))
    body = bytearray()
    for name, file in COLLECTIONS:
        with open(os.path.join(SRC, file)) as f:
            values = [int(word, 16) for word in f.read().split()]
        values = corrected(values, adobe_ucs2(file))
        header += struct.pack("<I", len(name)) + name.encode() + struct.pack("<I", len(values))
        body += runs(values)
    with open(OUT, "wb") as f:
        f.write(zlib.compress(bytes(header + body), 9))


if __name__ == "__main__":
    main()

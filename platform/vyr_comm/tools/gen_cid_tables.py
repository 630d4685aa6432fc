#!/usr/bin/env python3
"""Writes the CID-to-Unicode data of the converter's CID collection sets
(../src/cid_unicode.bin.z).

Reads the published cidToUnicode tables that Debian ships in the package
poppler-data (/usr/share/poppler/cidToUnicode/Adobe-*): one line per CID,
the line number being the CID, holding its Unicode scalar value in
hexadecimal (0 for a CID without one).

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

Usage: gen_cid_tables.py [CID_TO_UNICODE_DIR]
"""
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/poppler/cidToUnicode"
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


def main():
    header = bytearray(b"QFCU" + struct.pack("<II", 1, len(COLLECTIONS)))
    body = bytearray()
    for name, file in COLLECTIONS:
        with open(os.path.join(SRC, file)) as f:
            values = [int(word, 16) for word in f.read().split()]
        header += struct.pack("<I", len(name)) + name.encode() + struct.pack("<I", len(values))
        body += runs(values)
    with open(OUT, "wb") as f:
        f.write(zlib.compress(bytes(header + body), 9))


if __name__ == "__main__":
    main()

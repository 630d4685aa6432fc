#!/usr/bin/env python3
"""Writes seed inputs of the Works fuzz entries into corpus/wks, corpus/wdb
and corpus/wps: small documents that between them carry every record kind
the walk knows (cells, formulas and their text, continuations, field
names, character sets, every number format kind and variant, page texts,
the database's skipped records), objects of both containers and the
word-processor text in its odd shapes. Run from any folder; the files are
committed.

    python3 make_seeds.py
"""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "fixtures"))
import worksbin as w  # noqa: E402

rec = w.rec


def all_formats():
    # Every kind (0..15) with the variants the number formatter tells apart.
    return b"".join(w.fmt(kind, variant) for kind in range(16) for variant in (0, 2, 7))


def cells(build):
    r = w.charset(53) + all_formats()
    values = [0.0, -0.5, 1.25e9, 36526.75, 3.0e-7, 1.0e300]
    for i, v in enumerate(values):
        r += w.number(i % 4, i, v, (i * 7) % 48)
    r += w.number_bytes(0, 8, b"\0" * 6 + b"\xf0\x7f")  # the error value
    r += w.number_bytes(1, 8, b"\0" * 4)  # a cell of the wrong length
    for i, v in enumerate((0x192, 0x193, 0x10, 0xFFFFFFF1, 0x64 << 2 | 2, 0x7)):
        r += w.packed(i, 9, v, (i * 5) % 48)
    r += w.text(0, 10, b"x" * 300) + w.cont(b"y" * 40) + w.cont(b"z" * 20, 57)
    r += w.text(1, 10, b"") + w.text(2, 10, b"a", 3) + rec(15, b"\0\0")
    if build != "wdb":
        r += w.formula(0, 11, b"\0" * 6 + b"\xf0\x7f") + w.formula(1, 11, b"\0" * 6 + b"\xf0\xff")
        r += w.formula(2, 11, struct.pack(">d", 2.5)) + w.formula(3, 11, b"\xff" * 6 + b"\xf0\x7f")
        r += w.formula_text(b"") + rec(51, b"\0" * 7)
    r += w.charset(165) + w.charset(56) + w.text(300, 65000, b"far")
    r += w.page_texts(b"Head &p", b"Foot &d") + rec(0x5467, b"\0" * 20) + rec(0x7777, b"unknown")
    return r


def main():
    out = {}
    base = os.path.join(HERE, "corpus")
    sheet = w.bof() + cells("wks") + w.end()
    out["wks/all_records.wks"] = sheet
    out["wks/long_body.wks"] = w.bof() + rec(15, b"\0" * 6 + b"q" * 2000) + w.text(0, 1, b"after") + w.end()
    out["wks/cut_body.wks"] = (w.bof() + w.text(0, 0, b"cut") + struct.pack("<HH", 14, 14) + b"\1\2")
    db = w.field(0, b"Name") + w.field(1, b"Age") + w.field(300, b"Big") + rec(11, b"short")
    db += struct.pack("<H", 0x4F4D) + b"\0" * 8 + struct.pack("<HH", 8, 3) + b"\0" * 3
    db += cells("wdb") + w.end()
    out["wdb/all_records.wdb"] = w.database(db, [("MatadorObject0", w.workbook(120)),
                                                  ("MatadorObject7", w.workbook(64))])
    out["wdb/skip_long.wdb"] = w.database(struct.pack("<HH", 8, 9) + b"\0" * 1318 + w.text(0, 0, b"t")
                                          + w.end())
    out["wdb/no_end.wdb"] = w.database(w.field(0, b"F") + w.text(0, 0, b"open"))
    text = "".join(chr(c) for c in (0x0C, 0x0E, 0xFFFC, 0x200B, 0xFEFF, 0x3042, 0x0D, 0x09)) + "end"
    out["wps/units.wps"] = w.words(text * 3, [("Object 1", w.workbook(80)),
                                              ("Object 2", [w.cfb.Stream("CONTENTS", b"\0" * 60)]),
                                              ("Object 255", w.workbook(10))])
    out["wps/chunks.wps"] = w.words("ab" * 4200)
    out["wps/odd_length.wps"] = w.words("", raw=b"o\0d\0d")
    head = bytearray(0x100)
    struct.pack_into("<II", head, 48, 0x100, 0x10000)  # text runs past the stream
    out["wps/past_end.wps"] = w.cfb.to_bytes(w.cfb.Storage(
        "Root Entry", [w.cfb.Stream("CONTENTS", bytes(head) + b"s\0h\0")]))
    out["wps/short_head.wps"] = w.cfb.to_bytes(w.cfb.Storage(
        "Root Entry", [w.cfb.Stream("CONTENTS", b"CHNKINK " + b"\0" * 20)]))
    for name, data in out.items():
        path = os.path.join(base, name)
        with open(path, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the range data of the predefined CMap library (cmap_ranges.bin).

Reads the published CMap resources that Debian ships in the package
poppler-data (/usr/share/poppler/cMap/Adobe-*/ and Identity-H/-V) and writes
one range table per distinct CMap name. Only the current supplement of each
CMap is published there; rows of older version sets are given the table of
the current file (CIDs are stable across supplements, later supplements only
add codes).

A row whose table names a parent row keeps only its own file's entries: the
library falls back to the parent for the other codes. A file that uses
another CMap which is not the row's parent gets that CMap's entries merged
in beneath its own.

Output (little-endian), zlib-compressed as a whole:
  "QFCM" u32 format=2, u32 table count T, u32 range count R
  T x u32 range count of the table
  then, table after table, each range as three base-128 numbers: the gap
  from the previous range's end (first code - previous last code - 1, the
  first range from 0), last code - first code, and the zigzag difference of
  the first CID to the previous range's first CID.
The library inflates and expands it once into sorted arrays.

Usage: gen_cmap_tables.py [CMAP_DIR] > /dev/null   (writes ../cmap_ranges.bin.z
and ../cmap_rows.inc beside this script)
"""
import os
import re
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CMAP_DIR = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/poppler/cMap"

# row: (name, flag, ordering, supplement, wmode, parent or None)
ROWS_TEXT = """
83pv-RKSJ-H 1 Japan1 1 0 -
90ms-RKSJ-H 1 Japan1 2 0 -
90ms-RKSJ-V 1 Japan1 2 1 1
90msp-RKSJ-H 1 Japan1 2 0 -
90msp-RKSJ-V 1 Japan1 2 1 3
90pv-RKSJ-H 1 Japan1 1 0 -
Add-RKSJ-H 1 Japan1 1 0 -
Add-RKSJ-V 1 Japan1 1 1 6
B5pc-H 1 CNS1 0 0 -
B5pc-V 1 CNS1 0 1 8
CNS-EUC-H 1 CNS1 0 0 -
CNS-EUC-V 1 CNS1 0 1 -
ETen-B5-H 1 CNS1 0 0 -
ETen-B5-V 1 CNS1 0 1 12
ETenms-B5-H 1 CNS1 0 0 12
ETenms-B5-V 1 CNS1 0 1 14
EUC-H 1 Japan1 1 0 -
EUC-V 1 Japan1 0 1 16
Ext-RKSJ-H 1 Japan1 2 0 -
Ext-RKSJ-V 1 Japan1 0 1 18
GB-EUC-H 1 GB1 0 0 -
GB-EUC-V 1 GB1 0 1 20
GBK-EUC-H 1 GB1 2 0 -
GBK-EUC-V 1 GB1 1 1 22
GBpc-EUC-H 1 GB1 0 0 -
GBpc-EUC-V 1 GB1 0 1 24
GBT-EUC-H 1 GB1 1 0 -
GBT-EUC-V 1 GB1 1 1 26
H 1 Japan1 1 0 -
Identity-H 1 Identity 0 0 -
Identity-V 1 Identity 0 1 -
KSC-EUC-H 1 Korea1 0 0 -
KSC-EUC-V 1 Korea1 0 1 31
KSCms-UHC-H 1 Korea1 1 0 -
KSCms-UHC-HW-H 1 Korea1 1 0 -
KSCms-UHC-HW-V 1 Korea1 1 1 34
KSCms-UHC-V 1 Korea1 1 1 33
KSCpc-EUC-H 1 Korea1 0 0 -
UniCNS-UCS2-H 1 CNS1 0 0 -
UniCNS-UCS2-V 1 CNS1 0 1 38
UniGB-UCS2-H 1 GB1 2 0 -
UniGB-UCS2-V 1 GB1 1 1 40
UniJIS-UCS2-H 1 Japan1 2 0 -
UniJIS-UCS2-HW-H 1 Japan1 2 0 42
UniJIS-UCS2-HW-V 1 Japan1 2 1 42
UniJIS-UCS2-V 1 Japan1 2 1 42
UniKS-UCS2-H 1 Korea1 1 0 -
UniKS-UCS2-V 1 Korea1 1 1 46
V 1 Japan1 0 1 28
ETHK-B5-H 2 CNS1 3 0 -
ETHK-B5-V 2 CNS1 0 1 49
GBK2K-H 2 GB1 4 0 -
GBK2K-V 2 GB1 4 1 51
GBKp-EUC-H 2 GB1 2 0 -
GBKp-EUC-V 2 GB1 1 1 53
HKdla-B5-H 2 CNS1 1 0 -
HKdla-B5-V 2 CNS1 0 1 55
HKdlb-B5-H 2 CNS1 1 0 -
HKdlb-B5-V 2 CNS1 0 1 57
HKgccs-B5-H 2 CNS1 1 0 -
HKgccs-B5-V 2 CNS1 0 1 59
HKm314-B5-H 2 CNS1 1 0 -
HKm314-B5-V 2 CNS1 0 1 61
HKm471-B5-H 2 CNS1 1 0 -
HKm471-B5-V 2 CNS1 0 1 63
HKscs-B5-H 2 CNS1 3 0 -
HKscs-B5-V 2 CNS1 0 1 65
UniCNS-UCS2-H 2 CNS1 3 0 -
UniCNS-UCS2-V 2 CNS1 0 1 67
UniGB-UCS2-H 2 GB1 4 0 -
UniGB-UCS2-V 2 GB1 1 1 69
UniJIS-UCS2-H 2 Japan1 4 0 -
UniJIS-UCS2-HW-H 2 Japan1 2 0 71
UniJIS-UCS2-HW-V 2 Japan1 4 1 71
UniJIS-UCS2-V 2 Japan1 4 1 71
UniKS-UCS2-H 2 Korea1 1 0 -
UniKS-UCS2-V 2 Korea1 1 1 75
ETHK-B5-H 4 CNS1 4 0 -
ETHK-B5-V 4 CNS1 4 1 77
EUC-V 4 Japan1 1 1 16
Ext-RKSJ-V 4 Japan1 2 1 18
GB-EUC-V 4 GB1 0 1 20
GBKp-EUC-V 4 GB1 2 1 53
HKdla-B5-V 4 CNS1 1 1 55
HKdlb-B5-V 4 CNS1 1 1 57
HKgccs-B5-V 4 CNS1 1 1 59
HKm314-B5-V 4 CNS1 1 1 61
HKm471-B5-V 4 CNS1 1 1 63
HKscs-B5-H 4 CNS1 4 0 -
HKscs-B5-V 4 CNS1 4 1 88
UniCNS-UCS2-V 4 CNS1 3 1 67
UniCNS-UTF16-H 4 CNS1 4 0 -
UniCNS-UTF16-V 4 CNS1 4 1 91
UniGB-UCS2-V 4 GB1 4 1 69
UniGB-UTF16-H 4 GB1 4 0 -
UniGB-UTF16-V 4 GB1 4 1 94
UniJIS-UCS2-H 4 Japan1 4 0 -
UniJIS-UCS2-HW-H 4 Japan1 4 0 96
UniJIS-UCS2-HW-V 4 Japan1 4 1 96
UniJIS-UCS2-V 4 Japan1 4 1 96
UniJIS-UTF16-H 4 Japan1 5 0 -
UniJIS-UTF16-V 4 Japan1 5 1 100
UniKS-UTF16-H 4 Korea1 1 0 -
UniKS-UTF16-V 4 Korea1 1 1 102
V 4 Japan1 1 1 28
UniCNS-UTF16-H 8 CNS1 4 0 -
UniCNS-UTF16-V 8 CNS1 4 1 105
UniGB-UTF16-H 8 GB1 4 0 -
UniGB-UTF16-V 8 GB1 4 1 107
UniJIS-UTF16-H 8 Japan1 6 0 -
UniJIS-UTF16-V 8 Japan1 6 1 109
ETHK-B5-H 16 CNS1 5 0 -
ETHK-B5-V 16 CNS1 5 1 111
GBK2K-H 16 GB1 5 0 -
GBK2K-V 16 GB1 5 1 113
HKscs-B5-H 16 CNS1 5 0 -
HKscs-B5-V 16 CNS1 5 1 115
UniCNS-UTF16-H 16 CNS1 5 0 -
UniCNS-UTF16-V 16 CNS1 5 1 117
UniCNS-UTF32-H 16 CNS1 5 0 -
UniCNS-UTF32-V 16 CNS1 5 1 119
UniCNS-UTF8-H 16 CNS1 5 0 -
UniCNS-UTF8-V 16 CNS1 5 1 121
UniGB-UTF16-H 16 GB1 4 0 -
UniGB-UTF16-V 16 GB1 5 1 123
UniGB-UTF32-H 16 GB1 5 0 -
UniGB-UTF32-V 16 GB1 5 1 125
UniGB-UTF8-H 16 GB1 4 0 -
UniGB-UTF8-V 16 GB1 5 1 127
UniJIS-UTF16-H 16 Japan1 6 0 -
UniJIS-UTF16-V 16 Japan1 6 1 129
UniKS-UTF16-H 16 Korea1 1 0 -
UniKS-UTF16-V 16 Korea1 1 1 131
"""


def parse_rows():
    rows = []
    for line in ROWS_TEXT.strip().splitlines():
        name, flag, ordering, supp, wmode, parent = line.split()
        rows.append((name, int(flag), ordering, int(supp), int(wmode),
                     None if parent == "-" else int(parent)))
    assert len(rows) == 133
    return rows


def find_file(name):
    for sub in sorted(os.listdir(CMAP_DIR)):
        path = os.path.join(CMAP_DIR, sub, name)
        if os.path.isfile(path):
            return path
        path = os.path.join(CMAP_DIR, sub)
        if sub == name and os.path.isfile(path):
            return path
    raise SystemExit("CMap %s not found under %s" % (name, CMAP_DIR))


TOKEN = re.compile(rb"<[0-9A-Fa-f]*>|/[^\s/<>\[\]()]+|[^\s/<>\[\]()]+")


def parse_file(name):
    """(usecmap name or None, list of (first, last, cid) in file order)."""
    data = open(find_file(name), "rb").read()
    toks = TOKEN.findall(data)
    use = None
    entries = []
    i = 0
    mode = None
    while i < len(toks):
        t = toks[i]
        if t == b"usecmap" and i > 0:
            use = toks[i - 1][1:].decode()
        elif t in (b"begincidrange", b"beginnotdefrange"):
            mode = 3
        elif t in (b"begincidchar", b"beginnotdefchar"):
            mode = 2
        elif t in (b"endcidrange", b"endnotdefrange", b"endcidchar", b"endnotdefchar"):
            mode = None
        elif mode == 3 and t.startswith(b"<"):
            lo, hi, cid = int(t[1:-1], 16), int(toks[i + 1][1:-1], 16), int(toks[i + 2])
            if toks[i - 1] == b"beginnotdefrange" or in_notdef(toks, i):
                for c in range(lo, hi + 1):
                    entries.append((c, c, cid))
            else:
                entries.append((lo, hi, cid))
            i += 3
            continue
        elif mode == 2 and t.startswith(b"<"):
            c = int(t[1:-1], 16)
            entries.append((c, c, int(toks[i + 1])))
            i += 2
            continue
        i += 1
    return use, entries


def in_notdef(toks, i):
    # walk back to the section opener
    j = i - 1
    while j >= 0 and not toks[j].startswith(b"begin"):
        j -= 1
    return j >= 0 and toks[j] == b"beginnotdefrange"


def resolve(name, parent_name):
    """Entries of a table: own entries over those of used CMaps that are not
    the parent row's CMap. Later (own) entries override earlier ones."""
    use, own = parse_file(name)
    layers = [own]
    seen = {name}
    while use and use != parent_name and use not in seen:
        seen.add(use)
        nxt, ents = parse_file(use)
        layers.append(ents)
        use = nxt
    if len(layers) == 1:
        ranges = sorted(own)
        ok = all(ranges[k][1] < ranges[k + 1][0] for k in range(len(ranges) - 1))
        if ok:
            return merge(ranges)
    # overlay: deepest layer first, own last
    m = {}
    for ents in reversed(layers):
        for lo, hi, cid in ents:
            for c in range(lo, hi + 1):
                m[c] = cid + (c - lo)
    out = []
    for c in sorted(m):
        out.append((c, c, m[c]))
    return merge(out)


def merge(ranges):
    out = []
    for lo, hi, cid in ranges:
        if out:
            plo, phi, pcid = out[-1]
            if lo == phi + 1 and cid == pcid + (phi - plo) + 1:
                out[-1] = (plo, hi, pcid)
                continue
        out.append((lo, hi, cid))
    return out


def varint(out, v):
    assert v >= 0
    while v >= 0x80:
        out.append((v & 0x7F) | 0x80)
        v >>= 7
    out.append(v)


def main():
    rows = parse_rows()
    tables = {}  # name -> index
    table_data = []
    row_table = []
    for idx, (name, flag, ordering, supp, wmode, parent) in enumerate(rows):
        parent_name = rows[parent][0] if parent is not None else None
        key = (name, parent_name)
        if key not in tables:
            tables[key] = len(table_data)
            table_data.append(resolve(name, parent_name))
        row_table.append(tables[key])
    total = sum(len(t) for t in table_data)
    head = struct.pack("<4sIII", b"QFCM", 2, len(table_data), total)
    dirs = b"".join(struct.pack("<I", len(t)) for t in table_data)
    # Per table, per range: the gap to the previous range's last code + 1,
    # the range length - 1, and the CID's difference to the previous range's
    # first CID (zigzag), each a little-endian base-128 number.
    out = bytearray()
    for t in table_data:
        prev_end, prev_cid = 0, 0
        for lo, hi, cid in t:
            varint(out, lo - prev_end)
            varint(out, hi - lo)
            d = cid - prev_cid
            varint(out, (d << 1) if d >= 0 else ((-d) << 1) - 1)
            prev_end, prev_cid = hi + 1, cid
    body = head + dirs + bytes(out)
    blob = zlib.compress(body, 9)
    with open(os.path.join(HERE, "..", "cmap_ranges.bin.z"), "wb") as f:
        f.write(blob)
    with open(os.path.join(HERE, "..", "cmap_rows.inc"), "w") as f:
        f.write("// Written by tools/gen_cmap_tables.py; do not edit.\n")
        f.write("// name, version flag, ordering, supplement, writing mode, parent row "
                "(-1 none), range table\n")
        for idx, (name, flag, ordering, supp, wmode, parent) in enumerate(rows):
            f.write('{"%s", %d, "%s", %d, %d, %d, %d},\n' % (
                name, flag, ordering, supp, wmode, -1 if parent is None else parent,
                row_table[idx]))
    sys.stderr.write("%d tables, %d ranges, %d bytes raw, %d compressed\n" % (
        len(table_data), total, len(body), len(blob)))


if __name__ == "__main__":
    main()

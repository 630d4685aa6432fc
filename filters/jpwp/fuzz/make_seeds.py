#!/usr/bin/env python3
"""Writes seed inputs of the JBW, WRT and OASYS fuzz entries into
corpus/jbw, corpus/wrt and corpus/oas: small documents built like the
tests' fixtures (tests/fixtures/make_fixtures.py) whose text carries every
control code the walks tell apart, and whose header/footer and note parts
carry every record tag. The entry takes its options from the input's
length, so a document comes in the lengths that switch ruled lines and the
walk limit on and off. Run from any folder; the files are committed.

    python3 make_seeds.py
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "fixtures"))
import make_fixtures as mf  # noqa: E402

put = mf.put
sj = mf.sj

# ---- JBW ----------------------------------------------------------------------

# Every code of the text walk: line ends, skipped triples, the 0x1E records
# of each size rule, 0x1F, the ruled-line flags after 0xFD and after 0xFE,
# the 0xFE line and paragraph codes, and text around them.
JBW_CODES = [
    sj("本文の始まり") + b"\x0a",
    b"\x11ab\x12cd\x1cef",
    b"\x1e\x00\x04\x00", b"\x1e\x02\x00\x00", b"\x1e\x06\x05\x00\x00",
    b"\x1e\x04" + b"\x00" * 8 + b"\x00\x00",
    b"\x1e\x05" + b"\x00" * 26 + b"\x02\x00xy",
    b"\x1e\x07" + b"\x00" * 26 + b"\x00\x00",
    b"\x1e\x80" + b"\x00" * 14 + b"\x40\x00\x00\x00",
    b"\x1e\x80" + b"\x00" * 10,
    b"\x1e\x09",
    b"\x1f\x00\x05\x00\x00", b"\x1f\x00\x00\x00\x00",
    b"\xfd#" + sj("罫") + b"\xfd#\xfd\x85\xfd,\xfd,\xfd,\xfd\x23\xfd\x2a\xfd\x01",
    b"\xfeA\xfeB\xfeE\xfeF\xfeG\xfeI\xfe\x0a\xfe\xfd#\xfe\xfd,\xfex",
    b"Latin text " + sj("全角ＡＢＣ") + b"\x0a",
]


def jbw_new(body, parts=()):
    """The 32-bit layout: link table in block 0, the text in the blocks
    after it, each part (kind, data) in blocks of its own."""
    start = 1536
    main = struct.pack("<I", len(body) + 4) + body
    chunks = [main[i:i + 512] for i in range(0, len(main), 512)]
    blocks = []  # (first block, data)
    nxt = 1
    for data in [main] + [d for _, d in parts]:
        n = max(1, (len(data) + 511) // 512)
        blocks.append((nxt, n, data))
        nxt += n
    last = nxt - 1
    f = bytearray(start + 512 * nxt)
    put(f, 0, mf.jbw_header(sj("種"), True))
    struct.pack_into("<HH", f, 224, start, 1024)
    struct.pack_into("<HH", f, 230, start, 512)
    struct.pack_into("<III", f, start, 0, last, 0xFFFFFFFF)
    links = [0xFFFFFFFF] * (last + 1)
    for first, n, _ in blocks:
        for b in range(first, first + n - 1):
            links[b] = b + 1
    put(f, start + 32, struct.pack("<%dI" % len(links), *links))
    kinds = [2] + [k for k, _ in parts]
    for i, ((first, n, data), kind) in enumerate(zip(blocks, kinds)):
        put(f, start + 512 * first, data)
        struct.pack_into("<HH", f, 1024 + 64 * i, 1, kind)
        struct.pack_into("<H", f, 1024 + 64 * i + 8, first)
        length = len(data) if kind == 2 else len(data) + 1
        struct.pack_into("<I", f, 1024 + 64 * i + 16, length)
    del chunks
    return bytes(f)


def head_foot():
    hf = bytearray(4)
    for tag, run in ((0x3072, sj("ヘッダー")), (0x3074, b"Footer"), (0x3080, b"other")):
        hf += struct.pack("<HI", tag, len(run) + 4) + run + b"\x00"
    hf += struct.pack("<HI", 0x3090, 0) + b"\x00\x30"
    return bytes(hf)


def notes():
    ns = [sj("注"), b"Note two"]
    part = bytearray(6) + struct.pack("<HI", 0x40A1, 0) + b"\x00\x00"
    part += struct.pack("<H", len(ns)) + b"\x00\x00"
    for n in ns:
        part += struct.pack("<I", len(n) + 10) + b"\x00\x00"
    for n in ns:
        part += struct.pack("<II", len(n), len(n) + 4) + n + b"\x00\x00"
    part += b"\x00" * 3 + struct.pack("<HI", 0x4022, 12) + b"inner\x00"
    part += b"\x00" * 3 + struct.pack("<HI", 0x40A1, 0) + b"\x00" * 6 + b"\x00\x00" + b"\x00\x00"
    part += b"\x00" * 3 + struct.pack("<HI", 0x4102, 0) + b"\x00" * 4
    nested = bytearray(mf.jbw_header(b"box", True))
    struct.pack_into("<HH", nested, 224, 256, 256)
    struct.pack_into("<HH", nested, 230, 256, 512)
    part += struct.pack("<I", len(nested)) + bytes(nested)
    part += b"\x00" * 3 + struct.pack("<HI", 0x4444, 0)
    return bytes(part)


def padded(data, rest):
    """data with zero bytes after it so that its length is rest modulo 4."""
    return data + b"\x00" * ((rest - len(data)) % 4)


def jbw_seeds():
    out = {}
    body = b"".join(JBW_CODES)
    doc = jbw_new(body, ((0, head_foot()), (16, notes())))
    for rest in (0, 1, 2):
        out["codes_%d.jtw" % rest] = padded(doc, rest)
    out["long_text.jtw"] = padded(jbw_new((sj("長い行") + b"\xfd\x83") * 200 + b"\x0a"), 1)
    # The 16-bit layout with the codes as its main text.
    saved = mf.MAIN_LINES
    mf.MAIN_LINES = [JBW_CODES[i] for i in (0, 1, 2, 6, 8, 11, 13, 14, 15)]
    try:
        old = mf.jbw4()
    finally:
        mf.MAIN_LINES = saved
    for rest in (1, 2):
        out["codes_old_%d.jsw" % rest] = padded(old, rest)
    return out


# ---- OASYS --------------------------------------------------------------------

def oas_doc(cell_lines, W=20, kana=1, table=True):
    head = bytearray(768)
    put(head, 0, b"\xF0\xF2\xF2\xD6\xC1\xE7")
    put(head, 523, b"".join(mf.jis("種") + [b"\x21\x21"] * 24))
    head[628] = W
    head[629] = W
    head[631] = kana
    put(head, 728, bytes([0x15, 0x08, 0x21, 0x14, 0x35]))
    put(head, 733, bytes([0x98, 0x01, 0x02, 0x03, 0x04]))
    line_size = 2 * W + 5
    per_block = 1024 // line_size
    lines = []
    for cells, word_a in cell_lines:
        cells = list(cells)[:W]
        cells += [b"\x00\x00"] * (W - len(cells))
        lines.append(b"".join(cells) + struct.pack(">HHB", word_a, 0, 0))
    blocks = [lines[i:i + per_block] for i in range(0, len(lines), per_block)]
    head[512] = len(blocks[-1])
    data = b"".join(b"".join(b).ljust(1024, b"\x00") for b in blocks)
    data += b"\xff\x00" + b"\x00" * 1022  # a block outside the run
    if table:
        t = bytearray(1024)
        put(t, 0, b"\xfe\x10")
        for page in range(4):
            for b, v in ((0x41, b"\x24\x22"), (0x42, b"\x14\x41"), (0x43, b"\x00\x41"),
                         (0x44, b"\x90\x00"), (0x45, b"\x05\x00")):
                put(t, 256 * page + 2 * b, v)
        data += bytes(t)
    return bytes(head) + data


def code(c):
    return struct.pack(">H", c)


def oas_seeds():
    out = {}
    para = [code(c) for c in (0x2F43, 0x2F2F, 0x3021, 0x2F55, 0x0000, 0x2F59, 0x2F5D, 0x3022,
                              0x2F7A, 0x2F7D)]
    marks = [code(c) for c in (0x2F22, 0x2020, 0x2F25, 0x2F2B, 0x2F4B, 0x2F4C, 0x2F30, 0x7F21,
                               0x2E6D, 0x2E70, 0x2830, 0x2833, 0x2221, 0x2474, 0x2857, 0x2A45,
                               0x3042)]
    ruled = [code(c) for c in (0x2C21, 0x2C41, 0x3021, 0x2C24, 0x2B62, 0x2C61, 0x2C64, 0x2D63,
                               0x2821, 0x2B70, 0x2D70)]
    han = [b"\xc1\xc2", b"\xa0\xa1", b"\xb1\xdf", b"\xc1\xa0"]
    ext = [code(0 << 10), code(4 << 10), code(6 << 10), code(7 << 10)]
    jis_han = [b"\xc1\xc2", b"\xc3\xc4", b"\xc5\xa0", b"\xc1\xc1"]
    jis_ext = [code(864), code(1 << 10 | 870), code(880), code(2 << 10 | 895)]
    other = [b"\xc1\xc2", b"\xc1\xc2"]
    other_ext = [code(500), code(1000)]
    low = [b"\x01\xc1", b"\x1f\x85", b"\x10\xa0", b"\x41\xc2", b"\x7f\xff"]
    lines = [
        (mf.jis("日本語"), 0),
        (para, 0),
        (marks, 0),
        (ruled, 0),
        (ruled[:1] + mf.jis("表"), 0),
        ([code(0x2C24)], 0),
        (han, 1), (ext, 0),
        (jis_han, 1), (jis_ext, 0),
        (other, 1), (other_ext, 0),
        (low, 0),
        ([code(0x2F22)] + mf.jis("改"), 0),
        ([code(0x2121)] * 3, 0),
    ]
    doc = oas_doc(lines * 3)
    for rest in (0, 1, 2):
        out["codes_%d.oas" % rest] = padded(doc, rest)
    out["kana2_narrow.oas"] = padded(oas_doc(lines, W=8, kana=2, table=False), 2)
    bad = bytearray(oas_doc([(mf.jis("旗"), 0)]))
    bad[768 + 2 * 20 + 4] = 1  # a line whose flag byte is set
    out["line_flag.oas"] = bytes(bad)
    out["word_a.oas"] = oas_doc([(han, 2), (ext, 0)])
    return out


# ---- WRT ----------------------------------------------------------------------

def rec(size, words):
    r = bytearray(size)
    for at, v in words.items():
        struct.pack_into(">H", r, at, v)
    return bytes(r)


def wrt_doc(index, texts, first_text=20):
    """The index chain from block 3 (normal blocks linked in order) and
    texts[i] = (segment, stamps, cell_quirk) as descriptor block
    first_text + 2 i and segment block first_text + 2 i + 1."""
    blocks = {}

    def normal(n, data, link=0):
        assert len(data) <= 254
        blocks[n] = data.ljust(254, b"\x00") + struct.pack(">H", link)

    chunks = [index[i:i + 254] for i in range(0, len(index), 254)]
    assert 3 + len(chunks) <= first_text
    for i, ch in enumerate(chunks):
        normal(3 + i, ch, 4 + i if i + 1 < len(chunks) else 0)
    n = first_text
    for segment, stamps, quirk in texts:
        runs = struct.pack(">HH", n + 1, len(segment))
        d = struct.pack(">II", 1, len(runs)) + runs + struct.pack(">II", 0, 0)
        table = b"".join(struct.pack(">B3xI", k, v) for k, v in stamps)
        if quirk:
            d += struct.pack(">I", 20) + b"\x00" * 20
        d += struct.pack(">I", len(table)) + table
        normal(n, d)
        normal(n + 1, segment)
        n += 2
    out = bytearray(256 * (n - 1))
    put(out, 0, b"\x00\x34\x00\x33\x00\x03\x00\x00\x00\x48\x00\x48\x00\x00\x00\x00")
    for k, b in blocks.items():
        put(out, (k - 1) * 256, b)
    return bytes(out)


INDEX_HEAD = struct.pack(">I", 0) + b"\x00" * 4 + struct.pack(">H", 0) + struct.pack(">II", 0, 0)


def wrt_seeds():
    out = {}
    T = lambda i: 20 + 2 * i  # noqa: E731 - descriptor block of text i
    index = INDEX_HEAD
    index += rec(103, {101: 0})                            # 1 -> 3
    index += rec(28, {2: 72, 26: T(0)})                    # 3: text kind 1 -> 9
    index += rec(51, {49: 0})                              # 9 -> 3
    index += rec(28, {26: 0})                              # 3: no block -> 10
    index += rec(63, {61: 2})                              # 10 -> 2
    index += rec(103, {101: 0})                            # 2 -> 3
    index += rec(28, {2: 5, 26: T(1)})                     # 3: text kind 2 -> 9
    index += rec(51, {49: 2})                              # 9 -> 4 (a 2 was seen)
    index += rec(91, {38: T(2), 80: 1, 89: 1})             # 4: table text, more -> 6
    index += rec(98, {}) + struct.pack(">I", 4) + b"\x00" * 14     # 6
    index += rec(28, {26: T(3)}) + rec(51, {49: 0})        # 7: cell text -> 7
    index += rec(28, {26: 0}) + rec(87, {85: 0xFFFF})      # 7: empty cell -> 6
    index += rec(98, {}) + struct.pack(">I", 0) + b"\x00" * 10     # 6
    index += rec(28, {26: T(4)}) + rec(51, {49: 0xFFFE})   # 7 -> 8
    index += rec(79, {26: T(5), 77: 0})                    # 8 -> 8
    index += rec(79, {26: T(6), 77: 2})                    # 8: end of the first pass
    index += rec(88, {80: 0, 86: 1})                       # 5: more cells -> 6
    index += rec(98, {}) + struct.pack(">I", 0) + b"\x00" * 10     # 6
    index += rec(28, {26: T(7)}) + rec(51, {49: 7})        # 7: end
    when = mf.mac(mf.datetime.datetime(1999, 12, 31, 23, 59, 0))
    codes = (b"a\x02b\x03c\x04d\x05e\x07f\x0bg\x0ch\x1fi" + sj("漢字") + b"\x0f\x0f\x0f"
             + bytes(range(21, 30)) + b"\x1f\x04\x05\x02" + sj("終") + b"\x03")
    stamps = [(k, when) for k in range(21, 30)] + [(21, 0), (99, when)]
    texts = [
        (codes, stamps, False),
        (sj("第二") + b"\x0f" + b"\x03", [], False),
        (sj("表") + b"\x0f\x0f\x0f\x03", [(23, 1)], False),
        (sj("セル") + b"\x0f\x15", [(21, when)], True),
        (b"cell two\x17", [(22, 0xFFFFFFFF)], False),
        (b"tail one\x03", [], False),
        (b"tail two\x03", [], False),
        (b"late cell", [], False),
    ]
    doc = wrt_doc(index, texts)
    for rest in (0, 1, 2):
        out["states_%d.wrt" % rest] = padded(doc, rest)
    # A run list longer than a block chain kept in memory: 2100 runs over one
    # segment, the descriptor linked over 34 blocks.
    runs = struct.pack(">HH", 60, 6) * 2100
    desc = struct.pack(">II", 1, len(runs)) + runs + struct.pack(">III", 0, 0, 0)
    parts = [desc[i:i + 254] for i in range(0, len(desc), 254)]
    index = INDEX_HEAD + rec(103, {101: 0}) + rec(28, {2: 72, 26: 20}) + rec(51, {49: 7})
    doc = bytearray(wrt_doc(index, []))
    doc = bytearray(doc.ljust(256 * 60, b"\x00"))
    for i, p in enumerate(parts):
        link = 21 + i if i + 1 < len(parts) else 0
        put(doc, (20 + i - 1) * 256, p.ljust(254, b"\x00") + struct.pack(">H", link))
    put(doc, 59 * 256, b"runs\x03x".ljust(256, b"\x00"))
    out["large_runs.wrt"] = bytes(doc)
    # A run block in the index chain that goes backwards.
    doc = bytearray(mf.wrt())
    struct.pack_into(">H", doc, 2 * 256 + 254, 0x10000 - 2)
    out["backwards.wrt"] = bytes(doc)
    return out


def main():
    for kind, seeds in (("jbw", jbw_seeds()), ("oas", oas_seeds()), ("wrt", wrt_seeds())):
        folder = os.path.join(HERE, "corpus", kind)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds.items():
            assert len(data) < 16384, name
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()

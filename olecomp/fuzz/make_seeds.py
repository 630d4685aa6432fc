#!/usr/bin/env python3
"""Writes the built seeds of olecrypt_fuzz into corpus/olecrypt and of
olecomp_fuzz into corpus/olecomp (the other seeds are the fixtures of
../tests/fixtures and the inputs fuzz runs found):

    python3 make_seeds.py

  ppt_capi_small.ppt   as ppt_capi.ppt (RC4 CryptoAPI, password "Secret1",
                       with an encrypted summary), but its summary streams
                       are small property sets instead of LibreOffice's,
                       whose thumbnail makes ppt_capi.ppt 450 KB: mutated
                       copies of this seed stay small.

  types.cfb, types_be.cfb  a summary set with a value of every type the
                       reader knows, alone and as a vector (variants
                       holding each scalar type), in both byte orders
  objects_deep.cfb     storages five levels deep, each with a
                       presentation stream, an object stream and a
                       document-summary set

Uses the encryptor of ../tests/fixtures/crypt (make_crypt.py, offcrypto.py)
and reads the source streams with the compound-file reader of the Word
filter's fixtures (filters/doc/tests/fixtures/cfb.py).
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "tests", "fixtures")
sys.path.insert(0, os.path.join(FIXTURES, "crypt"))
sys.path.insert(0, FIXTURES)
sys.path.insert(0, os.path.join(HERE, "..", "..", "filters", "doc", "tests", "fixtures"))
import cfb  # noqa: E402
import make_crypt as C  # noqa: E402
import cfbwriter as w  # noqa: E402
import struct  # noqa: E402


def stream(path, name):
    return cfb.read(path).get(name).data


SCALARS = {
    2: lambda e: struct.pack(e + "hH", -7, 0),        # VT_I2
    3: lambda e: struct.pack(e + "i", -70000),        # VT_I4
    11: lambda e: struct.pack(e + "hH", -1, 0),       # VT_BOOL
    18: lambda e: struct.pack(e + "HH", 65000, 0),    # VT_UI2
    19: lambda e: struct.pack(e + "I", 4000000000),   # VT_UI4
    20: lambda e: struct.pack(e + "q", -(1 << 40)),   # VT_I8
    21: lambda e: struct.pack(e + "Q", 1 << 60),      # VT_UI8
    22: lambda e: struct.pack(e + "i", -3),           # VT_INT
    23: lambda e: struct.pack(e + "I", 3),            # VT_UINT
    30: lambda e: struct.pack(e + "I", 4) + b"abc\0",  # VT_LPSTR
    31: lambda e: struct.pack(e + "I", 3) + ("ab\0".encode("utf-16-be" if e == ">" else "utf-16-le")),
    64: lambda e: struct.pack(e + "II", 0x12345678, 0x01C00000),  # VT_FILETIME
    65: lambda e: struct.pack(e + "I", 3) + b"xyz",   # VT_BLOB
    71: lambda e: struct.pack(e + "I", 0),            # VT_CF (unknown to the reader)
}


def vector(vt, count=3):
    """A vector of count values of one scalar type, packed as the reader
    expects (16-bit values without padding)."""
    def enc(e):
        body = struct.pack(e + "I", count)
        one = SCALARS[vt](e)
        if vt in (2, 11, 18):
            one = one[:2]
        return body + one * count
    return w.Value(0x1000 | vt, enc)


def variants():
    """A vector of variants, each a type word and a value, the last one a
    nested variant the reader refuses."""
    def enc(e):
        items = [vt for vt in SCALARS if vt != 71]
        body = struct.pack(e + "I", len(items) + 1)
        for vt in items:
            body += struct.pack(e + "I", vt) + SCALARS[vt](e)
        return body + struct.pack(e + "II", 12, 3)
    return w.Value(0x100C, enc)


def typed_set(big_endian):
    props = [(1, w.i2(1252))]
    pid = 2
    for vt in SCALARS:
        props.append((pid, w.Value(vt, SCALARS[vt])))
        pid += 1
    for vt in (2, 3, 11, 18, 19, 20, 21, 22, 23, 30, 31, 64):
        props.append((pid, vector(vt)))
        pid += 1
    props.append((pid, variants()))
    props.append((pid + 1, w.Value(0x1003, lambda e: struct.pack(e + "I", 0))))  # empty vector
    return w.property_set([(w.FMTID_SUMMARY, w.section(props)),
                           (w.FMTID_DOCSUMMARY, w.section(props[:6]))], big_endian=big_endian)


def olecomp_seeds():
    out = os.path.join(HERE, "corpus", "olecomp")
    for name, big in (("types.cfb", False), ("types_be.cfb", True)):
        layout = w.Layout([w.Stream(C.SI, typed_set(big)), w.Stream(C.DSI, typed_set(big))])
        w.write(os.path.join(out, name), layout)
    ds = w.property_set([(w.FMTID_DOCSUMMARY, w.section([(1, w.i2(932)), (2, w.lpstr("x"))]))])
    node = [w.Stream("\x02OlePres000", b"p" * 80), w.Stream("\x01Ole10Native", b"n" * 5000),
            w.Stream("CONTENTS", b"c" * 10)]
    for level in range(5, 0, -1):
        node = [w.Storage("ObjectPool" if level == 1 else "_%d" % level, node),
                w.Stream("\x01CompObj", b"o" * 30), w.Stream("Data%d" % level, b"d" * level)]
    layout = w.Layout(node + [w.Stream(C.DSI, ds)])
    w.write(os.path.join(out, "objects_deep.cfb"), layout)


def main():
    olecomp_seeds()
    ppt = os.path.join(FIXTURES, "office", "sample.ppt")
    cu = stream(ppt, "Current User")
    doc = stream(ppt, "PowerPoint Document")
    si = stream(os.path.join(FIXTURES, "ps_cp1252.cfb"), C.SI)
    dsi = stream(os.path.join(FIXTURES, "office", "sample.doc"), C.DSI)
    _, enc_cu, _, enc_doc, enc_pics, method = C.ppt_encrypt(
        cu, doc, C.synthetic_pictures(), "Secret1", 128)
    C.write_cfb(os.path.join(HERE, "corpus", "olecrypt", "ppt_capi_small.ppt"), {
        "Current User": enc_cu,
        "PowerPoint Document": enc_doc,
        "Pictures": enc_pics,
        "EncryptedSummary": C.encrypted_summary(method, [(C.SI, si), (C.DSI, dsi)]),
    })


if __name__ == "__main__":
    main()

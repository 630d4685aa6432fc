#!/usr/bin/env python3
"""Writes the built seeds of olecrypt_fuzz into corpus/olecrypt (the other
seeds are the fixtures of ../tests/fixtures/crypt and the inputs fuzz runs
found):

    python3 make_seeds.py

  ppt_capi_small.ppt   as ppt_capi.ppt (RC4 CryptoAPI, password "Secret1",
                       with an encrypted summary), but its summary streams
                       are small property sets instead of LibreOffice's,
                       whose thumbnail makes ppt_capi.ppt 450 KB: mutated
                       copies of this seed stay small.

Uses the encryptor of ../tests/fixtures/crypt (make_crypt.py, offcrypto.py)
and reads the source streams with the compound-file reader of the Word
filter's fixtures (filters/doc/tests/fixtures/cfb.py).
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "tests", "fixtures")
sys.path.insert(0, os.path.join(FIXTURES, "crypt"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "filters", "doc", "tests", "fixtures"))
import cfb  # noqa: E402
import make_crypt as C  # noqa: E402


def stream(path, name):
    return cfb.read(path).get(name).data


def main():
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

#!/usr/bin/env python3
"""Writes padded copies of documents as candidate seeds of doc_fuzz.

    python3 pad_seeds.py OUT_DIR FILE...

doc_fuzz picks the options, output and entry from the input's length (bits 0
to 6, see doc_fuzz.cpp); a compound file ignores bytes after its last
sector. So each FILE is written 128 times into OUT_DIR, padded with zero
bytes to every value of its length modulo 128: one copy per road. Merge them
into the corpus, which keeps only the copies that add coverage:

    scripts/fuzz.sh --merge doc OUT_DIR
"""

import os
import sys


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for path in sys.argv[2:]:
        with open(path, "rb") as f:
            data = f.read()
        stem = os.path.splitext(os.path.basename(path))[0]
        for road in range(128):
            pad = (road - len(data)) % 128
            name = "%s.%03d.doc" % (stem, road)
            with open(os.path.join(out, name), "wb") as f:
                f.write(data + b"\0" * pad)


if __name__ == "__main__":
    main()

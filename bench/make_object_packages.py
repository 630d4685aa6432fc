#!/usr/bin/env python3
"""Writes objects.docx: a document whose COUNT OLE objects (default 20,000)
all name one embedded part that inflates to SIZE bytes (default
200,000,000 zero bytes, about 200 KB deflated), for timing the embedded
objects against the dispatcher's budget of embedded documents through the
host:

    python3 make_object_packages.py OUTDIR [--count N] [--size BYTES]
    /usr/bin/time -v build/bin/quillframe OUTDIR/objects.docx --option 9000

The part is written out once, every object is charged against the budget
(1,000 documents, 1 GiB) before anything is written for it, and the
objects past the budget are refused with 4003; the run should take
seconds and hold one copy of the part on disk at most.

With --distinct, every object names a part of its own of 100 bytes that no
format is recognised in (distinct.docx, about 21 MB for 100,000 objects):
each object fails, and what the filter keeps per failed object shows in
the peak memory:

    python3 make_object_packages.py OUTDIR --distinct --count 100000
    /usr/bin/time -v build/bin/quillframe OUTDIR/distinct.docx --option 1000
"""

import argparse
import os
import random
import zipfile

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG_REL = "http://schemas.openxmlformats.org/package/2006/relationships"
CT = "http://schemas.openxmlformats.org/package/2006/content-types"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("outdir")
    ap.add_argument("--count", type=int, default=20000)
    ap.add_argument("--size", type=int, default=200000000)
    ap.add_argument("--distinct", action="store_true")
    a = ap.parse_args()
    os.makedirs(a.outdir, exist_ok=True)
    if a.distinct:
        distinct(a.outdir, a.count)
        return
    types = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="%s">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Default Extension="bin" ContentType="application/vnd.openxmlformats-officedocument.oleObject"/>'
             '<Override PartName="/word/document.xml" ContentType="application/'
             'vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>' % CT)
    rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="%s">'
            '<Relationship Id="rId1" Type="%s/officeDocument" Target="word/document.xml"/>'
            '</Relationships>' % (PKG_REL, R))
    doc_rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="%s">'
                '<Relationship Id="rIdX" Type="%s/oleObject" Target="embeddings/oleObject1.bin"/>'
                '</Relationships>' % (PKG_REL, R))
    obj = ('<w:p><w:r><w:object><o:OLEObject Type="Embed" ProgID="Package" r:id="rIdX"/>'
           '</w:object></w:r></w:p>')
    doc = ('<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="%s" xmlns:r="%s" '
           'xmlns:o="urn:schemas-microsoft-com:office:office"><w:body>'
           '<w:p><w:r><w:t>Body</w:t></w:r></w:p>%s</w:body></w:document>' % (W, R, obj * a.count))
    path = os.path.join(a.outdir, "objects.docx")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", types)
        z.writestr("_rels/.rels", rels)
        z.writestr("word/_rels/document.xml.rels", doc_rels)
        z.writestr("word/document.xml", doc)
        # Written in pieces: the whole part need not be held in memory.
        with z.open("word/embeddings/oleObject1.bin", "w") as part:
            block = bytes(1 << 20)
            left = a.size
            while left > 0:
                part.write(block[:min(left, len(block))])
                left -= len(block)
    print(path)


def distinct(outdir, count):
    types = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="%s">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Default Extension="bin" ContentType="application/vnd.openxmlformats-officedocument.oleObject"/>'
             '<Override PartName="/word/document.xml" ContentType="application/'
             'vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>' % CT)
    rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="%s">'
            '<Relationship Id="rId1" Type="%s/officeDocument" Target="word/document.xml"/>'
            '</Relationships>' % (PKG_REL, R))
    doc_rels = ['<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="%s">' % PKG_REL]
    objects = []
    for i in range(count):
        doc_rels.append('<Relationship Id="rId%d" Type="%s/oleObject" '
                        'Target="embeddings/oleObject%d.bin"/>' % (i + 2, R, i))
        objects.append('<w:p><w:r><w:object><o:OLEObject Type="Embed" ProgID="Package" '
                       'r:id="rId%d"/></w:object></w:r></w:p>' % (i + 2))
    doc_rels.append('</Relationships>')
    doc = ('<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="%s" xmlns:r="%s" '
           'xmlns:o="urn:schemas-microsoft-com:office:office"><w:body>'
           '<w:p><w:r><w:t>Body</w:t></w:r></w:p>%s</w:body></w:document>'
           % (W, R, "".join(objects)))
    path = os.path.join(outdir, "distinct.docx")
    rnd = random.Random(3)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", types)
        z.writestr("_rels/.rels", rels)
        z.writestr("word/_rels/document.xml.rels", "".join(doc_rels))
        z.writestr("word/document.xml", doc)
        for i in range(count):
            # Bytes no format is recognised in, and no plain text either.
            data = bytes([0xF7, 0x01, 0x00, 0x9C]) + bytes(rnd.randrange(256) for _ in range(96))
            z.writestr("word/embeddings/oleObject%d.bin" % i, data)
    print(path)


if __name__ == "__main__":
    main()

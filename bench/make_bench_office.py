#!/usr/bin/env python3
"""Writes a large text document for the docx and odt filters' benchmark.

    python3 make_bench_office.py OUT.docx|OUT.odt [--chars N]

About N characters of text (default 4,000,000) in paragraphs of varied
words, a heading every 50th paragraph, a two-cell table every 40th and a
footnote every 100th, as a flat OpenDocument text that LibreOffice headless
converts into OUT's format. Without soffice the package is written directly
(the same paragraphs, no styles). The output is the same for the same
arguments; it prints the number of paragraphs and the file size.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

WORDS = ("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi "
         "omicron pi rho sigma tau upsilon phi chi psi omega quarter ledger margin "
         "invoice river mountain station harbour signal").split()
NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"')


def paragraphs(chars):
    seed = 7
    total = 0
    n = 0
    while total < chars:
        words = []
        for _ in range(12 + n % 40):
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            words.append(WORDS[seed % len(WORDS)])
        text = " ".join(words) + "."
        total += len(text)
        n += 1
        yield n, text


def body(chars):
    out = []
    count = 0
    for n, text in paragraphs(chars):
        count = n
        if n % 50 == 0:
            out.append('<text:h text:outline-level="1">Section %d</text:h>' % n)
        elif n % 40 == 0:
            out.append('<table:table table:name="T%d"><table:table-column table:number-columns-repeated="2"/>'
                       '<table:table-row><table:table-cell><text:p>%s</text:p></table:table-cell>'
                       '<table:table-cell><text:p>cell %d</text:p></table:table-cell></table:table-row>'
                       '</table:table>' % (n, text, n))
        elif n % 100 == 1:
            out.append('<text:p>%s<text:note text:note-class="footnote"><text:note-citation>%d'
                       '</text:note-citation><text:note-body><text:p>note %d</text:p></text:note-body>'
                       '</text:note></text:p>' % (text, n, n))
        else:
            out.append("<text:p>%s</text:p>" % text)
    return "".join(out), count


def write_direct(out, xml_body):
    """The package without LibreOffice: an odt, or a docx of plain runs."""
    if out.endswith(".odt"):
        with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.text")
            z.writestr("content.xml", '<?xml version="1.0" encoding="UTF-8"?><office:document-content %s>'
                       '<office:body><office:text>%s</office:text></office:body>'
                       '</office:document-content>' % (NS, xml_body))
        return
    import re
    texts = re.findall(r"<text:[ph][^>]*>([^<]*)", xml_body)
    w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
    doc = ('<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="%s"><w:body>' % w +
           "".join("<w:p><w:r><w:t>%s</w:t></w:r></w:p>" % t for t in texts) + "</w:body></w:document>")
    rt = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" '
                   'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
        z.writestr("_rels/.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/'
                   'package/2006/relationships"><Relationship Id="rId1" Type="%s" Target="word/document.xml"/>'
                   '</Relationships>' % rt)
        z.writestr("word/document.xml", doc)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--chars", type=int, default=4000000)
    args = ap.parse_args()
    xml_body, count = body(args.chars)
    out = os.path.abspath(args.out)
    kind = "docx" if out.endswith(".docx") else "odt"
    soffice = shutil.which("soffice")
    if soffice:
        work = tempfile.mkdtemp(prefix="bench_office.")
        try:
            src = os.path.join(work, "bench.fodt")
            with open(src, "w", encoding="utf-8") as f:
                f.write('<?xml version="1.0" encoding="UTF-8"?><office:document %s office:version="1.3" '
                        'office:mimetype="application/vnd.oasis.opendocument.text"><office:body>'
                        '<office:text>%s</office:text></office:body></office:document>' % (NS, xml_body))
            target = "docx:MS Word 2007 XML" if kind == "docx" else "odt"
            subprocess.run([soffice, "-env:UserInstallation=file://%s/profile" % work, "--headless",
                            "--convert-to", target, "--outdir", work, src], check=True,
                           stdout=subprocess.DEVNULL)
            shutil.move(os.path.join(work, "bench." + kind), out)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    else:
        write_direct(out, xml_body)
    print("%d paragraphs, %d bytes" % (count, os.path.getsize(out)), file=sys.stderr)


if __name__ == "__main__":
    main()

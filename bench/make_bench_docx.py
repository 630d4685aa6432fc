#!/usr/bin/env python3
"""Writes a large Word document, and the same text as an OpenDocument text,
for the docx road's benchmark (bench/docx_large.sh).

    python3 make_bench_docx.py OUT.docx [OUT.odt] [--chars N]

About N characters of text (default 4,200,000) in paragraphs written the
way a word processor saves them: paragraph properties with a style and an
alignment, most paragraphs cut into a plain run, a bold or italic run with
its properties and another plain run, bookmark and proof marks between
runs here and there, a heading every 50th paragraph, a three-cell table row
with cell properties every 40th, a footnote reference every 100th (the
notes in the footnotes part), a header and a footer. The main part comes to
about 2.2 bytes of XML per character of text (over 9 MB at the default).
The OpenDocument file holds the same paragraphs, tables and notes with
spans where the runs are bold or italic, so that both files carry the same
text. Standard library only; the output is the same for the same
arguments. It prints the sizes of the files, of their main parts and of
the text.
"""

import argparse
import os
import sys
import zipfile

WORDS = ("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi "
         "omicron pi rho sigma tau upsilon phi chi psi omega quarter ledger margin "
         "invoice river mountain station harbour signal").split()

W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships"
REL_T = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
CT_W = "application/vnd.openxmlformats-officedocument.wordprocessingml."
ODF_NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
          'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"')


class Random:
    def __init__(self, seed):
        self.seed = seed

    def next(self):
        self.seed = (self.seed * 1103515245 + 12345) & 0x7FFFFFFF
        return self.seed


def paragraphs(chars):
    """(number, runs): runs are (text, kind) with kind 0 plain, 1 bold, 2 italic."""
    rnd = Random(7)
    total = 0
    n = 0
    while total < chars:
        n += 1
        words = [WORDS[rnd.next() % len(WORDS)] for _ in range(12 + n % 40)]
        # Most paragraphs have a bold or italic stretch of a few words
        # between two plain runs; every fifth is one plain run.
        if n % 5 == 0:
            runs = [(" ".join(words) + ".", 0)]
        else:
            start = 1 + rnd.next() % (len(words) - 6)
            size = 2 + rnd.next() % 4
            runs = [(" ".join(words[:start]) + " ", 0),
                    (" ".join(words[start:start + size]), 1 + n % 2),
                    (" " + " ".join(words[start + size:]) + ".", 0)]
        total += sum(len(t) for t, _ in runs)
        yield n, runs


def rsid(n):
    return "00%06X" % ((n * 2654435761) & 0xFFFFFF)


def w_run(text, kind, n):
    props = ""
    if kind:
        props = '<w:rPr>%s<w:sz w:val="22"/></w:rPr>' % ("<w:b/>" if kind == 1 else "<w:i/>")
    space = ' xml:space="preserve"' if text[:1] == " " or text[-1:] == " " else ""
    return "<w:r>%s<w:t%s>%s</w:t></w:r>" % (props, space, text)


def w_para(runs, n, style="BodyText", extra=""):
    out = ['<w:p><w:pPr><w:pStyle w:val="%s"/><w:jc w:val="both"/></w:pPr>' % style]
    for i, (text, kind) in enumerate(runs):
        if i == 1 and n % 7 == 0:
            out.append('<w:bookmarkStart w:id="%d" w:name="_Ref%d"/>' % (n, n))
        if i == 2 and n % 7 == 3:
            out.append('<w:proofErr w:type="spellStart"/>')
        out.append(w_run(text, kind, n + i))
        if i == 2 and n % 7 == 3:
            out.append('<w:proofErr w:type="spellEnd"/>')
        if i == 1 and n % 7 == 0:
            out.append('<w:bookmarkEnd w:id="%d"/>' % n)
    out.append(extra)
    out.append("</w:p>")
    return "".join(out)


def o_runs(runs):
    out = []
    for text, kind in runs:
        if kind:
            out.append('<text:span text:style-name="%s">%s</text:span>' % ("B" if kind == 1 else "I", text))
        else:
            out.append(text)
    return "".join(out)


def build(chars):
    doc, odt, notes, text_size = [], [], [], 0
    for n, runs in paragraphs(chars):
        text_size += sum(len(t) for t, _ in runs)
        if n % 50 == 0:
            doc.append(w_para([("Section %d" % n, 0)], n, "Heading1"))
            odt.append('<text:h text:outline-level="1">Section %d</text:h>' % n)
        elif n % 40 == 0:
            cell = ('<w:tc><w:tcPr><w:tcW w:w="3000" w:type="dxa"/><w:shd w:val="clear" w:color="auto" '
                    'w:fill="auto"/></w:tcPr>%s</w:tc>')
            doc.append('<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/><w:tblW w:w="9000" w:type="dxa"/>'
                       '<w:tblLook w:val="04A0"/></w:tblPr><w:tblGrid><w:gridCol w:w="3000"/>'
                       '<w:gridCol w:w="3000"/><w:gridCol w:w="3000"/></w:tblGrid><w:tr w:rsidR="%s">%s%s%s'
                       '</w:tr></w:tbl>' % (rsid(n), cell % w_para(runs, n), cell % w_para([("cell %d" % n, 1)], n),
                                            cell % w_para([("row %d" % n, 2)], n)))
            odt.append('<table:table table:name="T%d"><table:table-column table:number-columns-repeated="3"/>'
                       '<table:table-row><table:table-cell><text:p>%s</text:p></table:table-cell>'
                       '<table:table-cell><text:p><text:span text:style-name="B">cell %d</text:span></text:p>'
                       '</table:table-cell><table:table-cell><text:p><text:span text:style-name="I">row %d'
                       '</text:span></text:p></table:table-cell></table:table-row></table:table>'
                       % (n, o_runs(runs), n, n))
        elif n % 100 == 1:
            note = len(notes) + 1
            notes.append('<w:footnote w:id="%d"><w:p><w:pPr><w:pStyle w:val="FootnoteText"/></w:pPr><w:r>'
                         '<w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr><w:footnoteRef/></w:r><w:r>'
                         '<w:t xml:space="preserve"> note %d</w:t></w:r></w:p></w:footnote>' % (note, n))
            ref = ('<w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr><w:footnoteReference w:id="%d"/>'
                   '</w:r>' % note)
            doc.append(w_para(runs, n, extra=ref))
            odt.append('<text:p>%s<text:note text:id="ftn%d" text:note-class="footnote"><text:note-citation>'
                       '%d</text:note-citation><text:note-body><text:p> note %d</text:p></text:note-body>'
                       '</text:note></text:p>' % (o_runs(runs), note, note, n))
        else:
            doc.append(w_para(runs, n))
            odt.append("<text:p>%s</text:p>" % o_runs(runs))
    return "".join(doc), "".join(odt), notes, text_size


def write_docx(out, body, notes):
    sect = ('<w:sectPr><w:headerReference w:type="default" r:id="rIdH"/><w:footerReference w:type="default" '
            'r:id="rIdF"/><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1417" w:right="1417" '
            'w:bottom="1134" w:left="1417" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>')
    document = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n<w:document xmlns:w="%s" '
                'xmlns:r="%s"><w:body>%s%s</w:body></w:document>' % (W_NS, R_NS, body, sect))
    footnotes = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n<w:footnotes xmlns:w="%s">'
                 '<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>'
                 '<w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/>'
                 '</w:r></w:p></w:footnote>%s</w:footnotes>' % (W_NS, "".join(notes)))
    header = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n<w:hdr xmlns:w="%s"><w:p><w:r>'
              '<w:t>Quarterly ledger</w:t></w:r></w:p></w:hdr>' % W_NS)
    footer = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n<w:ftr xmlns:w="%s"><w:p><w:r>'
              '<w:t>Harbour station</w:t></w:r></w:p></w:ftr>' % W_NS)
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/'
                   'package/2006/content-types"><Default Extension="rels" ContentType="application/'
                   'vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType='
                   '"application/xml"/><Override PartName="/word/document.xml" ContentType="%sdocument.main+xml"/>'
                   '<Override PartName="/word/footnotes.xml" ContentType="%sfootnotes+xml"/>'
                   '<Override PartName="/word/header1.xml" ContentType="%sheader+xml"/>'
                   '<Override PartName="/word/footer1.xml" ContentType="%sfooter+xml"/></Types>'
                   % (CT_W, CT_W, CT_W, CT_W))
        z.writestr("_rels/.rels", '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="%s">'
                   '<Relationship Id="rId1" Type="%sofficeDocument" Target="word/document.xml"/>'
                   '</Relationships>' % (REL_NS, REL_T))
        z.writestr("word/_rels/document.xml.rels", '<?xml version="1.0" encoding="UTF-8"?><Relationships '
                   'xmlns="%s"><Relationship Id="rIdN" Type="%sfootnotes" Target="footnotes.xml"/>'
                   '<Relationship Id="rIdH" Type="%sheader" Target="header1.xml"/><Relationship Id="rIdF" '
                   'Type="%sfooter" Target="footer1.xml"/></Relationships>' % (REL_NS, REL_T, REL_T, REL_T))
        z.writestr("word/document.xml", document)
        z.writestr("word/footnotes.xml", footnotes)
        z.writestr("word/header1.xml", header)
        z.writestr("word/footer1.xml", footer)
    return len(document.encode("utf-8"))


def write_odt(out, body):
    content = ('<?xml version="1.0" encoding="UTF-8"?><office:document-content %s office:version="1.2">'
               '<office:automatic-styles><style:style style:name="B" style:family="text"><style:text-properties '
               'fo:font-weight="bold"/></style:style><style:style style:name="I" style:family="text">'
               '<style:text-properties fo:font-style="italic"/></style:style></office:automatic-styles>'
               '<office:body><office:text>%s</office:text></office:body></office:document-content>'
               % (ODF_NS, body))
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.text")
        z.writestr("META-INF/manifest.xml",
                   '<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:'
                   'opendocument:xmlns:manifest:1.0" manifest:version="1.2"><manifest:file-entry '
                   'manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>'
                   '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
                   '</manifest:manifest>')
        z.writestr("content.xml", content)
    return len(content.encode("utf-8"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("docx")
    ap.add_argument("odt", nargs="?")
    ap.add_argument("--chars", type=int, default=4200000)
    args = ap.parse_args()
    body, odt_body, notes, text_size = build(args.chars)
    part = write_docx(args.docx, body, notes)
    print("%s: %d bytes, main part %d bytes, %d characters of text"
          % (args.docx, os.path.getsize(args.docx), part, text_size), file=sys.stderr)
    if args.odt:
        part = write_odt(args.odt, odt_body)
        print("%s: %d bytes, main part %d bytes" % (args.odt, os.path.getsize(args.odt), part), file=sys.stderr)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes a .docx, a .xlsx and a .odt whose main part nests DEPTH elements
inside one another (default 1,000,000), for timing the XML layers and the
filters' walks over deep documents through the host:

    python3 make_deep_packages.py OUTDIR [--depth N]
    time build/bin/quillframe OUTDIR/deep.docx

The docx nests smart tags in a paragraph, the xlsx nests rich-text runs in
a shared string, the odt nests spans in a paragraph; each nested element
carries an attribute in a namespace declared on the part's root (so its
prefix is resolved at the root however deep the element is). Each has the
text "deep text" at the innermost level and "before" and "after" around
the nest.
"""

import argparse
import os
import zipfile

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
S = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
QF = 'xmlns:qf="urn:qf:deep"'
PKG_REL = "http://schemas.openxmlformats.org/package/2006/relationships"
CT = "http://schemas.openxmlformats.org/package/2006/content-types"


def nest(open_tag, close_tag, inner, depth):
    return open_tag * depth + inner + close_tag * depth


def write(path, parts):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts:
            info = zipfile.ZipInfo(name, (2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_STORED if name == "mimetype" else zipfile.ZIP_DEFLATED
            z.writestr(info, data)


def rels(items):
    return ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="%s">' % PKG_REL +
            "".join('<Relationship Id="%s" Type="%s" Target="%s"/>' % i for i in items) +
            "</Relationships>")


def docx(depth):
    run = '<w:r><w:t>%s</w:t></w:r>'
    body = ('<w:p>' + run % "before" + '</w:p><w:p>' +
            nest('<w:smartTag w:element="e" qf:level="1">', '</w:smartTag>', run % "deep text", depth) +
            '</w:p><w:p>' + run % "after" + '</w:p>')
    document = ('<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="%s" %s><w:body>%s'
                '</w:body></w:document>' % (W, QF, body))
    types = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="%s">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Override PartName="/word/document.xml" ContentType="application/'
             'vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>' % CT)
    return [("[Content_Types].xml", types),
            ("_rels/.rels", rels([("rId1", R + "/officeDocument", "word/document.xml")])),
            ("word/document.xml", document)]


def xlsx(depth):
    shared = ('<?xml version="1.0" encoding="UTF-8"?><sst xmlns="%s" %s count="3" uniqueCount="3">'
              '<si><t>before</t></si><si>%s</si><si><t>after</t></si></sst>' %
              (S, QF, nest('<r qf:level="1">', '</r>', '<t>deep text</t>', depth)))
    sheet = ('<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="%s"><sheetData>'
             '<row r="1"><c r="A1" t="s"><v>0</v></c></row>'
             '<row r="2"><c r="A2" t="s"><v>1</v></c></row>'
             '<row r="3"><c r="A3" t="s"><v>2</v></c></row></sheetData></worksheet>' % S)
    workbook = ('<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="%s" xmlns:r="%s"><sheets>'
                '<sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>' % (S, R))
    types = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="%s">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Override PartName="/xl/workbook.xml" ContentType="application/'
             'vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
             '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/'
             'vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
             '<Override PartName="/xl/sharedStrings.xml" ContentType="application/'
             'vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>' % CT)
    return [("[Content_Types].xml", types),
            ("_rels/.rels", rels([("rId1", R + "/officeDocument", "xl/workbook.xml")])),
            ("xl/workbook.xml", workbook),
            ("xl/_rels/workbook.xml.rels",
             rels([("rId1", R + "/worksheet", "worksheets/sheet1.xml"),
                   ("rId2", R + "/sharedStrings", "sharedStrings.xml")])),
            ("xl/worksheets/sheet1.xml", sheet),
            ("xl/sharedStrings.xml", shared)]


def odt(depth):
    office = "urn:oasis:names:tc:opendocument:xmlns:office:1.0"
    text = "urn:oasis:names:tc:opendocument:xmlns:text:1.0"
    content = ('<?xml version="1.0" encoding="UTF-8"?><office:document-content '
               'xmlns:office="%s" xmlns:text="%s" %s office:version="1.3"><office:body><office:text>'
               '<text:p>before</text:p><text:p>%s</text:p><text:p>after</text:p>'
               '</office:text></office:body></office:document-content>' %
               (office, text, QF, nest('<text:span qf:level="1">', '</text:span>', 'deep text', depth)))
    manifest = ('<?xml version="1.0" encoding="UTF-8"?><manifest:manifest '
                'xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">'
                '<manifest:file-entry manifest:full-path="/" manifest:media-type="'
                'application/vnd.oasis.opendocument.text"/>'
                '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
                '</manifest:manifest>')
    return [("mimetype", "application/vnd.oasis.opendocument.text"),
            ("content.xml", content),
            ("META-INF/manifest.xml", manifest)]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("outdir")
    ap.add_argument("--depth", type=int, default=1000000)
    args = ap.parse_args()
    os.makedirs(args.outdir, exist_ok=True)
    for name, make in (("deep.docx", docx), ("deep.xlsx", xlsx), ("deep.odt", odt)):
        path = os.path.join(args.outdir, name)
        write(path, make(args.depth))
        print(path, os.path.getsize(path))


if __name__ == "__main__":
    main()

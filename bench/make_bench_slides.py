#!/usr/bin/env python3
"""Writes a large presentation for the pptx filter's benchmark.

    python3 make_bench_slides.py OUT.pptx [--slides N] [--shapes M]

N slides (default 20) of M text boxes each (default 5,000), every box as a
presentation program writes it (names, geometry, body and run properties
around a paragraph of words), a table of 20 rows on each slide and a notes
page per slide. The package is written directly with zipfile: a slide of
thousands of shapes is what the benchmark is about, and converting one
takes an office suite minutes. The output is the same for the same
arguments; it prints the number of shapes and the file size.
"""

import argparse
import os
import sys
import zipfile

WORDS = ("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi "
         "omicron pi rho sigma tau upsilon phi chi psi omega quarter ledger margin "
         "invoice river mountain station harbour signal").split()
P = "http://schemas.openxmlformats.org/presentationml/2006/main"
A = "http://schemas.openxmlformats.org/drawingml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
STAMP = (2024, 1, 1, 0, 0, 0)


def rels(items):
    return '<Relationships xmlns="%s">%s</Relationships>' % (PKG, "".join(
        '<Relationship Id="%s" Type="%s/%s" Target="%s"/>' % (i, REL, k, t) for i, k, t in items))


def run(text, bold=False):
    return ('<a:r><a:rPr lang="en-US" sz="1800" b="%d" dirty="0"><a:solidFill><a:srgbClr '
            'val="1F497D"/></a:solidFill><a:latin typeface="Calibri"/><a:cs typeface="Arial"/>'
            '</a:rPr><a:t>%s</a:t></a:r>' % (1 if bold else 0, text))


def paragraph(runs):
    return ('<a:p><a:pPr algn="l"><a:lnSpc><a:spcPct val="100000"/></a:lnSpc></a:pPr>%s'
            '<a:endParaRPr lang="en-US" sz="1800" dirty="0"/></a:p>' % "".join(runs))


def text_box(n, words):
    return ('<p:sp><p:nvSpPr><p:cNvPr id="%d" name="TextBox %d"/><p:cNvSpPr txBox="1"/><p:nvPr/>'
            '</p:nvSpPr><p:spPr><a:xfrm><a:off x="%d" y="%d"/><a:ext cx="2286000" cy="369332"/>'
            '</a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:noFill/></p:spPr>'
            '<p:txBody><a:bodyPr wrap="square" rtlCol="0"><a:spAutoFit/></a:bodyPr><a:lstStyle/>'
            '%s</p:txBody></p:sp>' % (n + 2, n, (n * 7919) % 9000000, (n * 104729) % 6000000,
                                      paragraph([run(words[0], True), run(" " + " ".join(words[1:]))])))


def table(rows):
    cells = []
    for r in range(rows):
        tcs = "".join('<a:tc><a:txBody><a:bodyPr/><a:lstStyle/>%s</a:txBody><a:tcPr/></a:tc>'
                      % paragraph([run("r%dc%d" % (r, c))]) for c in range(3))
        cells.append('<a:tr h="370840">%s</a:tr>' % tcs)
    return ('<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="1" name="Table"/><p:cNvGraphicFramePr>'
            '<a:graphicFrameLocks noGrp="1"/></p:cNvGraphicFramePr><p:nvPr/></p:nvGraphicFramePr>'
            '<p:xfrm><a:off x="0" y="0"/><a:ext cx="1" cy="1"/></p:xfrm><a:graphic><a:graphicData '
            'uri="http://schemas.openxmlformats.org/drawingml/2006/table"><a:tbl><a:tblPr '
            'firstRow="1" bandRow="1"/><a:tblGrid><a:gridCol w="1"/><a:gridCol w="1"/><a:gridCol '
            'w="1"/></a:tblGrid>%s</a:tbl></a:graphicData></a:graphic></p:graphicFrame>'
            % "".join(cells))


def part(root, shapes):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<p:%s xmlns:a="%s" '
            'xmlns:r="%s" xmlns:p="%s"><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/>'
            '<p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>%s</p:spTree></p:cSld></p:%s>'
            % (root, A, REL, P, shapes, root))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--slides", type=int, default=20)
    ap.add_argument("--shapes", type=int, default=5000)
    a = ap.parse_args()
    seed = 5
    files = []
    pres_rels = []
    ids = []
    for s in range(a.slides):
        boxes = []
        for n in range(a.shapes):
            words = []
            for _ in range(3 + n % 9):
                seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
                words.append(WORDS[seed % len(WORDS)])
            boxes.append(text_box(n, words))
        files.append(("ppt/slides/slide%d.xml" % (s + 1), part("sld", table(20) + "".join(boxes))))
        files.append(("ppt/slides/_rels/slide%d.xml.rels" % (s + 1),
                      rels([("rIdN", "notesSlide", "../notesSlides/notesSlide%d.xml" % (s + 1))])))
        files.append(("ppt/notesSlides/notesSlide%d.xml" % (s + 1), part(
            "notes", text_box(0, ["note", "of", "slide", str(s + 1)]))))
        pres_rels.append(("rId%d" % (s + 1), "slide", "slides/slide%d.xml" % (s + 1)))
        ids.append('<p:sldId id="%d" r:id="rId%d"/>' % (256 + s, s + 1))
    content_types = (
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/'
        'vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/ppt/presentation.xml" ContentType="application/'
        'vnd.openxmlformats-officedocument.presentationml.presentation.main+xml"/></Types>')
    with zipfile.ZipFile(a.out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in [("[Content_Types].xml", content_types),
                           ("_rels/.rels", rels([("rId1", "officeDocument",
                                                  "ppt/presentation.xml")])),
                           ("ppt/presentation.xml", '<p:presentation xmlns:p="%s" xmlns:r="%s">'
                            '<p:sldIdLst>%s</p:sldIdLst></p:presentation>' % (P, REL, "".join(ids))),
                           ("ppt/_rels/presentation.xml.rels", rels(pres_rels))] + files:
            info = zipfile.ZipInfo(name, STAMP)
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)
    print("%d shapes, %d bytes" % (a.slides * a.shapes, os.path.getsize(a.out)), file=sys.stderr)


if __name__ == "__main__":
    main()

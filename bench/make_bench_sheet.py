#!/usr/bin/env python3
"""Writes a large workbook for the xlsx filter's benchmark.

    python3 make_bench_sheet.py OUT.xlsx [--rows N]

N rows (default 100,000) of ten columns: words from a small pool (shared
strings), decimals, integers, percentages and dates, as a flat OpenDocument
spreadsheet that LibreOffice headless converts into OUT. Without soffice
the package is written directly (the same cells, shared strings and a date
format). The output is the same for the same arguments; it prints the
number of rows and the file size.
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


def rows(n):
    seed = 11
    for r in range(n):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        w1 = WORDS[seed % len(WORDS)]
        w2 = WORDS[(seed >> 7) % len(WORDS)]
        day = 40000 + (seed % 5000)
        yield (w1, (seed % 100000) / 100.0, r + 1, (seed % 1000) / 1000.0, day,
               w2, (seed % 7919) * 1.25, -(seed % 313), "%s %s" % (w1, w2), (seed % 97) / 7.0)


def iso(day):
    import datetime
    return (datetime.date(1899, 12, 30) + datetime.timedelta(days=day)).isoformat()


def fods(n):
    head = ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document '
            'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
            'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
            'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" '
            'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" office:version="1.2" '
            'office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
            '<office:automatic-styles><number:date-style style:name="N1"><number:year '
            'number:style="long"/><number:text>/</number:text><number:month/><number:text>/'
            '</number:text><number:day/></number:date-style><number:percentage-style '
            'style:name="N2"><number:number number:decimal-places="1" number:min-integer-digits="1"/>'
            '<number:text>%</number:text></number:percentage-style>'
            '<style:style style:name="ce1" style:family="table-cell" style:data-style-name="N1"/>'
            '<style:style style:name="ce2" style:family="table-cell" style:data-style-name="N2"/>'
            '</office:automatic-styles><office:body><office:spreadsheet>'
            '<table:table table:name="Data">')
    yield head

    def s(t):
        return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % t

    def f(v, style=""):
        st = ' table:style-name="%s"' % style if style else ""
        kind = "percentage" if style == "ce2" else "float"
        return '<table:table-cell%s office:value-type="%s" office:value="%r"/>' % (st, kind, v)

    for row in rows(n):
        w1, a, i, p, day, w2, b, neg, words, c = row
        yield ("<table:table-row>" + s(w1) + f(a) + f(i) + f(p, "ce2") +
               '<table:table-cell table:style-name="ce1" office:value-type="date" '
               'office:date-value="%s"/>' % iso(day) + s(w2) + f(b) + f(neg) + s(words) + f(c) +
               "</table:table-row>")
    yield "</table:table></office:spreadsheet></office:body></office:document>\n"


def write_direct(path, n):
    strings = {}

    def sid(t):
        if t not in strings:
            strings[t] = len(strings)
        return strings[t]

    main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    pkg = "http://schemas.openxmlformats.org/package/2006/relationships"
    cols = "ABCDEFGHIJ"
    out = ['<worksheet xmlns="%s"><sheetData>' % main]
    for r, row in enumerate(rows(n), 1):
        cells = []
        for k, v in enumerate(row):
            ref = "%s%d" % (cols[k], r)
            if isinstance(v, str):
                cells.append('<c r="%s" t="s"><v>%d</v></c>' % (ref, sid(v)))
            elif k == 4:
                cells.append('<c r="%s" s="1"><v>%d</v></c>' % (ref, v))
            elif k == 3:
                cells.append('<c r="%s" s="2"><v>%r</v></c>' % (ref, v))
            else:
                cells.append('<c r="%s"><v>%r</v></c>' % (ref, v))
        out.append('<row r="%d">%s</row>' % (r, "".join(cells)))
    out.append("</sheetData></worksheet>")
    sst = "".join("<si><t>%s</t></si>" % t for t in strings)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
                   'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.'
                   'openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/></Types>')
        z.writestr("_rels/.rels", '<Relationships xmlns="%s"><Relationship Id="r1" Type="%s/'
                   'officeDocument" Target="xl/workbook.xml"/></Relationships>' % (pkg, rel))
        z.writestr("xl/workbook.xml", '<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet '
                   'name="Data" sheetId="1" r:id="s1"/></sheets></workbook>' % (main, rel))
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<Relationships xmlns="%s"><Relationship Id="s1" Type="%s/worksheet" '
                   'Target="sheet1.xml"/><Relationship Id="st" Type="%s/styles" Target="styles.xml"/>'
                   '<Relationship Id="ss" Type="%s/sharedStrings" Target="sst.xml"/>'
                   '</Relationships>' % (pkg, rel, rel, rel))
        z.writestr("xl/styles.xml", '<styleSheet xmlns="%s"><cellXfs count="3"><xf numFmtId="0"/>'
                   '<xf numFmtId="14"/><xf numFmtId="10"/></cellXfs></styleSheet>' % main)
        z.writestr("xl/sst.xml", '<sst xmlns="%s">%s</sst>' % (main, sst))
        z.writestr("xl/sheet1.xml", "".join(out))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--rows", type=int, default=100000)
    a = ap.parse_args()
    soffice = shutil.which("soffice")
    if soffice:
        with tempfile.TemporaryDirectory() as tmp:
            src = os.path.join(tmp, "bench.fods")
            with open(src, "w", encoding="utf-8") as f:
                for piece in fods(a.rows):
                    f.write(piece)
            subprocess.run([soffice, "-env:UserInstallation=file://%s/profile" % tmp, "--headless",
                            "--convert-to", "xlsx", "--outdir", tmp, src], check=True,
                           stdout=subprocess.DEVNULL)
            shutil.move(os.path.join(tmp, "bench.xlsx"), a.out)
    else:
        write_direct(a.out, a.rows)
    print("%d rows, %d bytes" % (a.rows, os.path.getsize(a.out)), file=sys.stderr)


if __name__ == "__main__":
    main()

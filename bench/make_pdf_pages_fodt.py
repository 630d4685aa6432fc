#!/usr/bin/env python3
"""A flat ODF text document of N pages (default 2000), one short paragraph
per page, for the PDF object-layer benchmark; LibreOffice turns it into the
PDF that pdfobj_bench reads.

    python3 make_pdf_pages_fodt.py OUT.fodt [PAGES]
"""
import sys

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <style:style style:name="Break" style:family="paragraph">
   <style:paragraph-properties fo:break-before="page"/>
  </style:style>
 </office:automatic-styles>
 <office:body>
  <office:text>
"""
TAIL = """  </office:text>
 </office:body>
</office:document>
"""


def main():
    out = sys.argv[1]
    pages = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    with open(out, "w", encoding="utf-8") as f:
        f.write(HEAD)
        for i in range(pages):
            style = ' text:style-name="Break"' if i else ""
            f.write('   <text:p%s>Page %d of the object-layer benchmark: a line of text.</text:p>\n'
                    % (style, i + 1))
        f.write(TAIL)


if __name__ == "__main__":
    main()

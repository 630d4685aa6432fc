#!/usr/bin/env python3
"""A flat ODF text document holding about SIZE bytes of text (default 4 MB)
in paragraphs of ordinary sentences, for the PDF text benchmark;
LibreOffice turns it into the PDF that pdftext_bench reads:

    python3 make_pdf_text_fodt.py /tmp/pdftext.fodt [SIZE]
    soffice -env:UserInstallation=file:///tmp/lo-bench --headless \\
            --convert-to pdf --outdir /tmp /tmp/pdftext.fodt
"""
import sys

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:body>
  <office:text>
"""
TAIL = """  </office:text>
 </office:body>
</office:document>
"""
WORDS = ("the engine reads every page of the document and hands out its text items "
         "with their positions fonts and sizes while the filter joins them into lines "
         "numbers such as 1234 and 56.78 appear beside punctuation, quotes and dashes").split()


def main():
    out = sys.argv[1]
    size = int(sys.argv[2]) if len(sys.argv) > 2 else 4 * 1024 * 1024
    written = 0
    n = 0
    with open(out, "w", encoding="utf-8") as f:
        f.write(HEAD)
        while written < size:
            words = [WORDS[(n * 7 + k * 3) % len(WORDS)] for k in range(60)]
            para = "Paragraph %d: %s." % (n, " ".join(words))
            f.write("   <text:p>%s</text:p>\n" % para)
            written += len(para)
            n += 1
        f.write(TAIL)


if __name__ == "__main__":
    main()

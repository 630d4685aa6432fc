#!/usr/bin/env python3
"""Writes the built seeds of doc_fuzz into corpus/ (the other seeds are
fixtures of ../tests/fixtures and the inputs fuzz runs found):

    python3 make_seeds.py

  fields_kinds.doc     Word 97, one 16-bit piece: a field of each kind the
                       field reader tells apart (EQ with its switches, a
                       font switch, SYMBOL, MACROBUTTON, FORMTEXT, HYPERLINK,
                       FILENAME, TIME, a formula, a cell mark inside a code,
                       an unknown keyword, a field without result)
  fields_kinds8.doc    the same text in one 8-bit piece
  fields95.doc         the same fields in a Word 6/95 document, one byte per
                       character
  fields95_dbcs.doc    and two bytes per character, with units of the Word 95
                       code table in the results
  embedded_doc.doc     embedded.doc whose object storage holds a Word
                       document (the streams of basic.doc) instead of the
                       workbook, so that the filter converts a child of its
                       own format from a storage

The documents are built by ../tests/fixtures/wordbin.py with the helpers of
make_fixtures.py there, so two runs give the same bytes.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "tests", "fixtures")
sys.path.insert(0, FIXTURES)
import cfb  # noqa: E402
import make_fixtures as F  # noqa: E402
import wordbin as W  # noqa: E402
from wordbin import Piece  # noqa: E402

CORPUS = os.path.join(HERE, "corpus")

FIELDS = ("EQ over: \x13 EQ \\o(A,B) \x14\x15 bracket \x13 eq \\b(inner) \x15 "
          "array \x13 EQ \\a \\al (x,y) \x15 after.\r"
          "Font: \x13 \\f \"Arial Narrow\" (shown) \x15 and \x13 \\F Symbol (s) \x15.\r"
          "Symbol: \x13 SYMBOL 183 \\f \"Symbol\" \\s 10 \x14\xb7\x15 and \x13 symbol 42 \x15.\r"
          "Macro: \x13 MACROBUTTON Project.Module1.Run Press here \x15 and "
          "\x13 macrobutton x \x15.\r"
          "Form: \x13 FORMTEXT \x13 default \x15 \x14typed\x15 box \x13 formcheckbox \x14\x15.\r"
          "Link: \x13 HYPERLINK \"http://example.org/\" \\o \"tip\" \x14site\x15 "
          "\x13 hyperlink \\l mark \x14here\x15.\r"
          "Name: \x13 FILENAME \\p \x14C:\\Docs\\a.doc\x15 time \x13 TIME \\@ \"HH:mm\" \x1412:30\x15.\r"
          "Formula: \x13 = 2 * (3 + 4) \\# \"0,00\" \x1414,00\x15 date \x13 date \x142020\x15.\r"
          "Cell: \x13 REF a\x07b \x14r\x15 unknown \x13 NOSUCH x \x14kept?\x15 "
          "none \x13 AUTHOR \x15 page \x13 PAGE \x141\x15.\r")


def field_runs97(text):
    return [(i, i + 1, F.SPECIAL) for i, c in enumerate(text) if c in "\x13\x14\x15"]


def field_runs95(text):
    return [(i, i + 1, F.W6_SPECIAL) for i, c in enumerate(text) if c in "\x13\x14\x15"]


def out(name):
    return os.path.join(CORPUS, name)


def main():
    os.makedirs(CORPUS, exist_ok=True)
    W.build97(out("fields_kinds.doc"), {"main": FIELDS}, cp_runs=field_runs97(FIELDS))
    W.build97(out("fields_kinds8.doc"), {"main": FIELDS}, cp_runs=field_runs97(FIELDS),
              pieces=[Piece(len(FIELDS), narrow=True)])
    W.build95(out("fields95.doc"), {"main": FIELDS}, cp_runs=field_runs95(FIELDS))
    # Two bytes per character: code-table units (0x10xx, 0x20xx) and a
    # Shift_JIS unit in the results, which the field reader maps or writes
    # in the document's character set.
    dbcs = (FIELDS.replace("typed", "t\u1091\u1092d").replace("site", "s\u20b1\u93fa")
            .replace("kept?", "k\u8142"))
    W.build95(out("fields95_dbcs.doc"), {"main": dbcs}, cp_runs=field_runs95(dbcs),
              two_byte=True)

    root = cfb.read(os.path.join(FIXTURES, "embedded.doc"))
    obj = root.get("ObjectPool").children[0]
    for name in ("Workbook", "\x05SummaryInformation", "\x05DocumentSummaryInformation"):
        obj.remove(name)
    child = cfb.read(os.path.join(FIXTURES, "basic.doc"))
    for name in ("WordDocument", "1Table", "\x05SummaryInformation"):
        obj.children.append(cfb.Stream(name, child.get(name).data))
    cfb.write(out("embedded_doc.doc"), root)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes a message with many small attachments, as an Outlook message
(.msg) and as a MIME message (.eml), and a MIME message of as many small
text parts, for timing the mail filters on them.

    python3 bench/make_many_attachments.py COUNT OUT_STEM
        # writes OUT_STEM.msg, OUT_STEM.eml and OUT_STEM_text.eml

Each .msg attachment is a storage of three streams (its properties, its
long name and 16 bytes of data); each .eml attachment a base64 part; each
text part a quoted-printable UTF-8 line. Run the host on them, with and
without --option1 2 (attachments asked for), or bench/mail_bench.
"""

import os
import struct
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "filters", "doc", "tests", "fixtures"))
import cfb  # noqa: E402


def prop_stream(entries, header):
    data = b"\0" * header
    for prop_id, prop_type, value in entries:
        data += struct.pack("<HHI", prop_type, prop_id, 6) + struct.pack("<Q", value)
    return data


def message(count):
    kids = [cfb.Stream("__properties_version1.0", prop_stream([(0x3FDE, 3, 1252)], 32)),
            cfb.Stream("__substg1.0_001A001F", "IPM.Note".encode("utf-16-le")),
            cfb.Stream("__substg1.0_0037001F", "Many attachments".encode("utf-16-le")),
            cfb.Stream("__substg1.0_1000001F", "The body.\r\n".encode("utf-16-le"))]
    for i in range(count):
        kids.append(cfb.Storage("__attach_version1.0_#%08X" % i, [
            cfb.Stream("__properties_version1.0", prop_stream([], 8)),
            cfb.Stream("__substg1.0_3707001F", ("file%d.bin" % i).encode("utf-16-le")),
            cfb.Stream("__substg1.0_37010102", bytes(range(16)))]))
    return cfb.Storage("Root Entry", kids)


def mime(count):
    out = ["From: a@example.com\r\nSubject: Many attachments\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
           "--b\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nThe body.\r\n"]
    for i in range(count):
        out.append("--b\r\nContent-Type: application/octet-stream; name=\"file%d.bin\"\r\n"
                   "Content-Disposition: attachment; filename=\"file%d.bin\"\r\n"
                   "Content-Transfer-Encoding: base64\r\n\r\nAAECAwQFBgcICQoLDA0ODw==\r\n" % (i, i))
    out.append("--b--\r\n")
    return "".join(out).encode("ascii")


def mime_text(count):
    out = ["From: a@example.com\r\nSubject: Many text parts\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"]
    for i in range(count):
        out.append("--b\r\nContent-Type: text/plain; charset=utf-8\r\n"
                   "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                   "Text part %d, caf=C3=A9.\r\n" % i)
    out.append("--b--\r\n")
    return "".join(out).encode("ascii")


def main():
    count, stem = int(sys.argv[1]), sys.argv[2]
    cfb.write(stem + ".msg", message(count))
    with open(stem + ".eml", "wb") as f:
        f.write(mime(count))
    with open(stem + "_text.eml", "wb") as f:
        f.write(mime_text(count))


if __name__ == "__main__":
    main()

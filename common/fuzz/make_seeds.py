#!/usr/bin/env python3
"""Writes the seed inputs of xml_fuzz (corpus/xml) and zip_fuzz (corpus/zip):
small parts and packages that each take the parser or the reader down one
of its paths. Run from any folder; the files are committed."""
import io
import os
import struct
import zipfile
import zlib

here = os.path.dirname(os.path.abspath(__file__))

XML = {
    "plain": b'<?xml version="1.0" encoding="UTF-8"?>\n<r a="1" b=\'2\'><c>text &amp; &lt;more&gt;</c><d/></r>',
    "ns": b'<w:document xmlns:w="urn:w" xmlns="urn:d"><w:body><p w:val="x">a<![CDATA[<b>]]>b</p></w:body></w:document>',
    "dtd": b'<?xml version="1.0"?><!DOCTYPE r [<!ELEMENT r (#PCDATA|e)*><!ATTLIST r x CDATA "d" y (a|b) #IMPLIED>'
           b'<!ENTITY e "ent&#65;"><!ENTITY % p "x"><!NOTATION n SYSTEM "n">]><r>&e;&#x4E00;&#12354;</r>',
    "pi_comment": b'<?xml version="1.1" standalone="yes"?><?pi data?><!-- c --><r><?x y?><!--in--></r>',
    "external": b'<!DOCTYPE r SYSTEM "r.dtd" [<!ENTITY x SYSTEM "x.xml">]><r>&x;&undefined;</r>',
    "sjis": '<?xml version="1.0" encoding="Shift_JIS"?><r>\u65e5\u672c\u8a9e</r>'.encode("shift_jis"),
    "utf16": '\ufeff<?xml version="1.0" encoding="UTF-16"?><r a="\u00e9">\u00e9t\u00e9</r>'.encode("utf-16-le"),
    "html": b'<html><head><title>T</title><meta charset="iso-8859-1"></head><body><p>a<br>b<p>c&nbsp;d'
            b'<table><tr><td>1<td>2</table><script>if(a<b){}</script></body></html>',
    "xhtml": b'<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Strict//EN" "x.dtd"><html xmlns="http://www.w3.org/1999/xhtml">'
             b'<body><p>&eacute;&copy;</p></body></html>',
    "xinclude": b'<r xmlns:xi="http://www.w3.org/2001/XInclude"><xi:include href="other.xml" parse="text"/></r>',
    "damaged": b'<r><a x="1" x="2"></b><c>&#0;</c>',
    "deep": b"<a>" * 40 + b"t" + b"</a>" * 40,
    # 40 bytes: read as a .html stream. After the break, the walk's steps
    # close the document node itself with end tags at the top level.
    "html_top_end": b"&amp;<a b=1 b=2><x>" + b"<y>" * 7,
}


def local(name, data, method, flags=0, crc=None, csize=None, usize=None):
    crc = zlib.crc32(data) if crc is None else crc
    stored = data if method == 0 else zlib.compress(data)[2:-4]
    csize = len(stored) if csize is None else csize
    usize = len(data) if usize is None else usize
    return struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, flags, method, 0, 0, crc, csize, usize,
                       len(name), 0) + name + stored


def zips():
    out = {}
    for method, tag in ((zipfile.ZIP_STORED, "stored"), (zipfile.ZIP_DEFLATED, "deflated")):
        b = io.BytesIO()
        with zipfile.ZipFile(b, "w", method) as z:
            z.writestr("[Content_Types].xml", '<Types xmlns="urn:t"><Default Extension="xml"/></Types>')
            z.writestr("dir/", "")
            z.writestr("word/document.xml", "<d>" + "text " * 20 + "</d>")
            z.writestr("\u65e5\u672c.txt", "utf-8 name")
        out[tag] = b.getvalue()
    # A streamed member: sizes in a data descriptor after the data.
    data = b"descriptor data " * 4
    body = zlib.compress(data)[2:-4]
    rec = struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0x0008, 8, 0, 0, 0, 0, 0, 5, 0) + b"a.xml" + body
    rec += struct.pack("<IIII", 0x08074B50, zlib.crc32(data), len(body), len(data))
    out["descriptor"] = rec
    # Local headers only (no central directory), the last one cut short.
    out["no_directory"] = local(b"one.txt", b"first", 0) + local(b"two.txt", b"second" * 10, 8)[:40]
    # Sizes that point past the end.
    out["bad_sizes"] = local(b"big.bin", b"abc", 0, csize=0x7FFFFFF0, usize=0x7FFFFFF0)
    # Only an end of central directory record, with a comment.
    out["empty"] = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0, 0, 0, 0, 4) + b"note"
    # The directory names a member twice and one beyond the data.
    b = io.BytesIO()
    with zipfile.ZipFile(b, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("x.xml", "<x/>")
        z.writestr("x.xml", "<y/>")
    raw = bytearray(b.getvalue())
    out["duplicate"] = bytes(raw)
    raw[raw.rfind(b"PK\x01\x02") + 42] = 0xF0  # local header offset of the second entry
    out["bad_offset"] = bytes(raw)
    return out


def write(folder, items):
    os.makedirs(folder, exist_ok=True)
    for name, data in items.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


write(os.path.join(here, "corpus", "xml"), XML)
write(os.path.join(here, "corpus", "zip"), zips())

#!/usr/bin/env python3
"""Generates PfFontTables.inc: the engine code set's encoding tables, the
glyph-name table, the Symbol table, the glyph names of the standard
encoding and of the Symbol font's own (those their AFM files give their
codes) and the standard fonts' widths.

The encodings come from their definitions written out below and from
python's own codecs (MacRoman, cp1252); the widths from the AFM files of
the Debian package fonts-urw-base35, whose fonts are metric-compatible with
the 14 standard PDF fonts. Run where that package is installed:
    python3 gen_font_tables.py [AFM_DIR] > ../PfFontTables.inc
"""
import os
import sys
import unicodedata

AFM_DIR = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/fonts/type1/urw-base35"

# ---- the engine code set ------------------------------------------------------------
# cp1252, with 16 positions given to glyphs cp1252 lacks.
REASSIGNED = {
    0x01: "caron", 0x02: "hungarumlaut", 0x03: "dotlessi", 0x05: "Zcaron", 0x06: "zcaron",
    0x7F: "bullet", 0x80: "fraction", 0x81: "fi", 0x8D: "oe", 0x8E: "fl", 0x8F: "breve",
    0x90: "ring", 0x95: "ogonek", 0x9C: "dotaccent", 0x9D: "Lslash", 0x9E: "lslash",
}

# Glyph names whose character cannot be derived from a Unicode character
# name (letters with diacritics and plain letters are derived below).
NAMED = {
    "space": 0x20, "exclam": 0x21, "quotedbl": 0x22, "numbersign": 0x23, "dollar": 0x24,
    "percent": 0x25, "ampersand": 0x26, "quotesingle": 0x27, "parenleft": 0x28,
    "parenright": 0x29, "asterisk": 0x2A, "plus": 0x2B, "comma": 0x2C, "hyphen": 0x2D,
    "period": 0x2E, "slash": 0x2F, "zero": 0x30, "one": 0x31, "two": 0x32, "three": 0x33,
    "four": 0x34, "five": 0x35, "six": 0x36, "seven": 0x37, "eight": 0x38, "nine": 0x39,
    "colon": 0x3A, "semicolon": 0x3B, "less": 0x3C, "equal": 0x3D, "greater": 0x3E,
    "question": 0x3F, "at": 0x40, "bracketleft": 0x5B, "backslash": 0x5C,
    "bracketright": 0x5D, "asciicircum": 0x5E, "underscore": 0x5F, "grave": 0x60,
    "braceleft": 0x7B, "bar": 0x7C, "braceright": 0x7D, "asciitilde": 0x7E,
    "quotesinglbase": 0x201A, "florin": 0x192, "quotedblbase": 0x201E, "ellipsis": 0x2026,
    "dagger": 0x2020, "daggerdbl": 0x2021, "circumflex": 0x2C6, "perthousand": 0x2030,
    "guilsinglleft": 0x2039, "OE": 0x152, "oe": 0x153, "quoteleft": 0x2018,
    "quoteright": 0x2019, "quotedblleft": 0x201C, "quotedblright": 0x201D, "bullet": 0x2022,
    "endash": 0x2013, "emdash": 0x2014, "tilde": 0x2DC, "trademark": 0x2122,
    "guilsinglright": 0x203A, "exclamdown": 0xA1, "cent": 0xA2, "sterling": 0xA3,
    "currency": 0xA4, "yen": 0xA5, "brokenbar": 0xA6, "section": 0xA7, "dieresis": 0xA8,
    "copyright": 0xA9, "ordfeminine": 0xAA, "guillemotleft": 0xAB, "logicalnot": 0xAC,
    "registered": 0xAE, "macron": 0xAF, "degree": 0xB0, "plusminus": 0xB1,
    "twosuperior": 0xB2, "threesuperior": 0xB3, "acute": 0xB4, "mu": 0xB5,
    "paragraph": 0xB6, "periodcentered": 0xB7, "cedilla": 0xB8, "onesuperior": 0xB9,
    "ordmasculine": 0xBA, "guillemotright": 0xBB, "onequarter": 0xBC, "onehalf": 0xBD,
    "threequarters": 0xBE, "questiondown": 0xBF, "AE": 0xC6, "Eth": 0xD0, "multiply": 0xD7,
    "Oslash": 0xD8, "Thorn": 0xDE, "germandbls": 0xDF, "ae": 0xE6, "eth": 0xF0,
    "divide": 0xF7, "oslash": 0xF8, "thorn": 0xFE, "dotlessi": 0x131, "Lslash": 0x141,
    "lslash": 0x142, "caron": 0x2C7, "hungarumlaut": 0x2DD, "breve": 0x2D8, "ring": 0x2DA,
    "ogonek": 0x2DB, "dotaccent": 0x2D9, "fraction": 0x2044, "fi": 0xFB01, "fl": 0xFB02,
    "minus": 0x2212, "nbspace": 0xA0, "sfthyphen": 0xAD, "Euro": 0x20AC,
}
ACCENTS = {"acute": "ACUTE", "grave": "GRAVE", "circumflex": "CIRCUMFLEX",
           "dieresis": "DIAERESIS", "tilde": "TILDE", "ring": "RING ABOVE",
           "cedilla": "CEDILLA", "caron": "CARON"}


def unicode_of(name):
    if name in NAMED:
        return NAMED[name]
    if len(name) == 1 and name.isalpha():
        return ord(name)
    for acc, uname in ACCENTS.items():
        if name.endswith(acc) and len(name) == len(acc) + 1:
            base = name[0]
            case = "CAPITAL" if base.isupper() else "SMALL"
            try:
                return ord(unicodedata.lookup("LATIN %s LETTER %s WITH %s" % (case, base.upper(), uname)))
            except KeyError:
                return None
    return None


def engine_byte_of_unicode(u):
    for b, n in REASSIGNED.items():
        if NAMED.get(n) == u:
            return b
    if u == 0xAD:
        return 0x2D
    try:
        b = chr(u).encode("cp1252")[0]
    except UnicodeEncodeError:
        return 0
    return 0 if b in REASSIGNED else b


GLYPH_NAMES = """A AE AEsmall Aacute Aacutesmall Acircumflex Acircumflexsmall Acutesmall Adieresis
Adieresissmall Agrave Agravesmall Aring Aringsmall Asmall Atilde Atildesmall B Brevesmall Bsmall C
Caronsmall Ccedilla Ccedillasmall Cedillasmall Circumflexsmall Csmall D Dieresissmall Dotaccentsmall
Dsmall E Eacute Eacutesmall Ecircumflex Ecircumflexsmall Edieresis Edieresissmall Egrave
Egravesmall Esmall Eth Ethsmall F Fsmall G Gravesmall Gsmall H Hsmall Hungarumlautsmall I Iacute
Iacutesmall Icircumflex Icircumflexsmall Idieresis Idieresissmall Igrave Igravesmall Ismall J Jsmall
K Ksmall L Lslash Lslashsmall Lsmall M Macronsmall Msmall N Nsmall Ntilde Ntildesmall O OE OEsmall
Oacute Oacutesmall Ocircumflex Ocircumflexsmall Odieresis Odieresissmall Ogoneksmall Ograve
Ogravesmall Oslash Oslashsmall Osmall Otilde Otildesmall P Psmall Q Qsmall R Ringsmall Rsmall S
Scaron Scaronsmall Ssmall T Thorn Thornsmall Tildesmall Tsmall U Uacute Uacutesmall Ucircumflex
Ucircumflexsmall Udieresis Udieresissmall Ugrave Ugravesmall Usmall V Vsmall W Wsmall X Xsmall Y
Yacute Yacutesmall Ydieresis Ydieresissmall Ysmall Z Zcaron Zcaronsmall Zsmall a aacute acircumflex
acute adieresis ae agrave ampersand ampersandsmall aring asciicircum asciitilde asterisk asuperior
at atilde b backslash bar braceleft braceright bracketleft bracketright breve brokenbar bsuperior
bullet c caron ccedilla cedilla cent centinferior centoldstyle centsuperior circumflex colon
colonmonetary comma commainferior commasuperior copyright currency d dagger daggerdbl degree
dieresis divide dollar dollarinferior dollaroldstyle dollarsuperior dotaccent dotlessi dsuperior e
eacute ecircumflex edieresis egrave eight eightinferior eightoldstyle eightsuperior ellipsis emdash
endash equal esuperior eth exclam exclamdown exclamdownsmall exclamsmall f ff ffi ffl fi figuredash
five fiveeighths fiveinferior fiveoldstyle fivesuperior fl florin four fourinferior fouroldstyle
foursuperior fraction g germandbls grave greater guillemotleft guillemotright guilsinglleft
guilsinglright h hungarumlaut hyphen hypheninferior hyphensuperior i iacute icircumflex idieresis
igrave isuperior j k l less logicalnot lslash lsuperior m macron minus msuperior mu multiply n nine
nineinferior nineoldstyle ninesuperior nsuperior ntilde numbersign o oacute ocircumflex odieresis oe
ogonek ograve one onedotenleader oneeighth onefitted onehalf oneinferior oneoldstyle onequarter
onesuperior onethird ordfeminine ordmasculine oslash osuperior otilde p paragraph parenleft
parenleftinferior parenleftsuperior parenright parenrightinferior parenrightsuperior percent period
periodcentered periodinferior periodsuperior perthousand plus plusminus q question questiondown
questiondownsmall questionsmall quotedbl quotedblbase quotedblleft quotedblright quoteleft
quoteright quotesinglbase quotesingle r registered ring rsuperior rupiah s scaron section semicolon
seven seveneighths seveninferior sevenoldstyle sevensuperior six sixinferior sixoldstyle
sixsuperior slash space ssuperior sterling t thorn three threeeighths threeinferior threeoldstyle
threequarters threequartersemdash threesuperior tilde trademark tsuperior two twodotenleader
twoinferior twooldstyle twosuperior twothirds u uacute ucircumflex udieresis ugrave underscore v w
x y yacute ydieresis yen z zcaron zero zeroinferior zerooldstyle zerosuperior""".split()

GLYPH_EXCEPTIONS = {"Ccedillasmall": 0x01, "minus": 0x8A, "figuredash": 0x2D, "onefitted": 0x31}
for n in ("colonmonetary ff ffi ffl fiveeighths onedotenleader oneeighth onethird rupiah "
          "seveneighths threeeighths threequartersemdash twodotenleader twothirds").split():
    GLYPH_EXCEPTIONS[n] = 0
ACCENT_STEMS = {"Acute", "Breve", "Caron", "Cedilla", "Circumflex", "Dieresis", "Dotaccent",
                "Grave", "Hungarumlaut", "Macron", "Ogonek", "Ring", "Tilde"}


def glyph_byte(name):
    if name in GLYPH_EXCEPTIONS:
        return GLYPH_EXCEPTIONS[name]
    # These names are whole glyphs of their own, not a stem with a suffix.
    whole = {"twosuperior", "threesuperior", "onesuperior"}
    stem = name
    if name not in whole:
        for suffix in ("small", "oldstyle", "superior", "inferior"):
            if name.endswith(suffix) and len(name) > len(suffix):
                stem = name[: -len(suffix)]
                break
    if stem in ACCENT_STEMS:
        stem = stem.lower()
    for b, n in REASSIGNED.items():
        if n == stem:
            return b
    u = unicode_of(stem)
    if u is None:
        raise SystemExit("no character for glyph " + name)
    b = engine_byte_of_unicode(u)
    if b == 0:
        raise SystemExit("glyph %s has no engine byte" % name)
    return b


# ---- encodings ---------------------------------------------------------------------------
def winansi():
    t = [0] * 32 + list(range(32, 256))
    for c in (0x81, 0x8D, 0x8F, 0x90, 0x9D):
        t[c] = 0x7F
    t[0x8E], t[0x9C], t[0x9E], t[0xAD] = 0x05, 0x8D, 0x06, 0x2D
    return t


def standard():
    t = winansi()
    t[0x27], t[0xE6], t[0xE8], t[0xF1] = 0x92, 0x00, 0x9D, 0xE6
    return t


def macroman():
    t = [0] * 256
    for c in range(0x20, 256):
        if c == 0x7F:
            continue
        u = ord(bytes([c]).decode("mac_roman"))
        if c == 0xCA:
            u = 0x20  # the PDF standard's MacRomanEncoding gives space here
        if c == 0xDB:
            u = 0xA4  # and currency here (the codec answers euro)
        if u == 0xF8FF:
            continue  # the maker's logo
        t[c] = engine_byte_of_unicode(u)
    return t


def pairs(text):
    t = [0] * 256
    for item in text.split():
        a, b = item.split("->")
        if "-" in a:
            lo, hi = [int(x, 16) for x in a.split("-")]
            b0 = int(b.split("-")[0], 16)
            for i in range(lo, hi + 1):
                t[i] = b0 + (i - lo)
        else:
            t[int(a, 16)] = int(b, 16)
    return t


MACEXPERT = pairs("""20->20 21->21 22->02 23->A2 24->24 25->24 26->26 27->B4 28->28 29->29 2C->2C
2D->2D 2E->2E 2F->80 30-3B->30-3B 3F->3F 44->D0 47->BC 48->BD 49->BE 57->81 58->8E 5B->28 5D->29
5E->88 5F->2D 60->60 61-7A->41-5A 7C->31 7E->98 81->61 82->A2 87->C1 88->C0 89->C2 8A->C4 8B->C3
8C->C5 8D->01 8E->C9 8F->C8 90->CA 91->CB 92->CD 93->CC 94->CE 95->CF 96->D1 97->D3 98->D2 99->D4
9A->D6 9B->D5 9C->DA 9D->D9 9E->DB 9F->DC A1->38 A2->34 A3->33 A4->36 A5->38 A6->37 A7->8A A9->A2
AA->32 AC->A8 AE->01 AF->6F B0->35 B2->2C B3->2E B4->DD B6->24 B9->DE BB->39 BC->30 BD->05 BE->C6
BF->D8 C0->BF C1->31 C2->9D C9->B8 CF->8C D0->2D D1->2D D6->A1 D8->9F DA->B9 DB->B2 DC->B3 DD->34
DE->35 DF->36 E0->37 E1->39 E2->30 E4->65 E5->72 E6->74 E9->69 EA->73 EB->64 F1->6C F2->95 F3->8F
F4->AF F5->62 F6->6E F7->6D F8->2C F9->2E FA->9C FB->90""")

SYMBOL = [0] * 256
for i in range(0x20, 0x40):
    SYMBOL[i] = i
for item in """00:0020 03:002D 22:2200 24:2203 27:220D 40:2245 41:0041 42:0042 43:0058 44:2206
45:0045 46:03A6 47:0393 48:0048 49:0049 4A:03D1 4B:004B 4C:039B 4D:004D 4E:004E 4F:004F 50:03A0
51:0398 52:0050 53:03A3 54:0054 55:0059 56:03C2 57:03A9 58:039E 59:03A8 5A:007A 5B:005B 5C:2234
5D:005D 5E:22A5 5F:005F 60:00AF 61:03B1 62:03B2 63:03C7 64:03B4 65:03B5 66:03C6 67:03B3 68:03B7
69:03B9 6A:03D5 6B:03F0 6C:03BB 6D:03BC 6E:03BD 6F:03BF 70:03C0 71:03B8 72:03C1 73:03C3 74:03C4
75:03C5 76:03D6 77:03C9 78:03BE 79:03C8 7A:03B6 7B:007B 7C:007C 7D:007D 7E:007E A1:03D2 A2:00B4
A3:2264 A4:2215 A5:221E A6:0192 A7:2663 A8:2666 A9:2665 AA:2660 AB:2194 AC:2190 AD:2191 AE:2192
AF:2193 B0:2218 B1:00B1 B2:0022 B3:2265 B4:00D7 B5:221D B6:2202 B7:2219 B8:00F7 B9:2260 BA:2261
BB:2248 BC:22EF BD:007C BE:2014 BF:21B2 C0:2135 C1:2111 C2:211C C3:2118 C4:2297 C5:2295 C6:2205
C7:2229 C8:222A C9:2283 CA:2287 CB:2284 CC:2282 CD:2286 CE:2208 CF:2209 D0:2220 D1:2207 D2:00AE
D3:00A9 D4:2122 D5:220F D6:221A D7:00B7 D8:231D D9:2303 DA:2304 DB:21D4 DC:21D0 DD:21D1 DE:21D2
DF:21D3 E0:22C4 E1:2329 E2:2122 E3:00A9""".split():
    a, b = item.split(":")
    SYMBOL[int(a, 16)] = int(b, 16)

# ---- the standard fonts -----------------------------------------------------------------------
STD_FONTS = [
    ("Courier", "NimbusMonoPS-Regular"), ("Courier-Bold", "NimbusMonoPS-Bold"),
    ("Courier-BoldOblique", "NimbusMonoPS-BoldItalic"), ("Courier-Oblique", "NimbusMonoPS-Italic"),
    ("Helvetica", "NimbusSans-Regular"), ("Helvetica-Bold", "NimbusSans-Bold"),
    ("Helvetica-BoldOblique", "NimbusSans-BoldItalic"), ("Helvetica-Oblique", "NimbusSans-Italic"),
    ("Times-Roman", "NimbusRoman-Regular"), ("Times-Bold", "NimbusRoman-Bold"),
    ("Times-Italic", "NimbusRoman-Italic"), ("Times-BoldItalic", "NimbusRoman-BoldItalic"),
    ("Symbol", "StandardSymbolsPS"), ("ZapfDingbats", "D050000L"),
]


def read_afm(path):
    head, glyphs = {}, []
    with open(path, encoding="latin-1") as f:
        in_metrics = False
        for line in f:
            line = line.strip()
            if line.startswith("StartCharMetrics"):
                in_metrics = True
                continue
            if line.startswith("EndCharMetrics"):
                in_metrics = False
                continue
            if in_metrics:
                fields = dict(p.strip().split(" ", 1) for p in line.split(";") if p.strip())
                glyphs.append((int(fields["C"]), int(float(fields["WX"])), fields.get("N", "")))
            elif " " in line:
                k, v = line.split(" ", 1)
                head[k] = v
    return head, glyphs


def widths_of(afm, by_code):
    head, glyphs = afm
    w = [0] * 256
    if by_code:
        for c, wx, _ in glyphs:
            if 0 <= c < 256:
                w[c] = wx
        return w
    for _, wx, name in glyphs:
        u = unicode_of(name)
        if u is None:
            continue
        try:
            c = chr(u).encode("cp1252")[0]
        except UnicodeEncodeError:
            continue
        w[c] = wx
        if name == "space":
            w[0xA0] = wx
        if name == "hyphen":
            w[0xAD] = wx
    return w


def c_bytes(name, t, ctype="unsigned char", fmt="0x%02X", per=16):
    out = ["const %s %s[256] = {" % (ctype, name)]
    for i in range(0, 256, per):
        out.append("    " + ", ".join(fmt % v for v in t[i:i + per]) + ",")
    out.append("};")
    return "\n".join(out)


def print_names(table, names):
    print("const char* const %s[256] = {" % table)
    line = "   "
    for n in names:
        item = ' "%s",' % n
        if len(line) + len(item) > 100:
            print(line)
            line = "   "
        line += item
    print(line)
    print("};")


def main():
    print("// Generated by tools/gen_font_tables.py; do not edit.")
    print(c_bytes("STANDARD_ENCODING", standard()))
    print(c_bytes("WINANSI_ENCODING", winansi()))
    print(c_bytes("MACROMAN_ENCODING", macroman()))
    print(c_bytes("MACEXPERT_ENCODING", MACEXPERT))
    print(c_bytes("SYMBOL_TABLE", SYMBOL, "uint16_t", "0x%04X", 12))
    assert len(GLYPH_NAMES) == 378 and GLYPH_NAMES == sorted(GLYPH_NAMES)
    print("const GlyphNameRow STR_TO_GL_TBL[STR_TO_GL_TBL_SIZE] = {")
    line = "   "
    for n in GLYPH_NAMES:
        item = ' {"%s", 0x%02X},' % (n, glyph_byte(n))
        if len(line) + len(item) > 100:
            print(line)
            line = "   "
        line += item
    print(line)
    print("};")
    # Widths as runs (count, width): the rows repeat long stretches of one
    # value (zeros, and the fixed pitch of Courier).
    print("// Per font: the offset of its runs in kStdWidthRuns; runs are")
    print("// (count, width) pairs covering codes 0..255.")
    runs, offsets, metrics = [], [], []
    for i, (pdfname, urw) in enumerate(STD_FONTS):
        afm = read_afm(os.path.join(AFM_DIR, urw + ".afm"))
        w = widths_of(afm, i >= 12)
        offsets.append(len(runs))
        c = 0
        while c < 256:
            j = c
            while j < 256 and w[j] == w[c]:
                j += 1
            runs += [j - c, w[c]]
            c = j
        head = afm[0]
        bbox = [int(float(x)) for x in head.get("FontBBox", "0 0 0 0").split()]
        metrics.append((pdfname, float(head.get("ItalicAngle", "0")),
                        1 if head.get("IsFixedPitch", "false") == "true" else 0, bbox,
                        int(float(head.get("CapHeight", "0"))), int(float(head.get("Ascender", "0"))),
                        int(float(head.get("Descender", "0")))))
    offsets.append(len(runs))
    # The standard encoding's glyph names, from the AFM of a font encoded
    # by it: STANDARD_ENCODING above is the engine code set's fold of it.
    names = [""] * 256
    afm = read_afm(os.path.join(AFM_DIR, "NimbusSans-Regular.afm"))
    assert afm[0].get("EncodingScheme") == "AdobeStandardEncoding"
    for c, _, n in afm[1]:
        if 0 <= c < 256:
            names[c] = n
    print_names("STANDARD_ENCODING_NAMES", names)
    # The Symbol font's own encoding, which a document that embeds no
    # program of it and names no base encoding reads its codes by.
    names = [""] * 256
    for c, _, n in read_afm(os.path.join(AFM_DIR, "StandardSymbolsPS.afm"))[1]:
        # URW's metrics give the maker's logo a code of its own; the
        # Symbol encoding has none for it.
        if 0 <= c < 256 and n != "apple":
            names[c] = n
    print_names("SYMBOL_ENCODING", names)
    print("const uint16_t kStdWidthRuns[] = {")
    for i in range(0, len(runs), 16):
        print("    " + ", ".join(str(v) for v in runs[i:i + 16]) + ",")
    print("};")
    print("const uint16_t kStdWidthOffsets[15] = {%s};" % ", ".join(map(str, offsets)))
    # The widths above are cp1252's by code; the glyphs the engine code set
    # puts where cp1252 has another (or none) are measured here, per Latin
    # font, in the order of kReassignedCodes.
    codes = sorted(REASSIGNED)
    print("const unsigned char kReassignedCodes[%d] = {%s};" % (
        len(codes), ", ".join("0x%02X" % c for c in codes)))
    print("const uint16_t kStdReassignedWidths[12][%d] = {" % len(codes))
    for pdfname, urw in STD_FONTS[:12]:
        by_name = {n: wx for _, wx, n in read_afm(os.path.join(AFM_DIR, urw + ".afm"))[1]}
        print("    {%s}," % ", ".join(str(by_name.get(REASSIGNED[c], 0)) for c in codes))
    print("};")
    print("// name, italic angle, fixed pitch, FontBBox, cap height, ascender, descender")
    print("const StdFontMetrics kStdMetrics[14] = {")
    for m in metrics:
        print('    {"%s", %.1ff, %d, {%d, %d, %d, %d}, %d, %d, %d},' % (
            m[0], m[1], m[2], m[3][0], m[3][1], m[3][2], m[3][3], m[4], m[5], m[6]))
    print("};")


main()

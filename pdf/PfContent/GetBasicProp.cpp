// The small readers that form fields and annotations share: strings,
// bracketed text blocks and their escapes, rectangles, colours, border
// descriptions, page references, the default appearance's font and the
// form's encoding differences.
#include "PdfAnnots.h"
#include "PdfFont.h"
#include "PdfText.h"
#include "pf_internal.h"

#include <algorithm>
#include <cstring>

namespace DER_OVOZOZUZU {

namespace {

bool encrypted(const WorkInfoTD* work)
{
    return work->passWord.encryptState != 0;
}

objrTDEx currentKey(const WorkInfoTD* work)
{
    return objrTDEx{work->pageInfo.curObj.objNum, work->pageInfo.curObj.genNum};
}

// The key of the last annotation read; the current object when none is.
objrTDEx lastAnnotKey(const WorkInfoTD* work)
{
    const auto& list = work->pageInfo.annots;
    if (!list.empty() && list.back().ref.objNum > 0)
        return list.back().ref;
    return currentKey(work);
}

// Reads a reference at the input; when there is none the input stays where
// it was and ref is {0, 0}.
void readRef(std::istream* s, objrTDEx& ref)
{
    const std::streamoff p0 = pftell(s);
    ref = objrTDEx();
    *s >> ref;
    if (ref.objNum < 1) {
        ref = objrTDEx();
        s->clear();
        pfseek(s, p0, 0);
    }
}

int appendBuffer(CMemBlockTD* out, const BinaryBuffer& b, int length)
{
    const int n = std::min<int>(length, static_cast<int>(b.length()));
    if (n <= 0)
        return PF_OK;
    out->position = std::max(0, out->length);
    return MemWriteData(out, b.c_str(), n);
}

// Puts the input back after a reader followed a reference (moved) and
// gives the current object back.
struct MoveGuard {
    WorkInfoTD* work;
    CurObjTD saved;
    std::streamoff behind = -1;
    bool moved = false;
    explicit MoveGuard(WorkInfoTD* w) : work(w), saved(w->pageInfo.curObj) {}
    ~MoveGuard()
    {
        if (moved)
            RestoreFileStatus(work, std::streampos(behind));
        work->pageInfo.curObj = saved;
    }
};

// Follows a reference at the input, if there is one; key becomes the
// object whose string it is.
int followRef(WorkInfoTD* work, MoveGuard& g, objrTDEx& key)
{
    objrTDEx ref;
    readRef(work->stream, ref);
    if (ref.objNum < 1)
        return PF_OK;
    g.behind = pftell(work->stream);
    if (int rc = MovetoObj(work, ref)) {
        pfseek(work->stream, g.behind, 0);
        return rc;
    }
    g.moved = true;
    key = ref;
    return PF_OK;
}

enum class BlockKind { Plain, Encrypted, Key };

// The raw block reader behind the three public ones. A backslash escapes
// the byte after it unless it was escaped itself, so "\\)" ends the block
// at its parenthesis.
int readBlock(std::istream* s, const char* open, const char* close, CMemBlockTD* out,
              BlockKind kind)
{
    if (!open || !close || !*open || !*close)
        return PF_ERR_SYNTAX;
    const char op = open[0], cl = close[0];
    std::vector<unsigned char> text;
    int depth = 0;
    bool escaped = false; // the previous byte was an unescaped backslash
    bool first = true;
    for (int64_t budget = kLoopBudget; budget > 0; --budget) {
        char c;
        if (int rc = pfGet(s, c)) {
            if (!text.empty())
                MemWriteData(out, text.data(), static_cast<int64_t>(text.size()));
            return rc;
        }
        if (kind == BlockKind::Key && c == 0)
            continue;
        if (kind == BlockKind::Encrypted && first && c == cl)
            break;
        first = false;
        if (escaped) {
            escaped = false;
            if (kind == BlockKind::Plain && (c == '\n' || c == '\r')) {
                text.pop_back(); // a line continuation: both bytes go
                continue;
            }
            if (kind != BlockKind::Encrypted && (c == op || c == cl))
                text.pop_back(); // an escaped delimiter is kept as text
            text.push_back(static_cast<unsigned char>(c));
            continue;
        }
        if (c == '\\') {
            escaped = true;
            text.push_back('\\');
            continue;
        }
        if (c == cl) {
            if (depth == 0)
                break;
            --depth;
        } else if (c == op) {
            ++depth;
        }
        text.push_back(static_cast<unsigned char>(c));
    }
    if (text.empty())
        return PF_OK;
    return MemWriteData(out, text.data(), static_cast<int64_t>(text.size()));
}

// Replaces a block's bytes.
int replaceBlock(CMemBlockTD* block, const unsigned char* bytes, int64_t n)
{
    if (int rc = MemInit(block, n))
        return rc;
    return MemWriteData(block, bytes, n);
}

void blockConvertedCode(WorkInfoTD* work, CMemBlockTD* block, const objrTDEx& key)
{
    if (!block || block->length <= 0 || !block->data)
        return;
    if (encrypted(work)) {
        BinaryBuffer v(reinterpret_cast<const char*>(block->data),
                       static_cast<unsigned long>(block->length));
        objrTDEx k = key;
        decryptStringValue(work, &k, v, '(', ')');
        if (replaceBlock(block, reinterpret_cast<const unsigned char*>(v.c_str()),
                         static_cast<int64_t>(v.length())))
            return;
    }
    GetBlockOctalCode(block);
    FilterBlockSpecialChar(block);
}

// A literal string's body after its "(", with the decryption and escape
// steps of a string value.
int readLiteral(WorkInfoTD* work, const objrTDEx& key, bool inObjStm, BinaryBuffer& value, int& len)
{
    std::istream* s = work->stream;
    const bool enc = encrypted(work);
    if (int rc = enc && !inObjStm ? GetMatchInfoKey(s, "(", ")", value, len)
                                  : GetMatchNPKey(s, "(", ")", value, len))
        return rc;
    len = static_cast<int>(value.length());
    int result = PF_OK;
    if (enc && len > 0) {
        objrTDEx k = key;
        result = decryptStringValue(work, &k, value, '(', ')');
    }
    len = static_cast<int>(value.length());
    if (enc)
        GetNormalCode(value, len);
    else
        GetOctalCode(value, len);
    FilterTheSpecialChar(value, len);
    return result;
}

} // namespace

// ---- default appearance font ------------------------------------------------------------

int GetFontIndex(const std::vector<FontTD*>& fonts, AcroDefaultAPTD* da)
{
    if (!da)
        return PF_ERR_ID;
    const BinaryBuffer& name = da->fontName;
    const size_t n = name.length();
    for (size_t i = 0; i < fonts.size(); ++i) {
        const FontTD* f = fonts[i];
        if (n > 0 && f &&
            ((f->resName.length() > 0 && f->resName == name) ||
             (f->baseFont.length() > 0 && f->baseFont == name))) {
            da->fontIndex = static_cast<int32_t>(i);
            return PF_OK;
        }
        da->fontIndex = -1;
    }
    if (n == 0)
        return PF_ERR_ID;
    // Approximate: the name's bytes in order within a standard font's name
    // ("Helv" fits Helvetica).
    const size_t limit = std::min<size_t>(fonts.size(), kStdFontCount);
    for (size_t i = 0; i < limit; ++i) {
        const FontTD* f = fonts[i];
        if (!f)
            continue;
        const BinaryBuffer& base = f->baseFont;
        size_t k = 0;
        for (size_t j = 0; j < base.length() && k < n; ++j) {
            if (base[j] == name[k])
                ++k;
        }
        if (k == n) {
            da->fontIndex = static_cast<int32_t>(i);
            return PF_OK;
        }
    }
    return PF_ERR_ID;
}

int ReadDifferentEncoding(WorkInfoTD* work)
{
    const AcroFormTblTD& form = work->acroForm;
    if (form.firstDRFont >= form.endDRFont || form.firstDRFont < 0 ||
        form.firstDRFont >= static_cast<int32_t>(work->fontList.size()))
        return PF_OK;
    FontTD* font = work->fontList[size_t(form.firstDRFont)];
    if (!font)
        return PF_OK;
    std::istream* s = work->stream;
    walkStart(work);
    BinaryBuffer t;
    int depth = 0;
    int result = PF_OK;
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        if (int rc = GetKey(s, t))
            return rc;
        const int nest = NestStep(t, "<<", ">>", depth);
        if (nest > 0)
            break;
        if (nest == 0)
            continue;
        if (IsKey(t, "Type")) {
            if (int rc = GetKey(s, t))
                return rc;
            if (!IsKey(t, "Encoding"))
                result = PF_ERR_SYNTAX;
        } else if (IsKey(t, "Differences")) {
            if (int rc = GetKey(s, t)) // the array's "["
                return rc;
            for (int k = 0; k < 256; ++k)
                font->codeTable[k] = static_cast<uint8_t>(k);
            if (int rc = GetKey(s, t))
                return rc;
            int64_t code = -1;
            for (int64_t steps = 0; steps < PF_MAX_STEPS; ++steps) {
                if (tokenIs(t, "]"))
                    break;
                if (IsNum(t)) {
                    code = std::atoll(t.c_str());
                } else if (code < 0) {
                    break; // a code was expected
                } else {
                    const int row = LookupGlyphName(t.c_str());
                    if (row >= 0 && code <= 255)
                        font->codeTable[code] = STR_TO_GL_TBL[row].code;
                    ++code;
                }
                if (int rc = GetKey(s, t))
                    return rc;
            }
        }
    }
    return result;
}

// ---- strings -------------------------------------------------------------------------

int GetMatchString(WorkInfoTD* work, CMemBlockTD* out, const FontTD* font)
{
    MoveGuard g(work);
    objrTDEx key = currentKey(work);
    if (int rc = followRef(work, g, key))
        return rc;
    std::istream* s = work->stream;
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    const bool enc = encrypted(work);
    BinaryBuffer value;
    int len = 0;
    int result = PF_OK;
    if (tokenIs(t, "(")) {
        result = readLiteral(work, key, false, value, len);
        if (result == PF_ERR_READ)
            return result;
    } else if (tokenIs(t, "<")) {
        if (int rc = enc ? GetMatchInfoKey(s, "<", ">", value, len)
                         : GetMatchNPKey(s, "<", ">", value, len))
            return rc;
        len = static_cast<int>(value.length());
        if (enc && len > 0 && !FileIsMemoryStreamBuf(work)) {
            result = decryptStringValue(work, &key, value, '<', '>');
            len = static_cast<int>(value.length());
        } else {
            BinaryBuffer bytes;
            len = GetHexString(font, bytes, value, len);
            value = bytes;
        }
    } else {
        return PF_OK;
    }
    if (len > 0) {
        if (int rc = appendBuffer(out, value, len))
            return rc;
    }
    return result;
}

int GetAnnotsMatchString(WorkInfoTD* work, CMemBlockTD* out, const objrTDEx annot,
                         const int convert)
{
    // A value given by reference is followed (the string object's own key
    // then decrypts it).
    MoveGuard g(work);
    objrTDEx key = annot;
    if (int rc = followRef(work, g, key))
        return rc;
    std::istream* s = work->stream;
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    const bool inObjStm = FileIsMemoryStreamBuf(work) != 0;
    BinaryBuffer value;
    int len = 0;
    if (tokenIs(t, "<")) {
        if (int rc = GetMatchKey(s, "<", ">", value))
            return rc;
        if (encrypted(work) && value.length() > 0 && !inObjStm) {
            decryptStringValue(work, &key, value, '<', '>');
        } else {
            BinaryBuffer bytes;
            len = static_cast<int>(value.length());
            GetHexChar(bytes, value, len);
            value = bytes;
        }
        len = static_cast<int>(value.length());
    } else if (tokenIs(t, "(")) {
        if (int rc = encrypted(work) && !inObjStm ? GetMatchInfoKey(s, "(", ")", value, len)
                                                  : GetMatchNPKey(s, "(", ")", value, len))
            return rc;
        len = static_cast<int>(value.length());
        GetAnnotsPWConvertedCode(work, value, len, key);
        if (encrypted(work))
            GetNormalCode(value, len);
        else
            GetOctalCode(value, len);
        FilterTheSpecialChar(value, len);
    } else {
        // Not a string: nothing is stored and nothing beyond the token read.
        return PF_OK;
    }
    if (convert > 0 && len > 0) {
        if (int rc = ConvertOtherCode(value, work, len, ""))
            return rc;
    }
    return appendBuffer(out, value, len);
}

void GetSimpleString(WorkInfoTD* work, CMemBlockTD* out)
{
    BinaryBuffer t;
    if (GetKey(work->stream, t))
        return;
    int len = static_cast<int>(t.length());
    GetAcroPWConvertedCode(work, t, len);
    if (encrypted(work))
        GetNormalCode(t, len);
    else
        GetOctalCode(t, len);
    FilterTheSpecialChar(t, len);
    appendBuffer(out, t, len);
}

int GetAnnotsSimpleString(WorkInfoTD* work, CMemBlockTD* out, const objrTDEx annot)
{
    BinaryBuffer t;
    if (int rc = GetKey(work->stream, t))
        return rc;
    int len = static_cast<int>(t.length());
    GetAnnotsPWConvertedCode(work, t, len, annot);
    if (encrypted(work))
        GetNormalCode(t, len);
    else
        GetOctalCode(t, len);
    FilterTheSpecialChar(t, len);
    if (len > 0) {
        if (int rc = ConvertOtherCode(t, work, len, ""))
            return rc;
    }
    if (len > 1024)
        return 1;
    return appendBuffer(out, t, len);
}

void GetSimpleChar(WorkInfoTD* work, BinaryBuffer& out)
{
    BinaryBuffer t;
    if (GetKey(work->stream, t))
        return;
    out = t;
    KnowSpeciBaseFont(out);
}

void GetAcroPWConvertedCode(WorkInfoTD* work, BinaryBuffer& text, int& length)
{
    if (!encrypted(work))
        return;
    objrTDEx key = currentKey(work);
    decryptStringValue(work, &key, text, '(', ')');
    length = static_cast<int>(text.length());
}

void GetAnnotsPWConvertedCode(WorkInfoTD* work, BinaryBuffer& text, int& length,
                              const objrTDEx annot)
{
    if (!encrypted(work))
        return;
    objrTDEx key = annot;
    decryptStringValue(work, &key, text, '(', ')');
    length = static_cast<int>(text.length());
}

// ---- blocks --------------------------------------------------------------------------

int GetMatchNPBlock(std::istream* s, const char* open, const char* close, CMemBlockTD* out)
{
    return readBlock(s, open, close, out, BlockKind::Plain);
}

int GetMatchInfoBlock(std::istream* s, const char* open, const char* close, CMemBlockTD* out)
{
    return readBlock(s, open, close, out, BlockKind::Encrypted);
}

int GetMatchBlockKey(std::istream* s, const char* open, const char* close, CMemBlockTD* out)
{
    return readBlock(s, open, close, out, BlockKind::Key);
}

namespace {

// Reads the block whose opener is the next token into work; false (and
// nothing read beyond the token) when the token is not the opener.
int readMatchBlock(WorkInfoTD* work, const char* open, const char* close, CMemBlockTD& blk,
                   bool& found)
{
    found = false;
    if (int rc = MemInit(&blk, 1024))
        return rc;
    BinaryBuffer t;
    if (int rc = GetKey(work->stream, t))
        return rc;
    if (!open || !tokenIs(t, open))
        return PF_OK;
    found = true;
    return encrypted(work) ? GetMatchInfoBlock(work->stream, open, close, &blk)
                           : GetMatchNPBlock(work->stream, open, close, &blk);
}

} // namespace

int GetMatchBlock(WorkInfoTD* work, const char* open, const char* close, CMemBlockTD* out, int mode)
{
    CMemBlockTD blk = {0, 0, 0, nullptr};
    bool found = false;
    int rc = readMatchBlock(work, open, close, blk, found);
    if (rc == PF_OK && found) {
        GetAcroBlockConvertedCode(work, &blk);
        if (mode == 1) {
            rc = replaceBlock(out, blk.data, std::max(blk.length, 0));
        } else if (mode == 2 && blk.length > 0) {
            rc = MemWriteData(out, blk.data, blk.length);
        }
    }
    MemClear(&blk);
    return rc;
}

int GetAnnotsMatchBlock(WorkInfoTD* work, const char* open, const char* close, CMemBlockTD* out)
{
    CMemBlockTD blk = {0, 0, 0, nullptr};
    bool found = false;
    int rc = readMatchBlock(work, open, close, blk, found);
    if (rc == PF_OK && found) {
        GetAnnotsBlockConvertedCode(work, &blk);
        rc = ConvertBlockOtherCode(work, &blk);
        if (rc == PF_OK)
            rc = replaceBlock(out, blk.data, std::max(blk.length, 0));
    }
    MemClear(&blk);
    return rc;
}

void GetAcroBlockConvertedCode(WorkInfoTD* work, CMemBlockTD* block)
{
    blockConvertedCode(work, block, currentKey(work));
}

void GetAnnotsBlockConvertedCode(WorkInfoTD* work, CMemBlockTD* block)
{
    blockConvertedCode(work, block, lastAnnotKey(work));
}

void GetBlockOctalCode(CMemBlockTD* block)
{
    if (!block || block->length <= 0 || !block->data)
        return;
    const unsigned char* in = block->data;
    const int n = block->length;
    std::vector<unsigned char> out;
    out.reserve(size_t(n));
    auto octal = [](unsigned char c) { return c >= '0' && c <= '7'; };
    for (int i = 0; i < n; ++i) {
        if (in[i] == '\\' && i + 1 < n && in[i + 1] == '\\') {
            // An escaped backslash stays for the next step.
            out.push_back('\\');
            out.push_back('\\');
            ++i;
        } else if (in[i] == '\\' && i + 3 < n && octal(in[i + 1]) && octal(in[i + 2]) &&
                   octal(in[i + 3])) {
            const int v = (in[i + 1] - '0') * 64 + (in[i + 2] - '0') * 8 + (in[i + 3] - '0');
            if (v < 256)
                out.push_back(static_cast<unsigned char>(v));
            i += 3;
        } else {
            out.push_back(in[i]);
        }
    }
    replaceBlock(block, out.data(), static_cast<int64_t>(out.size()));
}

void FilterBlockSpecialChar(CMemBlockTD* block)
{
    if (!block || block->length <= 0 || !block->data)
        return;
    const unsigned char* in = block->data;
    const int n = block->length;
    std::vector<unsigned char> out;
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        if (in[i] != '\\' || i + 1 >= n) {
            out.push_back(in[i]);
            continue;
        }
        const unsigned char c = in[i + 1];
        unsigned char r = 0;
        switch (c) {
        case 'n':
            r = '\n';
            break;
        case 'r':
            r = '\r';
            break;
        case 't':
            r = '\t';
            break;
        case 'f':
            r = '\f';
            break;
        case '\\':
            r = '\\';
            break;
        case 'b':
            if (i + 2 < n && in[i + 2] == '\\') {
                out.push_back('\\');
                out.push_back('b');
                ++i;
                continue;
            }
            r = '\b';
            break;
        default:
            out.push_back('\\');
            continue;
        }
        out.push_back(r);
        ++i;
    }
    replaceBlock(block, out.data(), static_cast<int64_t>(out.size()));
}

// ---- numbers -------------------------------------------------------------------------

int GetRectangleSize(WorkInfoTD* work, int* target)
{
    auto* r = reinterpret_cast<RectTD*>(target);
    std::istream* s = work->stream;
    BinaryBuffer t;
    int depth = 0;
    for (int64_t budget = kLoopBudget; budget > 0; --budget) {
        if (int rc = GetKey(s, t))
            return rc;
        const int nest = NestStep(t, "[", "]", depth);
        if (nest > 0)
            return PF_OK;
        if (nest == 0)
            continue;
        float v[4] = {toFloat(t), 0, 0, 0};
        for (int i = 1; i < 4; ++i) {
            if (int rc = GetKey(s, t))
                return rc;
            if (tokenIs(t, "]")) {
                // A short array ends here.
                r->x1 = v[0], r->y1 = v[1], r->x2 = v[2], r->y2 = v[3];
                return PF_OK;
            }
            v[i] = toFloat(t);
        }
        r->x1 = v[0], r->y1 = v[1], r->x2 = v[2], r->y2 = v[3];
    }
    return PF_OK;
}

int GetColorInfo(WorkInfoTD* work, int* target)
{
    auto* c = reinterpret_cast<ColorTDEx*>(target);
    std::istream* s = work->stream;
    BinaryBuffer t;
    float v[4] = {};
    int count = 0;
    int depth = 0;
    for (int64_t budget = kLoopBudget; budget > 0; --budget) {
        if (int rc = GetKey(s, t))
            return rc;
        const int nest = NestStep(t, "[", "]", depth);
        if (nest > 0)
            break;
        if (nest == 0)
            continue;
        if (IsNum(t)) {
            if (count < 4)
                v[count] = toFloat(t);
            ++count;
            if (depth == 0)
                break; // a bare number is the whole value
        }
    }
    auto ink = [](float x, float k) { return 1.0f - std::min(1.0f, x * (1.0f - k) + k); };
    if (count == 1) {
        c->red = c->green = c->blue = v[0];
    } else if (count == 3) {
        c->red = v[0], c->green = v[1], c->blue = v[2];
    } else if (count == 4) {
        c->red = ink(v[0], v[3]);
        c->green = ink(v[1], v[3]);
        c->blue = ink(v[2], v[3]);
    }
    return PF_OK;
}

int GetBorderStyle(const BinaryBuffer& name)
{
    if (IsKey(name, "D"))
        return 1;
    if (IsKey(name, "B"))
        return 2;
    if (IsKey(name, "I"))
        return 3;
    if (IsKey(name, "U"))
        return 4;
    return 0;
}

namespace {

// The numbers up to "]" (the "[" read) as dash values, at most six kept.
int readDashes(std::istream* s, BorderTDEx* b)
{
    BinaryBuffer t;
    b->dashCount = 0;
    for (int64_t budget = kLoopBudget; budget > 0; --budget) {
        if (int rc = GetKey(s, t))
            return rc;
        if (tokenIs(t, "]") || tokenIs(t, "obj") || tokenIs(t, "endobj"))
            return PF_OK;
        if (IsNum(t) && b->dashCount < 6)
            b->dash[b->dashCount++] = toFloat(t);
    }
    return PF_OK;
}

} // namespace

int GetAnnotsBorderStyle(WorkInfoTD* work, BorderTDEx* border)
{
    MoveGuard g(work);
    objrTDEx key;
    if (int rc = followRef(work, g, key))
        return rc;
    std::istream* s = work->stream;
    BinaryBuffer t;
    bool pending = false;
    int depth = 0;
    for (int64_t budget = kLoopBudget; budget > 0; --budget) {
        if (!pending) {
            if (int rc = GetKey(s, t))
                return rc;
        }
        pending = false;
        const int nest = NestStep(t, "<<", ">>", depth);
        if (nest > 0)
            return PF_OK;
        if (nest == 0)
            continue;
        if (IsKey(t, "Type")) {
            if (int rc = GetKey(s, t))
                return rc;
        } else if (IsKey(t, "S")) {
            if (int rc = GetKey(s, t))
                return rc;
            border->style = GetBorderStyle(t);
        } else if (IsKey(t, "W")) {
            if (int rc = GetKey(s, t))
                return rc;
            border->width = toFloat(t);
        } else if (IsKey(t, "D")) {
            if (int rc = FindKey(s, "[", 1))
                return rc == PF_ENDOBJ ? PF_OK : rc;
            if (int rc = readDashes(s, border))
                return rc;
            if (int rc = GetKey(s, t))
                return rc;
            if (IsNum(t))
                border->dashPhase = toFloat(t);
            else
                pending = true;
        }
    }
    return PF_OK;
}

int GetAnnotsBorderInfo(std::istream* s, BorderTDEx* border)
{
    if (int rc = FindKey(s, "[", 1))
        return rc == PF_ENDOBJ ? PF_OK : rc;
    BinaryBuffer t;
    float v[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (int rc = GetKey(s, t))
            return rc;
        if (tokenIs(t, "]"))
            return PF_OK;
        v[i] = toFloat(t);
    }
    border->hRadius = v[0];
    border->vRadius = v[1];
    border->width = v[2];
    if (int rc = GetKey(s, t))
        return rc;
    if (tokenIs(t, "["))
        return readDashes(s, border);
    return PF_OK;
}

void GetPageObj(WorkInfoTD* work, objrTDEx* ref)
{
    readRef(work->stream, *ref);
}

} // namespace DER_OVOZOZUZU

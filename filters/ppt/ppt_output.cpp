// Text output: pieces of document text are cleaned of layout characters,
// converted into the caller's character set by the outside converter,
// followed by line ends of the caller's kind, framed by optional tags, and
// written to the output file or the caller's stream, counted against the
// caller's limit.
//
// One converter record serves the whole call: PowerPoint 97-2003 text is
// handed to it as UTF-16LE (8-bit text atoms hold ISO-8859-1, which widens
// to the same code points), gathered with its line ends into large pieces;
// PowerPoint 95 text goes line by line in the document's 8-bit set. The
// line end and the byte-order mark are converted once and kept. The mark
// goes in front of the first bytes a call writes, so that an output
// without text stays empty.
#include "ppt_internal.h"

#include "vyr_oscomm.h"

#include <algorithm>
#include <climits>

namespace vyrppt {

namespace {

const char* outputSet(const PPTBUS* b)
{
    return b->ownTextInfo.GroupName;
}

void fillOptions(const PPTBUS* b, CCONV_DSTOPTION* opt)
{
    std::memset(opt, 0, sizeof *opt);
    opt->BigEndian = b->ownTextInfo.bBigEndian;
    opt->One = 1;
    VYR_SetFilterSubstitutes(opt);
    std::memcpy(opt->LangName, b->ownTextInfo.DefLangName, sizeof b->ownTextInfo.DefLangName);
    opt->LineConv = 1;
    opt->LineEnd = b->options.lineEndKind;
}

// The source set of the call's text.
void sourceOf(const PPTBUS* b, const char** set, int* big)
{
    if (b->docKind == kPpt95) {
        *set = b->outLatin1 ? "ISO-8859-1" : b->docCharset;
        *big = 1;
    } else {
        *set = "UTF-16";
        *big = 0; // gathered text is kept little-endian
    }
}

bool openConverter(PPTBUS* b)
{
    Converter& c = b->conv;
    if (c.Ready)
        return true;
    if (c.Failed)
        return false;
    CCONV_DSTOPTION opt;
    fillOptions(b, &opt);
    std::memset(&c.State, 0, sizeof c.State);
    const char* set;
    int big;
    sourceOf(b, &set, &big);
    CCONV_SRCOPTION so = {big, 0, 1};
    if (cconvInitConvert(&c.State, &opt, outputSet(b)) != 0) {
        c.Failed = true;
        return false;
    }
    c.Ready = true;
    if (cconvChgCharset(&c.State, &so, set) != 0) {
        c.close();
        c.Failed = true;
        return false;
    }
    return true;
}

// Converts n bytes of the call's source set; the bytes produced are the
// first *produced of b->conv.Out. A converter that cannot be opened, or
// fails, drops the text.
void convert(PPTBUS* b, const uint8_t* src, size_t n, bool strip, size_t* produced)
{
    *produced = 0;
    if (n == 0 || n > static_cast<size_t>(INT_MAX / 8 - 64) || !openConverter(b))
        return;
    Converter& c = b->conv;
    const void* text = src;
    int kept = static_cast<int>(n);
    if (strip) {
        const char* set;
        int big;
        sourceOf(b, &set, &big);
        c.Copy.resize(n + 16);
        kept = VYR_CopyStripControlCode(c.Copy.data(), src, static_cast<int>(n),
                                        VYR_GetGroupCharWidth(set), big);
        if (kept <= 0)
            return;
        text = c.Copy.data();
    }
    const size_t room = n * 8 + 4;
    if (c.Out.size() < room)
        c.Out.resize(room);
    CCONV_ENCODE& st = c.State;
    st.Src = text;
    st.SrcPos = 0;
    st.SrcLen = kept;
    st.Dst = c.Out.data();
    st.Produced = 0;
    st.Room = static_cast<int32_t>(room);
    st.Carry[0] = c.Carry[0];
    st.Carry[1] = c.Carry[1];
    st.StartOfOutput = 0;
    if (cconvConvert(&st) == 0 || st.Produced > 0)
        *produced = st.Produced > 0 ? static_cast<size_t>(st.Produced) : 0;
    c.Carry[0] = st.Carry[0];
    c.Carry[1] = st.Carry[1];
}

// The line end and the byte-order mark in the output set, converted once
// by a converter of their own.
void prepareLineEnd(PPTBUS* b, std::vector<uint8_t>* bom)
{
    if (b->crlfReady && !bom)
        return;
    CCONV_DSTOPTION opt;
    fillOptions(b, &opt);
    std::vector<uint8_t> once;
    for (int withBom = 0; withBom < 2; ++withBom) {
        CCONV_ENCODE st;
        std::memset(&st, 0, sizeof st);
        opt.WriteBom = withBom;
        if (cconvInitConvert(&st, &opt, outputSet(b)) != 0)
            return;
        CCONV_SRCOPTION so = {1, 0, 1};
        const uint8_t cr[2] = {0x00, 0x0D};
        uint8_t out[64];
        size_t n = 0;
        if (cconvChgCharset(&st, &so, "UTF-16") == 0) {
            st.Src = cr;
            st.SrcLen = 2;
            st.Dst = out;
            st.Room = sizeof out;
            st.Carry[0] = 2;
            if (cconvConvert(&st) == 0 && st.Produced > 0)
                n = static_cast<size_t>(st.Produced);
        }
        cconvTermConvert(&st);
        if (withBom == 0) {
            once.assign(out, out + n);
        } else if (bom && n >= once.size()) {
            bom->assign(out, out + (n - once.size()));
        }
        if (!bom)
            break;
    }
    b->crlfBytes = once;
    b->crlfReady = true;
}

// The byte-order mark goes in front of the first bytes a call writes.
int emitBOM(PPTBUS* b)
{
    if (b->bomDone)
        return 0;
    b->bomDone = 1;
    std::vector<uint8_t> bom;
    prepareLineEnd(b, &bom);
    if (bom.empty())
        return 0;
    return myfwrite(b, bom.data(), bom.size());
}

int writeConverted(PPTBUS* b, const uint8_t* bytes, size_t n)
{
    int st = emitBOM(b);
    if (st != 0)
        return st;
    return myfwrite(b, bytes, n);
}

// Bytes of UTF-16 gathered before they are converted and written.
constexpr size_t kGather = 8 * 1024;

// Converts and writes the text gathered so far: the output is opened by the
// first conversion that gives bytes. A surrogate pair split by the end of
// a block waits for its second half.
int flushGathered(PPTBUS* b, bool final)
{
    std::vector<uint8_t>& g = b->gather;
    if (g.empty())
        return 0;
    const size_t keep = !final && (GetInt(&g[g.size() - 2]) & 0xFC00) == 0xD800 ? 2 : 0;
    size_t produced = 0;
    convert(b, g.data(), g.size() - keep, false, &produced);
    g.erase(g.begin(), g.end() - static_cast<std::ptrdiff_t>(keep));
    if (produced == 0)
        return 0;
    if (!b->streamMode && !OpenOutput(b))
        return 0;
    b->written = 1;
    return writeConverted(b, b->conv.Out.data(), produced);
}

void addUnit(std::vector<uint8_t>& run, uint16_t u)
{
    run.push_back(static_cast<uint8_t>(u & 0xFF));
    run.push_back(static_cast<uint8_t>(u >> 8));
}

// Text of the PowerPoint 97 walk is gathered, line ends included as CR LF,
// and converted in large pieces: one conversion per piece, not per line.
// A piece never ends between the two halves of a surrogate pair.
int gatherUnit(PPTBUS* b, uint16_t u)
{
    addUnit(b->gather, u);
    return b->gather.size() < kGather ? 0 : flushGathered(b, false);
}

// Units of a 97 text piece: line feed and no-break space dropped, the geta
// mark as a space, control codes other than TAB and ESC dropped as the
// converter's copy would drop them; carriage return and vertical tab end a
// line. Units are laid into the gathered text block by block.
template <class Next> int writePiece(PPTBUS* b, size_t count, Next&& next)
{
    constexpr size_t kBlock = 4096;
    const bool nulLines = (b->option & (0x4000000 | 0x8000000)) != 0;
    std::vector<uint8_t>& g = b->gather;
    for (size_t from = 0; from < count;) {
        const size_t to = std::min(count, from + kBlock);
        size_t at = g.size();
        g.resize(at + 4 * (to - from)); // a line end takes two units
        uint8_t* o = g.data();
        auto put = [&](uint16_t u) {
            o[at++] = static_cast<uint8_t>(u & 0xFF);
            o[at++] = static_cast<uint8_t>(u >> 8);
        };
        size_t i = from;
        for (; i < to; ++i) {
            const uint16_t u = next(i);
            if (u >= 0x20 && u != 0x00A0 && u != 0x3013) {
                put(u);
            } else if (u == 0x3013) {
                put(0x0020);
            } else if (u == 0x09 || u == 0x1B) {
                put(u);
            } else if (u == 0x0B || u == 0x0D) {
                if (nulLines)
                    break; // written apart, with its zero byte
                b->written = 1;
                put(0x000D);
                put(0x000A);
            }
        }
        g.resize(at);
        int st = 0;
        if (i < to) {
            st = WriteCRLFToFile(b);
            ++i;
        } else if (g.size() >= kGather) {
            st = flushGathered(b, false);
        }
        if (st != 0)
            return st;
        from = i;
    }
    return 0;
}

int lineEnd(PPTBUS* b, uint32_t nulBits)
{
    if (b->outOpenFailed)
        return kOutputFailed;
    const bool nul = (b->option & nulBits) != 0;
    if (b->docKind != kPpt95 && !nul) {
        b->written = 1;
        addUnit(b->gather, 0x000D);
        return gatherUnit(b, 0x000A);
    }
    int st = flushGathered(b, true);
    if (st != 0)
        return st;
    if (!b->streamMode && !OpenOutput(b))
        return 0;
    b->written = 1;
    if ((st = emitBOM(b)) != 0)
        return st;
    if (nul) {
        static const uint8_t zero = 0;
        if ((st = myfwrite(b, &zero, 1)) != 0)
            return st;
    }
    prepareLineEnd(b, nullptr);
    // A line end leaves no carriage return pending for the text after it.
    b->conv.Carry[0] = 2;
    if (b->crlfBytes.empty())
        return 0;
    return myfwrite(b, b->crlfBytes.data(), b->crlfBytes.size());
}

} // namespace

bool OpenOutput(PPTBUS* b)
{
    if (b->streamMode || b->outFile)
        return true;
    b->outFile = VYR_FileOpen(b->outPath.c_str(), "wb");
    if (!b->outFile) {
        b->outOpenFailed = 1;
        return false;
    }
    return true;
}

int myfwrite(PPTBUS* b, const void* data, uint64_t n)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint64_t write = n;
    int result = 0;
    if (b->options.limitOutput) {
        if (b->limitReached)
            return QF_ERR_LIMIT;
        if (b->bytesWritten >= b->sizeLimit) {
            b->limitReached = 1;
            return QF_ERR_LIMIT;
        }
        if (n > b->sizeLimit - b->bytesWritten) {
            // Cut at a character boundary of the output set.
            uint64_t room = b->sizeLimit - b->bytesWritten;
            int cut = CutStr(bytes, static_cast<int>(std::min<uint64_t>(n, INT_MAX)),
                             static_cast<int>(std::min<uint64_t>(room, INT_MAX)), &b->ownTextInfo);
            write = cut > 0 ? static_cast<uint64_t>(cut) : 0;
            b->limitReached = 1;
            result = QF_ERR_LIMIT;
        }
    }
    if (write > 0) {
        if (b->streamMode) {
            const uint8_t* p = bytes;
            uint64_t left = write;
            while (left > 0) {
                uint32_t part = static_cast<uint32_t>(std::min<uint64_t>(left, 1u << 30));
                if (VYR_WriteStream(b->outStream, part, reinterpret_cast<const char*>(p)) != 0)
                    return QF_ERR_WRITE;
                p += part;
                left -= part;
            }
        } else if (!b->outFile ||
                   static_cast<uint64_t>(VYR_FileWrite(bytes, 1, write, b->outFile)) != write) {
            return QF_ERR_WRITE;
        }
    }
    b->bytesWritten += write;
    if (b->options.limitOutput && b->options.shareOutput && b->fen)
        b->fen->OutBytes = static_cast<int64_t>(b->bytesWritten);
    return result;
}

int WriteString(PPTBUS* b, const uint8_t* text, size_t length, int type)
{
    if (b->outOpenFailed)
        return kOutputFailed;
    if (type == kText8)
        return writePiece(b, length, [text](size_t i) { return static_cast<uint16_t>(text[i]); });
    if (type == kText16)
        return writePiece(b, length / 2, [text](size_t i) { return GetInt(text + 2 * i); });
    return 0;
}

int WriteStrToFile(PPTBUS* b, const char* run, size_t length)
{
    int st = 0;
    for (size_t i = 0; i < length && st == 0; ++i)
        st = gatherUnit(b, static_cast<uint8_t>(run[i]));
    return st;
}

int FlushOutput(PPTBUS* b)
{
    return flushGathered(b, true);
}

int WriteCRLFToFile(PPTBUS* b)
{
    return lineEnd(b, 0x4000000 | 0x8000000);
}

int WriteCRLFnToFile(PPTBUS* b)
{
    return lineEnd(b, 0x4000000);
}

namespace {

int tagLine(PPTBUS* b, const char* tag)
{
    int st = WriteStrToFile(b, tag, std::strlen(tag));
    b->written = 1;
    if (st == 0)
        st = WriteCRLFToFile(b);
    return st;
}

bool pageMarkMode(const PPTBUS* b)
{
    return b->options.pageMarks && !b->options.noHeaderFooter;
}

} // namespace

int WriteBeginTag(PPTBUS* b, const RecordHeader*, int block)
{
    if (pageMarkMode(b) && (block == kBlockSlide || block == kBlockNotes))
        return 0;
    if (b->outOpenFailed)
        return kOutputFailed;
    if (!b->options.tags)
        return 0;
    switch (block) {
    case kBlockSlide:
        return tagLine(b, "<slide>");
    case kBlockNotes:
        return tagLine(b, "<notes>");
    case kBlockHeaderFooter:
        return tagLine(b, "<headerfooter>");
    default:
        return 0;
    }
}

int WriteEndTag(PPTBUS* b, int block)
{
    if (pageMarkMode(b)) {
        if (block == kBlockSlide || block == kBlockNotes)
            return 0;
        if (block == kBlockHeaderFooter) {
            // closes the labels of the header and footer texts
            int st = tagLine(b, ">");
            if (st != 0)
                return st;
        }
    }
    if (!b->options.tags)
        return 0;
    if (b->outOpenFailed)
        return kOutputFailed;
    switch (block) {
    case kBlockSlide:
        return tagLine(b, "</slide>");
    case kBlockNotes:
        return tagLine(b, "</notes>");
    case kBlockHeaderFooter:
        return tagLine(b, "</headerfooter>");
    default:
        return 0;
    }
}

namespace {

int label(PPTBUS* b, const char* text)
{
    if (b->outOpenFailed)
        return kOutputFailed;
    int st = WriteStrToFile(b, text, std::strlen(text));
    b->written = 1;
    return st;
}

} // namespace

int WriteSlideSharpTag(PPTBUS* b, int block)
{
    if (!b->options.pageMarks || block != kBlockHeaderFooter)
        return 0;
    return label(b, "<SildeFooter:");
}

int WriteNoteSharpTag(PPTBUS* b, const RecordHeader* rh, int block)
{
    if (!b->options.pageMarks || block != kBlockHeaderFooter)
        return 0;
    return label(b, rh->recVerIns == 0x20 ? "<NotesFooter:" : "<NotesHeader:");
}

int WriteBOM(PPTBUS* b)
{
    if (!b->streamMode && !b->outFile)
        return 0;
    return emitBOM(b);
}

size_t PPT_dbcs2mbstr(PPTBUS* b, const uint8_t* input, size_t length)
{
    size_t produced = 0;
    convert(b, input, length, true, &produced);
    return produced;
}

int Write95(PPTBUS* b, const uint8_t* bytes, size_t n)
{
    if (n == 0)
        return 0;
    b->written = 1;
    return writeConverted(b, bytes, n);
}

} // namespace vyrppt

// A TEST DOUBLE of a filter plug-in, built as libvyr_txtext.so (and, with
// QF_TESTPLUGIN_MINIMAL, as libvyr_txhtml.so with only the three oldest
// entries) into a folder of its own that the dispatcher tests point
// QUILLFRAME_FILTER_DIR at. Its input is a script, one command a line:
//
//   ECHO text       write "text\n"
//   RECORDS         write the fields of the records it received
//   EMBED path      hand the file at path to the dispatcher as an embedded
//                   file, then write "embed=<status> outbytes=<FEN OutBytes>"
//   STATUS n        stop and return n (removing the output unless n is 3005)
//   PASSWORD pw     fail with 3001 unless the call carries this password
//   PAGES n         the document has n pages (page entries)
//   TITLE x, AUTHOR y   property slots (property entries)
//   FILLPROPS       fill the whole property record with 'x', no NUL anywhere
//   TAG             write "tag=<the filter's tag>"
//   EMBEDOLE name   hand the child storage of that name (of the compound
//                   file or storage being read) to the dispatcher as an
//                   embedded object, then write "embedole=<status>"
//   CHARGE path     charge the embedded document to be handed on from path
//                   against the call's budget, write "charge=<status>"
//   CHARGEBYTES n   charge n more bytes, write "chargebytes=<status>"
//   REPORT n        report code n through the callback it was given, write
//                   "report=<the callback's answer>" (-1: no callback)
//
// Built with QF_TESTPLUGIN_TAG it stands in for the Word, Excel or PowerPoint
// filter (libvyr_txdoc.so, ...): its input may then also be a compound file,
// or a storage handed to its storage entries, whose script is the content of
// the stream "WordDocument", "Workbook", "Book" or "PowerPoint Document".
//
// It follows the protocol where the dispatcher relies on it: an empty input
// gives 3003, a failure removes the output except after 3005, Option 0x400000
// cuts the output at Size, under 0x1000|0x4000 a child continues the count in
// its FEN, and a child entry reports its failure with qf_ReportError.
#include "vyr_protocol.h"
#include "vyr_txif.h"
#ifndef QF_TESTPLUGIN_MINIMAL
#include "vyr_comm.h"
#endif

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

#if defined(QF_TESTPLUGIN_MINIMAL)
const char kTag[] = "html";
#elif defined(QF_TESTPLUGIN_TAG)
const char kTag[] = QF_TESTPLUGIN_TAG;
#else
const char kTag[] = "text";
#endif

bool readLines(const char* src, std::vector<std::string>* lines, bool* empty)
{
    std::ifstream in(src, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    *empty = in.peek() == std::char_traits<char>::eof();
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines->push_back(line);
    }
    return true;
}

#ifndef QF_TESTPLUGIN_MINIMAL
void splitLines(const std::string& text, std::vector<std::string>* lines)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines->push_back(line);
    }
}

// The script of a document held in a compound file or storage.
bool readStorageScript(tag_VYR_STORAGE* storage, std::vector<std::string>* lines, bool* empty)
{
    for (const char* name : {"WordDocument", "Workbook", "Book", "PowerPoint Document"}) {
        VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(storage, name);
        if (!s)
            continue;
        std::string text(static_cast<size_t>(s->Size), '\0');
        int n = text.empty() ? 0 : VYR_2OLEreadStream(s, &text[0], s->Size);
        VYR_2OLEcloseStream(s);
        text.resize(n > 0 ? static_cast<size_t>(n) : 0);
        *empty = text.empty();
        splitLines(text, lines);
        return true;
    }
    return false;
}
#endif

bool command(const std::string& line, const char* name, std::string* arg)
{
    size_t n = std::strlen(name);
    if (line.compare(0, n, name) != 0 || (line.size() > n && line[n] != ' '))
        return false;
    *arg = line.size() > n ? line.substr(n + 1) : std::string();
    return true;
}

struct Call {
    const char* src = nullptr;
    const char* dst = nullptr;       // output file (file entries)
    std::ostream* os = nullptr;      // output stream (stream entries)
    TEXTINFO_V5* ti = nullptr;
    VYR_DOCINFO* di = nullptr;
    FEN* fen = nullptr;              // the FEN the dispatcher gave (child entries)
    OleErrCallback cb = nullptr;
    const char* password = nullptr;  // null: the entry takes no password
    int* page = nullptr;
    tag_VYR_STORAGE* storage = nullptr; // the compound file or storage being read
    bool ownsStorage = false;
    FILE* parentOut = nullptr;          // storage entries: the parent's open output

    FEN ownFen;
    FILE* out = nullptr;
    int64_t count = 0;
    bool limitHit = false;
    int lastChild = 0;
};

FEN* fenOf(Call& c) { return c.fen ? c.fen : &c.ownFen; }

bool continuesParent(const Call& c)
{
    QF_OPTIONS o;
    qf_DecodeOptions(c.ti->Option, &o);
    return c.fen && o.ContinueParent;
}

// Writes what fits under the limit; false once the limit cut the text.
bool emit(Call& c, const std::string& text)
{
    size_t n = text.size();
    if (qf_LimitOn(c.ti) && c.count + static_cast<int64_t>(n) > c.ti->Size) {
        n = c.ti->Size > c.count ? static_cast<size_t>(c.ti->Size - c.count) : 0;
        c.limitHit = true;
    }
    if (c.os)
        c.os->write(text.data(), static_cast<std::streamsize>(n));
    else if (n)
        std::fwrite(text.data(), 1, n, c.out);
    c.count += static_cast<int64_t>(n);
    return !c.limitHit;
}

std::string records(Call& c)
{
    const TEXTINFO_V5* ti = c.ti;
    char buf[2048];
    std::snprintf(buf, sizeof buf,
                  "group=%.*s\nlang=%.*s\nbigendian=%d\noption=%08" PRIx32 "\noption1=%08" PRIx32
                  "\nsize=%" PRId64 "\ncsv=%d\nformatcode=%u\nsubformat=%u\nlangcode=%d\n",
                  static_cast<int>(strnlen(ti->GroupName, sizeof ti->GroupName)), ti->GroupName,
                  static_cast<int>(strnlen(ti->DefLangName, sizeof ti->DefLangName)),
                  ti->DefLangName, ti->bBigEndian, ti->Option, ti->Option1, ti->Size, ti->Csv_c,
                  c.di->FormatCode, c.di->SubFormat, c.di->LangCode);
    std::string s = buf;
    if (c.fen) {
        const FEN* f = c.fen;
        std::snprintf(buf, sizeof buf, "nest=%d\noutbytes=%" PRId64 "\nlabel=%.*s\nindex=%d\nlog=%p\n",
                      f->NestLevel, f->OutBytes,
                      static_cast<int>(strnlen(f->EmbedLabel, sizeof f->EmbedLabel)),
                      f->EmbedLabel, f->EmbedIndex, static_cast<void*>(f->LogHandle));
        s += buf;
    } else {
        s += "fen=own\n";
    }
    return s;
}

int embed(Call& c, const std::string& path)
{
    FEN* fen = fenOf(c);
    fen->OutBytes = c.count;
    int r;
    if (c.os) {
        r = VYR_GetInsertFileTextStreamWithErrCallback(path.c_str(), c.os, c.ti, fen, c.cb);
    } else {
        r = VYR_GetInsertFileTextWithErrCallback(path.c_str(), c.out, c.ti, fen, c.cb);
    }
    QF_OPTIONS o;
    qf_DecodeOptions(c.ti->Option, &o);
    if (o.ContinueParent)
        c.count = fen->OutBytes;
    else if (c.out)
        c.count = static_cast<int64_t>(std::ftell(c.out));
    ++fen->EmbedIndex;
    c.lastChild = r;
    char buf[96];
    std::snprintf(buf, sizeof buf, "embed=%d outbytes=%" PRId64 "\n", r, fen->OutBytes);
    emit(c, buf);
    return r;
}

#ifndef QF_TESTPLUGIN_MINIMAL
int embedOle(Call& c, const std::string& name)
{
    FEN* fen = fenOf(c);
    fen->OutBytes = c.count;
    tag_VYR_STORAGE* sub = c.storage ? VYR_2OLEopenStorage(c.storage, name.c_str()) : nullptr;
    int r;
    if (c.os) {
        r = VYR_GetOleTextStreamWithErrCallback(sub, c.os, c.ti, fen, c.cb);
    } else {
        r = VYR_GetOleTextWithErrCallback(sub, c.out, c.ti, fen, c.cb);
    }
    VYR_2OLEcloseStorage(sub);
    QF_OPTIONS o;
    qf_DecodeOptions(c.ti->Option, &o);
    if (o.ContinueParent)
        c.count = fen->OutBytes;
    else if (c.out)
        c.count = static_cast<int64_t>(std::ftell(c.out));
    ++fen->EmbedIndex;
    c.lastChild = r;
    emit(c, "embedole=" + std::to_string(r) + "\n");
    return r;
}
#endif

// Runs the script of the text entries; the output is open.
int runScript(Call& c, const std::vector<std::string>& lines)
{
    std::string arg;
    for (const std::string& line : lines) {
        if (c.limitHit)
            break;
        if (command(line, "STATUS", &arg))
            return std::atoi(arg.c_str());
        if (command(line, "PASSWORD", &arg)) {
            if (!c.password || arg != c.password)
                return QF_ERR_PASSWORD;
        } else if (command(line, "ECHO", &arg)) {
            emit(c, arg + "\n");
        } else if (command(line, "RECORDS", &arg)) {
            emit(c, records(c));
        } else if (command(line, "TAG", &arg)) {
            emit(c, std::string("tag=") + kTag + "\n");
        } else if (command(line, "EMBED", &arg)) {
            embed(c, arg);
#ifndef QF_TESTPLUGIN_MINIMAL
        } else if (command(line, "EMBEDOLE", &arg)) {
            embedOle(c, arg);
        } else if (command(line, "CHARGE", &arg)) {
            const int r = VYR_ChargeEmbeddedDocument(arg.c_str(), fenOf(c), c.ti->Option);
            emit(c, "charge=" + std::to_string(r) + "\n");
        } else if (command(line, "CHARGEBYTES", &arg)) {
            const int r = VYR_ChargeEmbeddedBytes(std::atoll(arg.c_str()), fenOf(c), c.ti->Option);
            emit(c, "chargebytes=" + std::to_string(r) + "\n");
        } else if (command(line, "REPORT", &arg)) {
            LDVYR_OLEERR e;
            std::memset(&e, 0, sizeof e);
            e.LevNum = fenOf(c)->NestLevel;
            std::snprintf(e.DtctResult, sizeof e.DtctResult, "%s", kTag);
            e.ErrCode = std::atoi(arg.c_str());
            emit(c, "report=" + std::to_string(c.cb ? c.cb(&e) : -1) + "\n");
#endif
        }
    }
    if (c.limitHit)
        return QF_ERR_LIMIT;
    return c.lastChild;
}

int pagesOf(const std::vector<std::string>& lines)
{
    std::string arg;
    for (const std::string& line : lines)
        if (command(line, "PAGES", &arg))
            return std::atoi(arg.c_str());
    return 1;
}

// Reads the script: from the storage of a storage entry, from a compound
// file, or from a plain file.
int readScript(Call& c, std::vector<std::string>* lines, bool* empty)
{
#ifndef QF_TESTPLUGIN_MINIMAL
    if (!c.storage && c.src) {
        c.storage = VYR_2OLEopen(c.src);
        c.ownsStorage = c.storage != nullptr;
    }
    if (c.storage)
        return readStorageScript(c.storage, lines, empty) ? QF_OK : QF_ERR_FORMAT;
#endif
    if (!c.src || !readLines(c.src, lines, empty))
        return QF_ERR_OPEN_INPUT;
    return QF_OK;
}

struct StorageCloser {
    Call& c;
    ~StorageCloser()
    {
#ifndef QF_TESTPLUGIN_MINIMAL
        if (c.ownsStorage)
            VYR_2OLEclose(c.storage);
#endif
    }
};

// The common body of every text entry.
int convert(Call& c)
{
    std::vector<std::string> lines;
    bool empty = false;
    if ((!c.src && !c.storage) || !c.ti || !c.di)
        return QF_ERR_ARGUMENT;
    StorageCloser closer{c};
    int read = readScript(c, &lines, &empty);
    if (read != QF_OK)
        return read;
    if (empty)
        return QF_ERR_NO_TEXT;
    std::memset(&c.ownFen, 0, sizeof c.ownFen);
    std::snprintf(c.ownFen.OutPath, sizeof c.ownFen.OutPath, "%s", c.dst ? c.dst : "");
    std::snprintf(c.ownFen.EmbedLabel, sizeof c.ownFen.EmbedLabel, "TestLabel");
    if (continuesParent(c))
        c.count = c.fen->OutBytes;

    int pages = pagesOf(lines);
    int wanted = 0;
    if (c.page) {
        wanted = *c.page;
        *c.page = pages;
        if (wanted == 0)
            return QF_OK; // only the count was asked
        if (wanted < 0 || wanted > pages)
            return QF_ERR_FORMAT;
    }
    if (c.parentOut) {
        c.out = c.parentOut; // a storage entry appends to its parent's output
    } else if (!c.os) {
        c.out = std::fopen(c.dst, "wb");
        if (!c.out)
            return QF_ERR_OPEN_OUTPUT;
    }
    int st = QF_OK;
    if (c.page)
        emit(c, "page " + std::to_string(wanted) + "\n");
    st = runScript(c, lines);
    if (c.out && c.parentOut) {
        c.out = nullptr;
    } else if (c.out) {
        if (std::fclose(c.out) != 0 && (st == QF_OK || st == QF_ERR_LIMIT))
            st = QF_ERR_OPEN_OUTPUT;
        c.out = nullptr;
        bool fromChildren = st != QF_OK && st == c.lastChild;
        if (st != QF_OK && st != QF_ERR_LIMIT && !fromChildren)
            std::remove(c.dst);
    }
    if (continuesParent(c))
        c.fen->OutBytes = c.count;
    return st;
}

#ifndef QF_TESTPLUGIN_MINIMAL
// A child entry reports its own failure through the callback.
int convertAsChild(Call& c)
{
    int st = convert(c);
    if (st != QF_OK && c.fen)
        st = qf_ReportError(c.cb, c.fen, kTag, st, c.lastChild);
    return st;
}
#endif

int properties(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di,
               const char* password)
{
    if (!src || !ti || !prop || !di)
        return QF_ERR_ARGUMENT;
    std::memset(prop, 0, sizeof *prop);
    std::vector<std::string> lines;
    bool empty = false;
    if (!readLines(src, &lines, &empty))
        return QF_ERR_OPEN_INPUT;
    std::string arg;
    for (const std::string& line : lines) {
        if (command(line, "STATUS", &arg))
            return std::atoi(arg.c_str());
        if (command(line, "PASSWORD", &arg) && (!password || arg != password))
            return QF_ERR_PASSWORD;
        if (command(line, "TITLE", &arg))
            std::snprintf(prop->title, sizeof prop->title, "%s", arg.c_str());
        else if (command(line, "AUTHOR", &arg))
            std::snprintf(prop->author, sizeof prop->author, "%s", arg.c_str());
        else if (command(line, "FILLPROPS", &arg))
            std::memset(prop, 'x', sizeof *prop);
    }
    return QF_OK;
}

} // namespace

extern "C" {

QF_EXPORT int GetTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                     VYR_DOCINFO* di, OleErrCallback cb)
{
    Call c;
    c.src = src, c.dst = dst, c.ti = ti, c.di = di, c.cb = cb;
    return dst ? convert(c) : QF_ERR_ARGUMENT;
}

QF_EXPORT int GetTextStreamWithErrCallback(const char* src, std::ostream* os, TEXTINFO_V5* ti,
                                           VYR_DOCINFO* di, OleErrCallback cb)
{
    Call c;
    c.src = src, c.os = os, c.ti = ti, c.di = di, c.cb = cb;
    return os ? convert(c) : QF_ERR_ARGUMENT;
}

QF_EXPORT int GetProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di)
{
    return properties(src, ti, prop, di, nullptr);
}

#ifndef QF_TESTPLUGIN_MINIMAL

QF_EXPORT int GetText3WithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                      VYR_DOCINFO* di, const char* password, OleErrCallback cb)
{
    Call c;
    c.src = src, c.dst = dst, c.ti = ti, c.di = di, c.cb = cb, c.password = password;
    return dst ? convert(c) : QF_ERR_ARGUMENT;
}

QF_EXPORT int GetText5WithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                      VYR_DOCINFO* di, FEN* fen, OleErrCallback cb)
{
    Call c;
    c.src = src, c.dst = dst, c.ti = ti, c.di = di, c.cb = cb, c.fen = fen;
    return dst && fen ? convertAsChild(c) : QF_ERR_ARGUMENT;
}

QF_EXPORT int GetText2WithErrCallback(tag_VYR_STORAGE* storage, FILE* parentOut,
                                      TEXTINFO_V5* ti, VYR_DOCINFO* di, FEN* fen,
                                      OleErrCallback cb)
{
    Call c;
    c.storage = storage, c.parentOut = parentOut, c.ti = ti, c.di = di, c.cb = cb, c.fen = fen;
    if (!storage || !fen)
        return QF_ERR_ARGUMENT;
    if (!parentOut)
        return QF_ERR_OPEN_OUTPUT;
    return convertAsChild(c);
}

QF_EXPORT int GetText2StreamWithErrCallback(tag_VYR_STORAGE* storage, std::ostream* os,
                                            TEXTINFO_V5* ti, VYR_DOCINFO* di, FEN* fen,
                                            OleErrCallback cb)
{
    Call c;
    c.storage = storage, c.os = os, c.ti = ti, c.di = di, c.cb = cb, c.fen = fen;
    return storage && os && fen ? convertAsChild(c) : QF_ERR_ARGUMENT;
}

QF_EXPORT int GetPageTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                         int* page, VYR_DOCINFO* di, OleErrCallback cb)
{
    Call c;
    c.src = src, c.dst = dst, c.ti = ti, c.di = di, c.cb = cb, c.page = page;
    return dst && page ? convert(c) : QF_ERR_ARGUMENT;
}

#endif

} // extern "C"

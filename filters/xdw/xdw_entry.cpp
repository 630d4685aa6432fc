// The text entries' common body: the container (byte-order mark, version,
// the directory at the end of the file), the expansion of the record
// stream, its walk, and the call's final status with the removal of a
// failed output.
#include "mail_conv.h"
#include "xdw_internal.h"

#include <cstring>

namespace vyrxdw {

namespace {

// The directory's header size, derived from its length as writers lay it
// out: tag 0x65 with a short or long length.
int64_t headerSize(Context& c, uint32_t dirLen)
{
    // A length up to 254 can be written in one byte (header 2) or two (header 3), so the byte
    // three places before the directory decides: 0x65 there means 3. Longer lengths follow from
    // their size alone: 300 needs two length bytes after the tag and a count byte, which makes 4.
    if (dirLen <= 254) {
        const int64_t at = c.fileSize - int64_t(dirLen) - 3;
        uint8_t b = 0;
        if (at >= 0 && VYR_FileSeek(c.inFile, at, 0) == 0 &&
            VYR_FileRead(&b, 1, 1, c.inFile) == 1 && b == 0x65)
            return 3;
        return 2;
    }
    if (dirLen <= 0xFFFF)
        return 4;
    if (dirLen <= 0xFFFFFF)
        return 5;
    return 6;
}

// Reads the compressed part that ends where the directory's header begins
// and expands it; 0, or 1 when it cannot be read or expanded.
int expandRecordStream(Context& c, uint32_t dirLen, std::string& stream)
{
    // The packed part is located backwards from the end of the file. With a file of 1000 bytes, a
    // directory of 40, a header of 2 and a packed size of 500, it starts at 458. A start of 0 or
    // more also proves that packedSize is no larger than the file, which bounds the buffer
    // allocated below.
    const int64_t start =
        c.fileSize - int64_t(dirLen) - headerSize(c, dirLen) - int64_t(c.packedSize);
    if (c.packedSize == 0 || start < 0)
        return 1;
    std::string packed(c.packedSize, '\0');
    if (VYR_FileSeek(c.inFile, start, 0) != 0 ||
        VYR_FileRead(&packed[0], 1, packed.size(), c.inFile) != static_cast<int>(packed.size()))
        return 1;
    return expandPart(c, reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), stream,
                      c.expandedSize);
}

// Stop ends the walk without being an error in itself; Fail is returned only when properties are
// read, with the status left in pending.
enum class DirStep { Next, Protected, Stop, Fail };

// One directory element at i: its effect and the position of the next.
DirStep directoryElement(Context& c, const uint8_t* d, uint32_t dirLen, uint32_t i, int* pending,
                         uint32_t* next, VYR_PROPERTY* prop)
{
    // The sum is made in 64 bits so that an i near the 32-bit maximum cannot wrap and pass the
    // test.
    if (uint64_t(i) + 2 > dirLen)
        return DirStep::Stop;
    const uint8_t tag = d[i], l = d[i + 1];
    if (tag == 0x89 || tag == 0x8A || tag == 0x8B || tag == 0x8C || tag == 0x8E)
        return DirStep::Protected;
    // The order of elements matters: 0x84 expands and walks the record stream at once, using what
    // earlier elements stored. An expanded size (0x83) that has not come yet leaves 0, which the
    // decoder takes as unknown, and a part table (0x81) that comes later is not there for the
    // walk.
    if ((tag == 0x83 || tag == 0x84) && l >= 1 && l <= 4) {
        if (uint64_t(i) + 2 + l > dirLen)
            return DirStep::Stop;
        const uint32_t v = lengthField(d + i + 2, l, c.orderB);
        *next = i + 2 + l;
        if (tag == 0x83) {
            c.expandedSize = v;
            return DirStep::Next;
        }
        c.packedSize = v;
        std::string stream;
        if (expandRecordStream(c, dirLen, stream) != 0) {
            *pending = QF_ERR_DECOMPRESS;
            // A text call goes on after a failed expansion, so a protection tag further along
            // still turns the result into QF_ERR_PASSWORD. A property call ends here.
            return prop ? DirStep::Fail : DirStep::Next;
        }
        *pending = prop ? GetXdwProperty(c, stream, prop) : GetXDWoutlin(c, stream);
        return DirStep::Next;
    }
    size_t hdr;
    uint64_t v;
    bool open;
    if (!lengthAt(d, dirLen, i + 1, c.orderB, &hdr, &v, &open))
        return DirStep::Stop;
    // The content begins after the tag byte and the hdr bytes of the length. The length is then
    // compared with what remains of the directory, so the table loop below stays inside d.
    const uint64_t vp = uint64_t(i) + 1 + hdr;
    if (v > dirLen - vp)
        return DirStep::Stop;
    // Each entry takes four bytes: v = 12 gives 3 offsets and moves next 12 bytes past vp. A later
    // table replaces an earlier one.
    if (tag == 0x81) {
        const uint64_t count = v / 4;
        c.partOffsets.assign(static_cast<size_t>(count), 0);
        for (uint64_t k = 0; k < count; ++k)
            c.partOffsets[static_cast<size_t>(k)] = tableField(d + vp + 4 * k, c.orderB);
        c.hasPartTable = true;
        *next = static_cast<uint32_t>(vp + 4 * count);
        return DirStep::Next;
    }
    *next = static_cast<uint32_t>(open ? vp : vp + v);
    // An open length has no end to jump to, so the walk steps inside and reads the nested elements
    // as if they stood at the top level.
    return DirStep::Next;
}

// Closing can itself report a failed write, so writeFailed is final only after this call. Clearing
// the handle makes a second call do nothing.
void closeOutput(Context& c)
{
    if (c.outFile) {
        if (VYR_FileClose(c.outFile) != 0)
            c.writeFailed = 1;
        c.outFile = nullptr;
    }
}

// The file is closed before it is removed. Stream output is left as it is, and so is a path for
// which outputCreated is not set.
void removeOutput(Context& c)
{
    closeOutput(c);
    if (c.fileMode && c.outputCreated)
        VYR_FileRemove(c.outPath.c_str());
}

// Closes the log only when this call opened it; a handle taken from the parent's FEN stays open
// for the parent. It must be declared after the Context it refers to, so that it is destroyed
// first.
struct LogCloser {
    Context& c;
    ~LogCloser()
    {
        if (c.ownLog && c.logHandle)
            vyr_logfclose(c.textInfo->Option, c.logHandle);
    }
};

struct InputCloser {
    Context& c;
    ~InputCloser()
    {
        if (c.inFile)
            VYR_FileClose(c.inFile);
        c.inFile = nullptr;
    }
};

// Opens the container: byte order, version (when checked) and directory.
int openContainer(Context& c, const char* in, bool checkVersion, std::string& dir)
{
    // The early returns below leave the file open; the caller's InputCloser, declared before this
    // call, closes it.
    c.inFile = VYR_FileOpen(in, "rb");
    if (!c.inFile)
        return QF_ERR_OPEN_INPUT;
    uint8_t head[5];
    const int got = VYR_FileRead(head, 1, 5, c.inFile);
    if (got < 4)
        return QF_ERR_IO;
    // Any other first four bytes select order 1 and are not refused here.
    c.orderB = std::memcmp(head, "\x60\x0E\x82\x01", 4) == 0 ? 0 : 1;
    if (checkVersion &&
        (got < 5 || (head[4] != 6 && head[4] != 7 && head[4] != 8 && head[4] != 10)))
        return QF_ERR_IO;
    c.fileSize = VYR_FileTellSize(c.inFile);
    uint8_t last[4];
    if (c.fileSize < 8 || VYR_FileSeek(c.inFile, c.fileSize - 4, 0) != 0 ||
        VYR_FileRead(last, 1, 4, c.inFile) != 4)
        return QF_ERR_IO;
    // The last four bytes of the file give the directory's length, and the directory ends at the
    // end of the file, so it includes them. For a file of 1000 bytes and dirLen 40, dir holds
    // bytes 960 to 999. A length of 0 gives an empty dir and the callers' walks do not run.
    const uint32_t dirLen = tableField(last, c.orderB);
    if (dirLen > static_cast<uint64_t>(c.fileSize))
        return QF_ERR_IO;
    dir.assign(dirLen, '\0');
    if (VYR_FileSeek(c.inFile, c.fileSize - dirLen, 0) != 0 ||
        (dirLen && VYR_FileRead(&dir[0], 1, dirLen, c.inFile) != static_cast<int>(dirLen)))
        return QF_ERR_IO;
    return QF_OK;
}

} // namespace

int xdwProperty(bool v7, const char* in, TEXTINFO_V5* ti, VYR_PROPERTY* prop)
{
    if (!in || !ti || !prop)
        return QF_ERR_ARGUMENT;
    // Cleared before anything can fail, so after the argument check a failed call leaves zeros
    // rather than old values.
    std::memset(prop, 0, sizeof *prop);
    Context c;
    qfmail::ConvCache conv;
    c.conv = &conv;
    c.textInfo = ti;
    c.fen = &c.ownFen;
    std::strncpy(c.ownFen.OutPath, in, sizeof c.ownFen.OutPath - 1);
    c.ownFen.PathIsInput = 1;
    // Property values are texts of their own: no byte-order mark in front.
    c.outputStarted = 1;
    IsDstGroup(c, v7);
    TransOption(c, ti);
    InputCloser inputCloser{c};
    std::string dir;
    int st = openContainer(c, in, false, dir);
    if (st != QF_OK)
        return st;
    const uint8_t* d = reinterpret_cast<const uint8_t*>(dir.data());
    const uint32_t dirLen = static_cast<uint32_t>(dir.size());
    int pending = 0;
    for (uint32_t i = 0; i < dirLen;) {
        uint32_t next = i;
        const DirStep step = directoryElement(c, d, dirLen, i, &pending, &next, prop);
        if (step == DirStep::Protected)
            return QF_ERR_PASSWORD;
        if (step == DirStep::Fail)
            return pending;
        // Without progress the loop would not end, so an element whose next position is not beyond
        // i stops the walk.
        if (step == DirStep::Stop || next <= i)
            break;
        i = next;
    }
    return pending;
}

int xdwText(const CallArgs& a)
{
    if (!a.in || !a.ti || (a.entry == Entry::Text4 && !a.fen))
        return QF_ERR_ARGUMENT;
    const bool stream = a.entry == Entry::Stream || a.entry == Entry::PageStream;
    const bool pageEntry = a.entry == Entry::Page || a.entry == Entry::PageStream;
    if (stream ? !a.os : !a.out)
        return QF_ERR_ARGUMENT;
    if (pageEntry && (!a.page || *a.page < 0))
        return QF_ERR_ARGUMENT;
    // An embedded object is handed to the dispatcher, which may lead back into this function; the
    // guard limits that depth.
    qfmail::NestGuard nest;
    if (nest.tooDeep())
        return QF_ERR_FORMAT;

    Context c;
    qfmail::ConvCache conv;
    c.conv = &conv;
    c.textInfo = a.ti;
    c.callback = a.cb;
    TransOption(c, a.ti);
    // With a parent FEN the call shares its log and, if asked, continues its byte count, a
    // negative count being taken as 0. Page entries use their own FEN even when one is passed.
    if (a.fen && !pageEntry) {
        c.fen = a.fen;
        c.hasParentFen = 1;
        c.logHandle = a.fen->LogHandle;
        if (c.continueParentCount)
            c.outBytes = static_cast<uint64_t>(a.fen->OutBytes < 0 ? 0 : a.fen->OutBytes);
    } else {
        c.fen = &c.ownFen;
        const char* base = stream ? a.in : a.out;
        std::strncpy(c.ownFen.OutPath, base, sizeof c.ownFen.OutPath - 1);
        std::strcpy(c.ownFen.EmbedLabel, "Attach");
        c.ownFen.PathIsInput = stream ? 1 : 0;
        char logName[1024] = {0};
        GetLogFileName(base, "xdw", logName);
        c.logHandle = vyr_logfopen(a.ti->Option, logName);
        c.ownFen.LogHandle = c.logHandle;
        c.ownLog = true;
    }
    LogCloser logCloser{c};
    if (stream) {
        c.outStream = a.os;
        c.streamMode = 1;
    } else {
        c.outPath = a.out;
        c.fileMode = 1;
    }
    // -1 stands for the whole document, and 0 asks for the number of pages, which is stored in
    // *a.page at the end.
    c.pageWanted = pageEntry ? *a.page : -1;
    vyr_logfprintf(a.ti->Option, c.logHandle,
                   a.entry == Entry::Text4 ? "vyr_txxdw gettext4().\r\n"
                                           : "vyr_txxdw gettext().\r\n");
    IsDstGroup(c, a.v7);

    InputCloser inputCloser{c};
    std::string dir;
    // The version byte is checked for Text and Page only; the other entries accept any value.
    const int opened =
        openContainer(c, a.in, a.entry == Entry::Text || a.entry == Entry::Page, dir);
    if (opened != QF_OK)
        return opened;
    const uint32_t dirLen = static_cast<uint32_t>(dir.size());
    const uint8_t* d = reinterpret_cast<const uint8_t*>(dir.data());
    int pending = 0;
    for (uint32_t i = 0; i < dirLen;) {
        uint32_t next = i;
        const DirStep step = directoryElement(c, d, dirLen, i, &pending, &next, nullptr);
        // An earlier 0x84 element may already have produced text, so the output is removed here
        // too. Fail needs no branch, because prop is null.
        if (step == DirStep::Protected) {
            removeOutput(c);
            return QF_ERR_PASSWORD;
        }
        if (step == DirStep::Stop || next <= i)
            break;
        i = next;
    }

    // Written back ahead of the status checks, so the parent's count also includes the bytes of a
    // call that then fails in one of them.
    if (c.hasParentFen && c.continueParentCount)
        c.fen->OutBytes = static_cast<int64_t>(c.outBytes);
    // The close must come before the test of writeFailed, which it may set.
    closeOutput(c);
    if (c.writeFailed) {
        removeOutput(c);
        return QF_ERR_WRITE;
    }
    // Reaching the limit keeps the text written so far; other failures of the walk remove the
    // output.
    if (pending != 0) {
        if (pending != QF_ERR_LIMIT)
            removeOutput(c);
        return pending;
    }
    // A deferred failure counts only when no text came out; otherwise it is dropped and the text
    // stands.
    if (c.deferredFailure && !c.textWritten) {
        removeOutput(c);
        return c.deferredFailure;
    }
    // A page count succeeds without any text, so it must be handled before the empty-output case.
    if (pageEntry && *a.page == 0) {
        *a.page = c.pageRecords;
    } else if (!c.textWritten) {
        removeOutput(c);
        return QF_ERR_NO_TEXT;
    }
    // Both results below keep the output, and the limit takes precedence over a child's failure.
    if (c.limitReached)
        return QF_ERR_LIMIT;
    if (c.childFailure)
        return c.childFailure;
    return QF_OK;
}

} // namespace vyrxdw

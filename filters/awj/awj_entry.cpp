// The entries of both plug-ins, given their build's traits: one context
// per call, the input, output and log opened and closed here, the walk,
// and the final status with the output-removal rule. Nothing thrown crosses
// the C boundary: memory exhaustion becomes 12, anything else 3000.
#include "awj_internal.h"

#include <cstring>
#include <new>

namespace vyrawj {

namespace {

// The longest accepted path is 1023 bytes, so that it fits 1024 together with its terminating
// zero.
constexpr size_t kMaxPath = 1024;

// Turning an exception into a status lets the caller go on to its close calls: the files are raw
// handles that unwinding past the entry would leave to chance.
template <class F> int guarded(F&& f) noexcept
{
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return QF_ERR_MEMORY;
    } catch (...) {
        return QF_ERR_IO;
    }
}

// Must run before openLog and the walk, since option() reads the Option word through TextInfo and
// answers 0 while that pointer is null.
void prepare(AwjFile* c, const AwjTraits& tr, TEXTINFO_V5* ti, VYR_DOCINFO* di, OleErrCallback cb)
{
    c->tr = &tr;
    c->TextInfo = ti;
    c->DtctInfo = di;
    c->ErrCallback = cb;
    c->ConvBuf.assign(kConvBufSize, 0);
    std::memset(&c->Fen, 0, sizeof c->Fen);
    GetEndian(c);
}

// Opens the log when one is asked for: false when it cannot be opened.
bool openLog(AwjFile* c, const std::string& basis)
{
    if (!(c->option() & QF_OPT_LOG))
        return true;
    char name[1024];
    // The log is named after basis: the destination for the file entry, the source for the stream
    // entry, which has no output path.
    GetLogFileName(basis.c_str(), c->tr->logTag, name);
    c->LogFile = vyr_logfopen(c->option(), name);
    return c->LogFile != nullptr;
}

// The heading lines go out before the walk starts, so that the log names its source even when the
// walk fails at once.
int runWalk(AwjFile* c)
{
    if (c->logOn()) {
        vyr_logfprintf(c->option(), c->LogFile, "%s", c->tr->logBegin);
        vyr_logfprint_path(c->option(), c->LogFile, c->SrcPath.c_str(), 0);
    }
    return guarded([&] { return GetTextFile(c); });
}

// logOn() also tests the handle, so after a failed open nothing is printed or closed.
void closeLog(AwjFile* c)
{
    if (c->logOn()) {
        vyr_logfprintf(c->option(), c->LogFile, "%s", c->tr->logEnd);
        vyr_logfclose(c->option(), c->LogFile);
    }
    c->LogFile = nullptr;
}

// The limit's answer: a write stopped by the limit (or a walk that ended
// well) becomes 3005 when the output passed Size; other failures keep
// their status.
int limitStatus(const AwjFile* c, int st)
{
    // Without the mark in LimitMark no limit is in play and the status passes through unchanged.
    if (c->LimitMark != kLimitMark)
        return st;
    // QF_ERR_IO counts as a limit stop only with limitStop set; a failed read keeps its own
    // status.
    if (st == QF_OK || (st == QF_ERR_IO && c->limitStop)) {
        // Output of exactly Size bytes is not over: with Size 100, an OutCount of 100 gives QF_OK
        // and 101 gives QF_ERR_LIMIT. An embedded document that reached the limit counts as over
        // whatever OutCount says.
        const bool over = static_cast<int64_t>(c->OutCount) > c->TextInfo->Size;
        return over || c->childLimit ? QF_ERR_LIMIT : QF_OK;
    }
    return st;
}

// All three sources must be silent, because text from an embedded document is tracked apart from
// this context's own OutCount.
bool nothingWritten(const AwjFile* c)
{
    return c->OutCount == 0 && c->Fen.OutBytes == 0 && !c->childWrote;
}

} // namespace

int RunTextFile(const AwjTraits& tr, const char* src, const char* dst, TEXTINFO_V5* ti,
                VYR_DOCINFO* di, OleErrCallback cb)
{
    if (!src || !dst || !ti || !di)
        return QF_ERR_ARGUMENT;
    // Tested before any file is opened, so a refused path leaves the destination as it was.
    if (std::strlen(src) >= kMaxPath || std::strlen(dst) >= kMaxPath)
        return QF_ERR_OPEN_INPUT;
    AwjFile c;
    prepare(&c, tr, ti, di, cb);
    c.SrcPath = src;
    c.DstPath = dst;
    c.IsFile = true;
    c.InFile = VYR_FileOpen(src, "rb");
    if (!c.InFile)
        return QF_ERR_OPEN_INPUT;
    // Opening with "wb" empties an existing destination, so it comes after the source has opened:
    // a missing source costs the caller nothing.
    c.OutFile = VYR_FileOpen(dst, "wb");
    if (!c.OutFile) {
        VYR_FileClose(c.InFile);
        return QF_ERR_OPEN_INPUT;
    }
    int st = openLog(&c, c.DstPath) ? runWalk(&c) : QF_ERR_OPEN_INPUT;
    VYR_FileClose(c.InFile);
    // Closing can be the moment buffered output fails to reach the disk, so its result is kept and
    // judged below.
    const bool closed = VYR_FileClose(c.OutFile) == 0;
    c.OutFile = nullptr;
    closeLog(&c);
    // A failed close replaces only a status that promises usable output; an earlier error stays as
    // the better explanation.
    if (!closed && (st == QF_OK || st == QF_ERR_LIMIT))
        st = QF_ERR_IO;
    st = limitStatus(&c, st);
    // Comes after limitStatus, which may still turn a stopped write into QF_OK, and before the
    // removal, so that an empty output file is deleted too.
    if (nothingWritten(&c)) {
        if (st == QF_OK)
            st = QF_ERR_NO_TEXT;
    }
    // Output cut at the limit is kept, as its text is valid up to that point.
    if (st != QF_OK && st != QF_ERR_LIMIT)
        VYR_ASC_remove(dst);
    return st;
}

// Follows the same order as RunTextFile, but there is no output to close or remove: what the
// stream has received before a failure stays there.
int RunTextStream(const AwjTraits& tr, const char* src, std::ostream* os, TEXTINFO_V5* ti,
                  VYR_DOCINFO* di, OleErrCallback cb)
{
    if (!src || !os || !ti || !di)
        return QF_ERR_ARGUMENT;
    if (std::strlen(src) >= kMaxPath)
        return QF_ERR_OPEN_INPUT;
    AwjFile c;
    prepare(&c, tr, ti, di, cb);
    c.SrcPath = src;
    c.Stream = os;
    c.IsStream = true;
    c.InFile = VYR_FileOpen(src, "rb");
    if (!c.InFile)
        return QF_ERR_OPEN_INPUT;
    int st = openLog(&c, c.SrcPath) ? runWalk(&c) : QF_ERR_OPEN_INPUT;
    VYR_FileClose(c.InFile);
    closeLog(&c);
    st = limitStatus(&c, st);
    if (nothingWritten(&c) && st == QF_OK)
        st = QF_ERR_NO_TEXT;
    return st;
}

namespace {

// A value of the header: its length field, a length byte and the bytes,
// converted into the slot.
int propertyValue(AwjFile* c, bool shortField, const uint8_t* given, char* slot, size_t slotSize,
                  bool* empty)
{
    // Zeroed because a read that brings only some of the bytes passes the test below; the rest
    // then count as 0.
    uint8_t w[4] = {};
    int32_t field;
    if (given) {
        // The caller has already consumed this field from the file, and only its first two bytes
        // are used.
        field = Get2wc(given);
    } else if (shortField) {
        if (Awj_read(w, 1, 2, c) < 1)
            return QF_ERR_IO;
        field = Get2wc(w);
    } else {
        if (Awj_read(w, 1, 4, c) < 1)
            return QF_ERR_IO;
        field = Get4wc(w);
    }
    *empty = field == 0;
    if (field == 0)
        return QF_OK;
    uint8_t l = 0;
    if (Awj_read(&l, 1, 1, c) < 1)
        return QF_ERR_IO;
    if (l == 0)
        return QF_OK;
    // A length byte is at most 255, so the bytes fit whatever the file says.
    uint8_t bytes[256];
    if (Awj_read(bytes, 1, l, c) < 1)
        return QF_ERR_IO;
    // A length byte of 0x80 or more is a negative length: its bytes are
    // passed over and the slot stays empty.
    if (l > 127)
        return QF_OK;
    // Text that cannot be converted leaves the slot empty without failing, so that the remaining
    // properties are still read.
    if (CodeConv(c, bytes, l, 3) != QF_OK)
        return QF_OK;
    // One byte of the slot is held back for the terminating zero: a slot of 1028 takes at most
    // 1027 bytes of text.
    const int n =
        CutStr(c->ConvBuf.data(), c->ConvLen, static_cast<int>(slotSize - 1), c->TextInfo);
    std::memcpy(slot, c->ConvBuf.data(), static_cast<size_t>(n));
    slot[n] = '\0';
    return QF_OK;
}

} // namespace

int GetCwjPropertyInfo(VYR_PROPERTY* prop, AwjFile* c)
{
    const AwjTraits& tr = *c->tr;
    std::vector<uint8_t> work(kWorkBufSize, 0);
    uint8_t mark[4];
    // The mark is read only to move past it, as ReadFixedHeader starts at the byte behind it.
    if (Awj_read(mark, 1, 4, c) < 4)
        return QF_ERR_IO;
    const int st = ReadFixedHeader(c, work);
    if (st != QF_OK)
        return st;
    uint8_t titleField[4] = {};
    const uint8_t* given = nullptr;
    if (!tr.cwj) {
        uint8_t w[4];
        if (Awj_read(w, 1, 2, c) < 1)
            return QF_ERR_IO;
        // A non-zero word is the length of a block that ReadFilePass consumes, and the title's
        // field after it has 2 bytes. With a zero word the field has 4.
        const uint16_t n = Get2wc(w);
        if (n && ReadFilePass(n, c) != QF_OK)
            return QF_ERR_IO;
        if (Awj_read(titleField, 1, n ? 2 : 4, c) < 1)
            return QF_ERR_IO;
        given = titleField;
    }
    // The slots stand in the order of the values in the file, which are read in sequence without
    // seeking.
    char* slots[6] = {prop->title,  prop->category, prop->comment,
                      prop->author, prop->revision, prop->keyword};
    bool empty = false;
    for (int i = 0; i < 6; ++i) {
        const int st = propertyValue(c, false, i == 0 ? given : nullptr, slots[i], 1028, &empty);
        if (st != QF_OK)
            return st;
    }
    // Each call overwrites empty, so this tests the last value, the keyword: when its field is 0,
    // four more bytes must follow.
    if (empty) {
        uint8_t w[4];
        if (Awj_read(w, 1, 4, c) < 4)
            return QF_ERR_IO;
    }
    return QF_OK;
}

int RunProperty(const AwjTraits& tr, const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop,
                VYR_DOCINFO* di)
{
    if (!src || !ti || !prop || !di)
        return QF_ERR_ARGUMENT;
    AwjFile c;
    prepare(&c, tr, ti, di, nullptr);
    c.SrcPath = src;
    c.Flags |= kFlagProperty;
    c.InFile = VYR_FileOpen(src, "rb");
    if (!c.InFile)
        return QF_ERR_IO;
    // Cleared only once the source is open. Values that are absent or passed over then read as
    // empty strings.
    std::memset(prop, 0, sizeof *prop);
    const int st = guarded([&] { return GetCwjPropertyInfo(prop, &c); });
    VYR_FileClose(c.InFile);
    return st;
}

} // namespace vyrawj

/*
 * Converts mail text between character sets through a small cache of open converter records, and
 * adds the byte checks, control-code stripping, temporary files, option unpacking and nesting
 * count that go with it. A ConvSpec picks or sets up a record in acquire(); begin() resets that
 * record and makes it current, and feed() runs text through it, so feed() fails without a
 * successful begin(). convert() joins the two for a text held whole. A TempFile owns its path
 * until release() gives it away, and otherwise removes the file. NestGuard objects share one
 * counter per thread.
 */
#include "mail_conv.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

namespace qfmail {

// opt must have room for ten words; all are written. Bit 0x1000 decides which others count: 0x2000
// works only without it, 0x4000 and 0x8000 only with it. So 0x3000 sets opt[1] alone, and 0x5000
// sets opt[1] and opt[3].
void TransOption(uint32_t* opt, uint32_t option)
{
    std::memset(opt, 0, 10 * sizeof *opt);
    const bool embed = (option & 0x1000) != 0;
    opt[0] = (option & 0x2) ? 1 : 0;
    opt[1] = embed ? 1 : 0;
    opt[2] = (!embed && (option & 0x2000)) ? 1 : 0;
    opt[3] = (embed && (option & 0x4000)) ? 1 : 0;
    opt[4] = (embed && (option & 0x8000)) ? 1 : 0;
    opt[5] = (option & 0x400000) ? 1 : 0;
    opt[6] = (option & 0x40000) ? 1 : 0;
    opt[7] = (option & 0x80000) ? 1 : 0;
    opt[8] = (option & 0x8000000) ? 1 : 0;
    opt[9] = static_cast<uint32_t>(GetSeparator(option));
}

namespace {

// Nested mail documents (a message attached to a message attached to ...)
// each take a filter call on the same thread; deeper ones are refused.
constexpr int kMaxNest = 32;
thread_local int t_nest = 0;

// Produced bytes are collected through a buffer of this size per step.
constexpr int32_t kStepRoom = 16384;
// The converter counts in 32-bit words: longer texts go in slices.
constexpr size_t kSlice = size_t(1) << 24;

} // namespace

// Compares each setting that acquire() hands to the converter. A new setting has to be added here
// too, or a record set up differently would be reused.
bool ConvSpec::operator==(const ConvSpec& o) const
{
    return dstSet == o.dstSet && dstBigEndian == o.dstBigEndian && one == o.one &&
           lineConv == o.lineConv &&
           lineEnd == o.lineEnd && srcSet == o.srcSet && srcOpt.BigEndian == o.srcOpt.BigEndian &&
           srcOpt.Ext == o.srcOpt.Ext && srcOpt.One == o.srcOpt.One;
}

// rec holds converter resources only while open is true; closing it twice or not at all is avoided
// by that flag. lastUse is the cache clock at the latest use.
struct ConvCache::Slot {
    ConvSpec spec;
    CCONV_ENCODE rec;
    uint64_t lastUse = 0;
    bool open = false;
};

ConvCache::ConvCache()
{
    for (Slot*& s : slots_)
        s = nullptr;
}

ConvCache::~ConvCache()
{
    for (Slot* s : slots_) {
        if (s && s->open)
            cconvTermConvert(&s->rec);
        delete s;
    }
}

// Returns the open record with equal settings, or sets one up in the slot that can best be spared.
// Null means the set-up failed; that slot stays closed and is free for the next call.
ConvCache::Slot* ConvCache::acquire(const ConvSpec& spec)
{
    Slot* victim = nullptr;
    for (Slot*& s : slots_) {
        if (s && s->open && s->spec == spec) {
            s->lastUse = ++clock_;
            return s;
        }
        if (!s) {
            s = new (std::nothrow) Slot;
            if (!s)
                return nullptr;
        }
        // A closed slot wins over an open one, and among open ones the one unused for longest:
        // with stamps 5, 2, 9 and 7 the slot with 2 is taken.
        if (!victim || !s->open || (victim->open && s->lastUse < victim->lastUse))
            victim = s;
    }
    if (victim->open) {
        cconvTermConvert(&victim->rec);
        victim->open = false;
    }
    std::memset(&victim->rec, 0, sizeof victim->rec);
    CCONV_DSTOPTION dst;
    std::memset(&dst, 0, sizeof dst);
    dst.BigEndian = spec.dstBigEndian;
    dst.One = spec.one;
    // LineConv and LineEnd are stored after this call, so the spec's values stand whatever it
    // writes to dst.
    VYR_SetFilterSubstitutes(&dst);
    dst.LineConv = spec.lineConv;
    dst.LineEnd = spec.lineEnd;
    if (cconvInitConvert(&victim->rec, &dst, spec.dstSet.c_str()) != 0)
        return nullptr;
    // The record is already initialised here, so it has to be terminated on failure: the
    // destructor passes over closed slots.
    if (cconvChgCharset(&victim->rec, &spec.srcOpt, VYR_ReadingSetOf(spec.srcSet.c_str())) != 0) {
        cconvTermConvert(&victim->rec);
        return nullptr;
    }
    // Marked open only after both calls succeeded, so a half-made record cannot match a later
    // spec.
    victim->spec = spec;
    victim->open = true;
    victim->lastUse = ++clock_;
    return victim;
}

bool ConvCache::begin(const ConvSpec& spec, bool startOfOutput)
{
    // A failed set-up leaves current_ null, which makes a following feed() answer false.
    current_ = acquire(spec);
    if (!current_)
        return false;
    // The state a finished text left behind (a shift state, a pending CR)
    // must not leak into the next one.
    current_->rec.StateWord = 0;
    current_->rec.Carry[0] = 0;
    current_->rec.Carry[1] = 0;
    current_->rec.StartOfOutput = startOfOutput ? 1 : 0;
    return true;
}

bool ConvCache::feed(const void* src, size_t n, std::string& out, size_t* consumed)
{
    *consumed = 0;
    if (!current_)
        return false;
    CCONV_ENCODE& rec = current_->rec;
    const char* p = static_cast<const char*>(src);
    char buf[kStepRoom];
    size_t pos = 0;
    while (pos < n) {
        // SrcLen is a 32-bit count. A text of 20,000,000 bytes goes in slices of 16,777,216 and
        // 3,222,784.
        const size_t len = std::min(n - pos, kSlice);
        rec.Src = p + pos;
        rec.SrcPos = 0;
        rec.SrcLen = static_cast<int32_t>(len);
        bool stuck = false;
        while (rec.SrcPos < rec.SrcLen) {
            const int32_t before = rec.SrcPos;
            rec.Dst = buf;
            rec.Produced = 0;
            rec.Room = kStepRoom;
            int r = cconvConvert(&rec);
            if (rec.Produced > 0)
                out.append(buf, static_cast<size_t>(rec.Produced));
            if (r == 0)
                break;
            // 12 is the one nonzero result that carries on. Output of the step was appended before
            // this test, so a failure keeps what came ahead of it.
            if (r != 12) {
                *consumed = pos + static_cast<size_t>(rec.SrcPos);
                return false;
            }
            // Neither input nor output moved, so another step with an empty buffer would not help.
            if (rec.SrcPos == before && rec.Produced == 0) {
                stuck = true; // the slice ends inside a character
                break;
            }
        }
        // After the addition, pos + (len - used) is the end of the slice. If more text follows,
        // the next slice begins at the cut character; if nothing was used, stopping prevents
        // trying the same slice forever.
        const size_t used = static_cast<size_t>(rec.SrcPos);
        pos += used;
        // A slice that stops inside a character: the next slice starts with
        // that character; at the end of the text the caller keeps it.
        if (stuck && (pos + (len - used) >= n || used == 0))
            break;
    }
    *consumed = pos;
    return true;
}

bool ConvCache::convert(const ConvSpec& spec, const void* src, size_t n, bool startOfOutput,
                        std::string& out)
{
    if (!begin(spec, startOfOutput))
        return false;
    // The count stays here, so a caller that needs the unconverted tail has to use begin() and
    // feed() itself.
    size_t used = 0;
    return feed(src, n, out, &used);
}

// Tries the set as the source of a throwaway record that writes UTF-8, and terminates the record
// whether or not the set was accepted. Null and empty names answer false.
bool converterReads(const char* set)
{
    if (!set || !*set)
        return false;
    CCONV_ENCODE rec;
    std::memset(&rec, 0, sizeof rec);
    CCONV_DSTOPTION dst;
    std::memset(&dst, 0, sizeof dst);
    dst.One = 1;
    if (cconvInitConvert(&rec, &dst, "UTF-8") != 0)
        return false;
    const CCONV_SRCOPTION src = {1, 0, 1};
    const bool ok = cconvChgCharset(&rec, &src, VYR_ReadingSetOf(set)) == 0;
    cconvTermConvert(&rec);
    return ok;
}

namespace {

bool isIso2022Name(const char* set)
{
    for (const char* p = set; p && *p; ++p)
        if (std::strncmp(p, "2022", 4) == 0)
            return true;
    return false;
}

} // namespace

const char* byteOrderMarkSet(const void* bytes, size_t n, size_t* markLength)
{
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    *markLength = 0;
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        *markLength = 3;
        return "UTF-8";
    }
    if (n >= 2 && ((p[0] == 0xFE && p[1] == 0xFF) || (p[0] == 0xFF && p[1] == 0xFE))) {
        *markLength = 2;
        return p[0] == 0xFE ? "UTF-16BE" : "UTF-16LE";
    }
    return nullptr;
}

// Wide units and plain single-byte sets go to the runtime routine in one call. For ISO 2022 sets
// the text is cut at each SO and SI, the runs between are stripped, and the shift bytes are copied
// by hand.
int stripControlCodes(void* dst, const void* src, int n, const char* set)
{
    const int width = VYR_GetGroupCharWidth(set);
    if (width != 1) {
        // UTF-16LE and UTF-32LE units are judged in their own byte order;
        // the sets without one in the name are big-endian here.
        const size_t len = std::strlen(set);
        const bool little = len > 2 && VYR_stricmp(set + len - 2, "LE") == 0;
        return VYR_CopyStripControlCode(dst, src, n, width, little ? 0 : 1);
    }
    if (!isIso2022Name(set))
        return VYR_CopyStripControlCode(dst, src, n, width, 1);
    char* d = static_cast<char*>(dst);
    const char* s = static_cast<const char*>(src);
    int kept = 0, from = 0;
    // Runs to n inclusive so that the last stretch is flushed as well; s[n] itself is not read.
    // For a, SO, b, 01, SI the kept bytes are a, SO, b, SI, which makes 4.
    for (int i = 0; i <= n; ++i) {
        if (i < n && s[i] != 0x0E && s[i] != 0x0F)
            continue;
        kept += VYR_CopyStripControlCode(d + kept, s + from, i - from, 1, 1);
        if (i < n)
            d[kept++] = s[i];
        from = i + 1;
    }
    return kept;
}

const char* iso2022SetOf(const void* bytes, size_t n)
{
    // The designations each set's text opens with (RFC 1468, RFC 1557,
    // RFC 1922).
    static const struct {
        const char* escape;
        const char* set;
    } kDesignations[] = {
        {"\x1B$B", "ISO-2022-JP"},  {"\x1B$@", "ISO-2022-JP"},  {"\x1B(J", "ISO-2022-JP"},
        {"\x1B$)C", "ISO-2022-KR"}, {"\x1B$)A", "ISO-2022-CN"}, {"\x1B$)G", "ISO-2022-CN"},
    };
    const char* p = static_cast<const char*>(bytes);
    const char* found = nullptr;
    // The scan goes on after a match, because a later byte of 0x80 or above still turns the answer
    // into null. The first designation found decides the set.
    for (size_t i = 0; i < n; ++i) {
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return nullptr;
        if (p[i] != 0x1B || found)
            continue;
        for (const auto& d : kDesignations) {
            const size_t k = std::strlen(d.escape);
            if (n - i >= k && std::memcmp(p + i, d.escape, k) == 0) {
                found = d.set;
                break;
            }
        }
    }
    return found;
}

void Utf8Sniff::feed(const void* bytes, size_t n)
{
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < n && !bad_; ++i) {
        const unsigned char c = p[i];
        // pending_ lives on between calls, so a character may be split over pieces: E2 sets it to
        // 2, 82 lowers it to 1, and AC in the next piece completes it.
        if (pending_ > 0) {
            if ((c & 0xC0) != 0x80)
                bad_ = true;
            --pending_;
            continue;
        }
        if (c < 0x80)
            continue;
        wide_ = true;
        // Lead bytes of two to four bytes; C0, C1 and F5..FF begin none.
        if (c >= 0xC2 && c <= 0xDF)
            pending_ = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            pending_ = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            pending_ = 3;
        else
            bad_ = true;
    }
}

// ---- temporary files ------------------------------------------------------

bool TempFile::openExclusive(const std::string& path)
{
    int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    FILE* f = fdopen(fd, "w+b");
    if (!f) {
        ::close(fd);
        ::unlink(path.c_str());
        // Set last, after the clean-up calls, so that createNumbered() sees something other than
        // EEXIST and stops instead of trying further numbers.
        errno = EIO;
        return false;
    }
    path_ = path;
    file_ = f;
    return true;
}

bool TempFile::create(const FEN* fen, const char* ext)
{
    discard();
    char base[1024];
    if (!(fen ? VYR_ASC_tmpnam1(fen, base) : VYR_ASC_tmpnam(base)))
        return false;
    if (!ext || !*ext) {
        // The runtime layer made this very file exclusively just now.
        FILE* f = std::fopen(base, "w+b");
        if (!f) {
            VYR_ASC_remove(base);
            return false;
        }
        path_ = base;
        file_ = f;
        return true;
    }
    // With the stem ab and the extension .tmp this tries ab.tmp, ab1.tmp, ab2.tmp and so on. The
    // stem's own file is removed afterwards in either case.
    bool ok = createNumbered(std::string(base), true, ext);
    // The extension-less name only reserved the stem.
    VYR_ASC_remove(base);
    return ok;
}

bool TempFile::createNumbered(const std::string& base, bool firstPlain, const char* suffix)
{
    discard();
    const std::string tail = suffix ? suffix : "";
    for (int k = firstPlain ? 0 : 1; k < 100000; ++k) {
        std::string name = base + (k ? std::to_string(k) : std::string()) + tail;
        if (name.size() >= 1024)
            return false;
        if (openExclusive(name))
            return true;
        // Only a name already in use is worth another number; any other error ends the search.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// May be called repeatedly. The handle is forgotten even when fclose() fails, as it cannot be used
// after that; the path stays, so the file can be reopened or removed.
int TempFile::close()
{
    if (!file_)
        return 0;
    int r = std::fclose(file_);
    file_ = nullptr;
    return r == 0 ? 0 : -1;
}

bool TempFile::reopen(const char* mode)
{
    close();
    if (path_.empty())
        return false;
    file_ = std::fopen(path_.c_str(), mode);
    return file_ != nullptr;
}

void TempFile::discard()
{
    close();
    if (!path_.empty())
        ::unlink(path_.c_str());
    // Clearing the path keeps a second discard() from removing a new file that has since taken the
    // name.
    path_.clear();
}

std::string TempFile::release()
{
    close();
    std::string p;
    // The swap leaves path_ empty, so the destructor finds nothing to remove and the caller
    // becomes responsible for the file.
    p.swap(path_);
    return p;
}

// Takes the path only; reopen() is needed before file() gives a handle. A file held so far is
// removed first.
void TempFile::adopt(const std::string& path)
{
    discard();
    path_ = path;
}

bool readWholeFile(const char* path, std::string& out, uint64_t maxBytes)
{
    out.clear();
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    char buf[65536];
    bool ok = true;
    for (;;) {
        size_t n = std::fread(buf, 1, sizeof buf, f);
        // Tested before appending, so out does not grow past maxBytes; a file of exactly that size
        // is accepted. On false, out may hold the blocks read until then.
        if (out.size() + n > maxBytes) {
            ok = false;
            break;
        }
        out.append(buf, n);
        if (n < sizeof buf) {
            ok = !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    return ok;
}

NestGuard::NestGuard()
{
    ++t_nest;
}
NestGuard::~NestGuard()
{
    --t_nest;
}
bool NestGuard::tooDeep() const
{
    // The guard counts itself, so it must exist before the question is asked: 32 nested calls pass
    // and the 33rd is refused.
    return t_nest > kMaxNest;
}

} // namespace qfmail

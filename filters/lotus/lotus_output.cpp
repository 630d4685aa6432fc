// Workbook input, converter and output writer of the 1-2-3 plug-ins.
#include "lotus_output.h"

#include "vyr_oscomm.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace vyrlotus {

namespace {
// Converted text is handed on in pieces of this size.
constexpr size_t kFlushSize = 64 * 1024;
} // namespace

// The size is taken once, here, and readAt checks against it. When it can't be determined it
// counts as 0, and reads of one byte or more then fail.
FileInput::FileInput(FILE* f) : f_(f)
{
    int64_t s = VYR_FileTellSize(f);
    size_ = s > 0 ? uint64_t(s) : 0;
}

// Serves small reads from a window of the file held in memory, reloading it when the requested
// range is not wholly inside. Requests larger than the window go straight to the file and leave
// the window as it is.
bool FileInput::readAt(uint64_t offset, void* buffer, size_t n)
{
    // Comparing n with the remaining size, rather than adding it to offset, keeps huge offsets
    // from wrapping round.
    if (offset > size_ || n > size_ - offset)
        return false;
    if (n == 0)
        return true;
    if (n > kWindow)
        return readFile(offset, buffer, n);
    if (offset < winStart_ || offset + n > winStart_ + window_.size()) {
        // The window starts at the requested offset, which suits forward reading. Since n exceeds
        // neither kWindow nor the rest of the file, len is at least n and the copy below stays
        // inside.
        const size_t len = size_t(std::min<uint64_t>(kWindow, size_ - offset));
        window_.resize(len);
        if (!readFile(offset, window_.data(), len)) {
            // The buffer may be partly overwritten by now. Emptying it forces the next read to
            // load again.
            window_.clear();
            return false;
        }
        winStart_ = offset;
    }
    std::memcpy(buffer, window_.data() + (offset - winStart_), n);
    return true;
}

bool FileInput::readFile(uint64_t offset, void* buffer, size_t n)
{
    if (VYR_FileSeek(f_, int64_t(offset), 0) != 0)
        return false;
    // A short read counts as failure.
    return VYR_FileRead(buffer, 1, n, f_) == int(n);
}

Converter::~Converter()
{
    if (open_)
        cconvTermConvert(&state_);
}

int Converter::open(const TEXTINFO_V5& ti, const char* source, bool writeBom)
{
    source_ = source;
    CCONV_DSTOPTION opt;
    std::memset(&opt, 0, sizeof opt);
    opt.BigEndian = ti.bBigEndian;
    opt.WriteBom = writeBom ? 1 : 0;
    opt.One = 1;
    VYR_SetFilterSubstitutes(&opt);
    std::memcpy(opt.LangName, ti.DefLangName, sizeof ti.DefLangName);
    opt.LangName[sizeof opt.LangName - 1] = '\0';
    opt.LineConv = 1;
    opt.LineEnd = GetSeparator(ti.Option);
    if (cconvInitConvert(&state_, &opt, ti.GroupName) != 0)
        return 3000;
    // Set before the character set is chosen, so that the destructor releases the converter state
    // even if that step fails.
    open_ = true;
    CCONV_SRCOPTION so = {1, 0, 1};
    if (cconvChgCharset(&state_, &so, source) != 0)
        return 3000;
    return 0;
}

// Converts one text into conv_, then strips control codes into stripped_, where the result stays
// until the next call. Both buffers only grow and are reused.
int Converter::convert(const std::string& text, const TEXTINFO_V5& ti, size_t* n)
{
    *n = 0;
    if (text.empty())
        return 0;
    // Any source character becomes at most four UCS-4 bytes, a line end at
    // most four: eight bytes per input byte leave room for a byte-order mark.
    if (text.size() > size_t(INT_MAX / 8 - 64))
        return 3000;
    // Ten input bytes get 96 bytes of room. The length check above keeps this figure within the
    // 32-bit Room field.
    const size_t room = text.size() * 8 + 16;
    if (conv_.size() < room)
        conv_.resize(room);
    state_.Src = text.data();
    state_.SrcPos = 0;
    state_.SrcLen = int32_t(text.size());
    state_.Dst = conv_.data();
    state_.Produced = 0;
    state_.Room = int32_t(room);
    state_.StartOfOutput = 0;
    cconvConvert(&state_);
    const int produced = state_.Produced > 0 ? state_.Produced : 0;
    if (stripped_.size() < size_t(produced) + 4)
        stripped_.resize(size_t(produced) + 4);
    const int kept = VYR_CopyStripControlCode(stripped_.data(), conv_.data(), produced,
                                              VYR_GetGroupCharWidth(ti.GroupName), ti.bBigEndian);
    *n = kept > 0 ? size_t(kept) : 0;
    return 0;
}

// Collects bytes in pending_ and sends them on once 64 KiB have gathered; a smaller tail waits for
// a later write or flush(). With a limit of 100 and 90 bytes written, a piece of 20 is cut to fit
// the remaining 10, sent at once, and answered with 3005.
int OutputWriter::write(const uint8_t* bytes, size_t n)
{
    int status = 0;
    if (ti && qf_LimitOn(ti)) {
        const int64_t limit = ti->Size;
        if (written + n > uint64_t(limit)) {
            const int64_t room = limit - int64_t(written);
            if (room <= 0)
                return 3005;
            n = size_t(CutStr(bytes, int(std::min<size_t>(n, INT_MAX)),
                              int(std::min<int64_t>(room, INT_MAX)), ti));
            status = 3005;
        }
    }
    written += n;
    if (n == 0)
        return status;
    pending_.append(reinterpret_cast<const char*>(bytes), n);
    if (pending_.size() >= kFlushSize || status != 0) {
        // A failed output, status 24, takes precedence over 3005.
        if (int rc = flush())
            return rc;
    }
    return status;
}

int OutputWriter::flush()
{
    if (pending_.empty())
        return 0;
    const std::string data = std::move(pending_);
    // A moved-from string has unspecified contents, so it is cleared explicitly before it collects
    // again.
    pending_.clear();
    // The stream wins when both targets are set.
    if (stream) {
        if (VYR_WriteStream(stream, uint32_t(data.size()), data.data()) != 0)
            return 24;
    } else if (file) {
        if (VYR_FileWrite(data.data(), 1, data.size(), file) != int(data.size()))
            return 24;
    }
    return 0;
}

void copySlot(char* slot, size_t width, const uint8_t* bytes, size_t n, const TEXTINFO_V5* ti)
{
    // One byte of the slot is kept for the terminator, so width must be at least 1; a slot of 32
    // takes up to 31 bytes of text.
    const int keep = CutStr(bytes, int(std::min<size_t>(n, INT_MAX)), int(width - 1), ti);
    const size_t k = keep > 0 ? size_t(keep) : 0;
    std::memcpy(slot, bytes, k);
    slot[k] = '\0';
}

} // namespace vyrlotus

// The decoded bytes of a part: in memory while they fit the budgets, in a
// temporary file beyond them or when the dispatcher is to read them.
#include "eml_internal.h"

#include <algorithm>

namespace vyreml {

// The old part goes first, because discard() takes its bytes off the memHeld of the old handle,
// which it reaches through h_. A null ext counts as an empty suffix.
void PartData::begin(EmlHobj* h, const char* ext)
{
    discard();
    h_ = h;
    ext_ = ext ? ext : "";
    // A fresh part starts its decoders afresh.
    resetDecoders(h);
}

void PartData::beginAttachment(EmlHobj* h, const char* suffix)
{
    begin(h, suffix);
    // Set only now, since the discard() inside begin() clears it.
    numbered_ = true;
}

void PartData::beginOutput(EmlHobj* h)
{
    discard();
    h_ = h;
    output_ = true;
}

bool PartData::createFile()
{
    if (numbered_) {
        // "<attachment name base><number><suffix>", made exclusively; the
        // first number no file has yet.
        return h_->attachBase[0] && file_.createNumbered(h_->attachBase, false, ext_.c_str());
    }
    return file_.create((h_->ti.Option1 & kOpt1TmpFromFen) ? h_->fen : nullptr, ext_.c_str());
}

// Moves the collected bytes into a file; from then on mem_ stays empty and this part counts
// nothing in memHeld.
bool PartData::spill()
{
    if (!createFile())
        return false;
    spilled_ = true;
    fileSize_ = mem_.size();
    const bool ok =
        mem_.empty() || std::fwrite(mem_.data(), 1, mem_.size(), file_.file()) == mem_.size();
    h_->memHeld -= mem_.size();
    std::string().swap(mem_);
    return ok;
}

int PartData::write(const void* data, size_t n)
{
    if (!h_ || n == 0)
        return QF_OK;
    if (output_)
        return myfwrite(h_, data, n);
    // Both budgets may be filled exactly; only a write that would pass one moves the part to a
    // file. The old bytes are spilled before the new ones are written, which keeps their order.
    if (!spilled_ && (mem_.size() + n > kPartMemory || h_->memHeld + n > kCallMemory) && !spill())
        return QF_ERR_OPEN_INPUT;
    if (spilled_) {
        if (!file_.file() || std::fwrite(data, 1, n, file_.file()) != n)
            return QF_ERR_WRITE;
        fileSize_ += n;
        return QF_OK;
    }
    mem_.append(static_cast<const char*>(data), n);
    h_->memHeld += n;
    return QF_OK;
}

const char* PartData::toFile()
{
    if (!h_ || output_)
        return nullptr;
    if (!spilled_ && !spill())
        return nullptr;
    if (file_.close() != 0)
        return nullptr;
    return file_.path();
}

bool PartData::rewind()
{
    readAt_ = 0;
    if (!spilled_)
        return true;
    return file_.reopen("rb");
}

size_t PartData::read(char* buf, size_t n)
{
    if (spilled_)
        return file_.file() ? std::fread(buf, 1, n, file_.file()) : 0;
    // A position at or behind the end yields 0 bytes. With 10 bytes held, readAt_ 8 and n 4, k is
    // 2.
    const size_t k = std::min(n, mem_.size() - std::min(readAt_, mem_.size()));
    std::memcpy(buf, mem_.data() + readAt_, k);
    readAt_ += k;
    return k;
}

bool PartData::readAll(std::string& out)
{
    out.clear();
    if (!spilled_) {
        out = mem_;
        return true;
    }
    // Closing writes out what the stream still buffers, so that reading by path finds the whole
    // part.
    file_.close();
    return qfmail::readWholeFile(file_.path(), out, UINT64_MAX);
}

void PartData::discard()
{
    // A spilled part was already taken off memHeld by spill(); subtracting again would count it
    // twice.
    if (h_ && !spilled_)
        h_->memHeld -= mem_.size();
    std::string().swap(mem_);
    file_.discard();
    h_ = nullptr;
    output_ = false;
    numbered_ = false;
    spilled_ = false;
    fileSize_ = 0;
    readAt_ = 0;
    ext_.clear();
}

void PartData::take(PartData& other)
{
    if (&other == this)
        return;
    discard();
    h_ = other.h_;
    output_ = other.output_;
    numbered_ = other.numbered_;
    ext_.swap(other.ext_);
    mem_.swap(other.mem_);
    spilled_ = other.spilled_;
    fileSize_ = other.fileSize_;
    readAt_ = other.readAt_;
    if (spilled_) {
        file_.adopt(other.file_.release());
        // Append mode lets later writes go on behind the bytes the file already holds.
        file_.reopen("ab");
    }
    other.h_ = nullptr;
    other.discard();
}

} // namespace vyreml

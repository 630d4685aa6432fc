// The byte source: every byte the engine reads passes through these small
// functions over the document's current input. They turn the stream's
// error state into 1002 and make seeking start from a clean state, so that
// the readers can seek back and forth without checking the stream.
//
// The document is read into memory once (pfOpenSource); every input the
// engine reads afterwards is a PfMemBuf over bytes in memory, whose get
// area holds all of them, so a byte costs no virtual call.
#include "pf_internal.h"

#include <cstring>
#include <new>

namespace DER_OVOZOZUZU {

// ---- memory stream buffer ---------------------------------------------------------

void PfMemBuf::reset(const char* data, size_t n)
{
    base_ = const_cast<char*>(data);
    size_ = static_cast<int64_t>(n);
    beyond_ = 0;
    setg(base_, base_, base_ + size_);
}

PfMemBuf::pos_type PfMemBuf::moveTo(int64_t pos)
{
    if (pos < 0)
        return pos_type(off_type(-1));
    if (pos <= size_) {
        beyond_ = 0;
        setg(base_, base_ + pos, base_ + size_);
    } else {
        // Past the end: the get area is empty, so the next read fails, and a
        // step back comes through pbackfail.
        beyond_ = pos - size_;
        setg(base_ + size_, base_ + size_, base_ + size_);
    }
    return pos_type(off_type(pos));
}

PfMemBuf::pos_type PfMemBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                     std::ios_base::openmode which)
{
    if (!(which & std::ios_base::in))
        return pos_type(off_type(-1));
    int64_t from;
    if (dir == std::ios_base::beg)
        from = 0;
    else if (dir == std::ios_base::cur)
        from = (gptr() - base_) + beyond_;
    else
        from = size_;
    return moveTo(from + static_cast<int64_t>(off));
}

PfMemBuf::pos_type PfMemBuf::seekpos(pos_type pos, std::ios_base::openmode which)
{
    if (!(which & std::ios_base::in))
        return pos_type(off_type(-1));
    return moveTo(static_cast<int64_t>(off_type(pos)));
}

PfMemBuf::int_type PfMemBuf::pbackfail(int_type c)
{
    if (beyond_ > 0 && traits_type::eq_int_type(c, traits_type::eof())) {
        moveTo(size_ + beyond_ - 1);
        return traits_type::not_eof(c);
    }
    return traits_type::eof();
}

std::streamsize PfMemBuf::showmanyc()
{
    return -1;
}

PfMemStream::PfMemStream(const char* data, size_t n)
    : std::iostream(nullptr), bytes_(data, data + n)
{
    buf_.reset(bytes_.data(), bytes_.size());
    rdbuf(&buf_);
}

PfMemStream::~PfMemStream() = default;

PfSource::PfSource() : in(&buf) {}

int pfOpenSource(WorkInfoTD* work, std::istream* in)
{
    if (!work || !in || !in->rdbuf())
        return PF_ERR_READ;
    std::streambuf* sb = in->rdbuf();
    const std::streamoff start = sb->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
    const std::streamoff end = sb->pubseekoff(0, std::ios_base::end, std::ios_base::in);
    std::unique_ptr<PfSource> src;
    try {
        src.reset(new PfSource());
        if (start >= 0 && end >= start) {
            // A seekable stream: one allocation of the known size.
            sb->pubseekpos(start, std::ios_base::in);
            src->bytes.resize(static_cast<size_t>(end - start));
            std::streamsize got = 0;
            if (end > start)
                got = sb->sgetn(src->bytes.data(), end - start);
            src->bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
        } else {
            char chunk[65536];
            for (;;) {
                std::streamsize got = sb->sgetn(chunk, sizeof chunk);
                if (got <= 0)
                    break;
                src->bytes.insert(src->bytes.end(), chunk, chunk + got);
            }
        }
    } catch (const std::bad_alloc&) {
        return PF_ERR_MEMORY;
    }
    src->buf.reset(src->bytes.data(), src->bytes.size());
    work->source = std::move(src);
    for (auto& e : work->streamStack) {
        if (e.second.mem)
            freeMemorySource(e.second);
    }
    work->streamStack.clear();
    work->streamStack[0] = IStreamBuf{0, &work->source->in, nullptr};
    work->stream = &work->source->in;
    return PF_OK;
}

// ---- the five byte functions ----------------------------------------------------------

int pgetc(std::istream* s, char& c)
{
    return pfGet(s, c);
}

int ppushc(std::istream* s, const char&)
{
    if (s->fail())
        return PF_ERR_READ;
    s->clear(s->rdstate() & ~std::ios_base::eofbit);
    std::streambuf* sb = s->rdbuf();
    if (sb->sungetc() == std::char_traits<char>::eof() &&
        sb->pubseekoff(-1, std::ios_base::cur, std::ios_base::in) == std::streampos(-1)) {
        s->setstate(std::ios_base::failbit);
        return PF_ERR_READ;
    }
    return PF_OK;
}

int pfread(void* buffer, const int& size, const int& count, std::istream* s)
{
    const int64_t n = int64_t(size) * int64_t(count);
    if (n <= 0)
        return s->fail() ? PF_ERR_READ : PF_OK;
    s->read(static_cast<char*>(buffer), static_cast<std::streamsize>(n));
    return s->fail() ? PF_ERR_READ : PF_OK;
}

int pfseek(std::istream* s, const std::streamoff& pos, const int& origin)
{
    s->clear();
    switch (origin) {
    case 0:
        s->seekg(pos, std::ios_base::beg);
        break;
    case 1:
        s->seekg(pos, std::ios_base::cur);
        break;
    case 2:
        s->seekg(pos, std::ios_base::end);
        break;
    default:
        break;
    }
    if (s->fail())
        s->clear();
    return PF_OK;
}

std::streamoff pftell(std::istream* s)
{
    return static_cast<std::streamoff>(s->tellg());
}

// ---- header check ----------------------------------------------------------------------------

int CheckFile(WorkInfoTD* work, std::istream* s)
{
    const bool limit = (work->textInfo.Option & PF_OPT_WALK_LIMIT) != 0;
    if (limit)
        work->stepCount = 0;
    BinaryBuffer header;
    std::streamoff found = -1;
    bool complete = false;
    // Past the first byte a header names its version ("%PDF-1.4"), as
    // detection finds it: a comment line such as "%%PDF-A" before the real
    // header is passed over. Without a later one the first is kept, for
    // its version to be refused.
    std::streamoff unversioned = -1;
    for (;;) {
        header.Empty();
        if (limit && ++work->stepCount > PF_MAX_STEPS)
            break;
        char c;
        const int rc = pgetc(s, c);
        if (rc && unversioned < 0)
            return rc;
        if (rc)
            break;
        if (c != '%') {
            if (pftell(s) <= 1024)
                continue;
            if (unversioned < 0)
                return PF_ERR_SYNTAX;
            break;
        }
        found = pftell(s) - 1;
        pfseek(s, -1, 1);
        while (header.length() < 8)
            header.Add(static_cast<char>(s->get()));
        if (std::memcmp(header.c_str(), "%PDF-", 5) == 0) {
            if (found == 0 || (isDigit(header[5]) && header[6] == '.')) {
                complete = true;
                break;
            }
            if (unversioned < 0)
                unversioned = found;
        }
        // A comment line before the header may be a lone "%" whose next
        // line is the header: the search goes on from the byte after it.
        pfseek(s, found + 1, 0);
    }
    if (!complete && unversioned >= 0)
        found = unversioned;
    if (found < 0)
        return PF_ERR_SYNTAX;
    work->pageInfo.headerOffset = static_cast<int32_t>(found);
    if (!complete)
        return PF_ERR_VERSION;
    // Versions 1.0 to 1.7, and 2.0: a 2.0 document is read as a 1.x one,
    // and what 2.0 adds that the engine does not know is passed over like
    // any key it does not know. The digit after the point is not checked
    // against the versions published, so that 1.8 or 2.1 read the same.
    const char major = header[5], minor = header[7];
    if ((major == '1' || major == '2') && header[6] == '.' && isDigit(minor)) {
        const char v[4] = {major, '.', minor, 0};
        stringcpy(work->pageInfo.info.version, v, 0);
        return PF_OK;
    }
    return PF_ERR_VERSION;
}

int FileIsMemoryStreamBuf(WorkInfoTD* work)
{
    if (work->streamStack.empty())
        return 0;
    return work->streamStack.rbegin()->second.mem ? 1 : 0;
}

} // namespace DER_OVOZOZUZU

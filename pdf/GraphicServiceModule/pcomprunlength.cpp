// RunLength: length byte L < 128 copies L + 1 bytes, L > 128 repeats the
// next byte 257 - L times, 128 ends the data.
#include "gsm_internal.h"

#include <algorithm>

int decodeRunLength(FtMemBlockTD* in, FtMemBlockTD* out, int64_t limit, bool* cut)
{
    const unsigned char* data = nullptr;
    int64_t length = 0;
    FtInputSpan(in, &data, &length);
    FtBlockWriter w(out, limit, cut);
    int64_t i = 0;
    while (i < length && !w.failed()) {
        int l = data[i++];
        if (l == 128)
            break;
        if (l < 128) {
            // A literal run cut by the end of the data keeps what is there.
            int64_t n = std::min<int64_t>(l + 1, length - i);
            w.put(data + i, n);
            i += n;
        } else {
            if (i >= length)
                break;
            unsigned char b = data[i++];
            for (int k = 0; k < 257 - l; ++k)
                w.put(b);
        }
    }
    return w.flush();
}

int kaitouRunLength(FtMemBlockTD* in, FtMemBlockTD* out, int64_t limit, bool* cut)
{
    return decodeRunLength(in, out, limit, cut);
}

namespace {

// RunLength a piece at a time, as decodeRunLength reads it: a run the
// caller's room cuts goes on at the next read.
class RunLengthReader final : public ZtGraphicService_NS::FtStageReader
{
public:
    RunLengthReader(const unsigned char* data, int64_t length) : data_(data), length_(length) {}
    int read(unsigned char* out, int64_t room, int64_t* written, bool* ended) override
    {
        while (room > 0) {
            if (literal_ > 0 || repeat_ > 0) {
                const int64_t n = std::min<int64_t>(literal_ > 0 ? literal_ : repeat_, room);
                if (literal_ > 0) {
                    std::copy(data_ + at_, data_ + at_ + n, out);
                    at_ += n;
                    literal_ -= n;
                } else {
                    std::fill(out, out + n, byte_);
                    repeat_ -= n;
                }
                out += n;
                room -= n;
                *written += n;
                continue;
            }
            if (at_ >= length_ || data_[at_] == 128) {
                at_ = length_;
                break;
            }
            const int l = data_[at_++];
            if (l < 128) {
                // A literal run cut by the end of the data keeps what is there.
                literal_ = std::min<int64_t>(l + 1, length_ - at_);
            } else if (at_ < length_) {
                byte_ = data_[at_++];
                repeat_ = 257 - l;
            } else {
                at_ = length_;
            }
        }
        *ended = at_ >= length_ && literal_ == 0 && repeat_ == 0;
        return FT_OK;
    }

private:
    const unsigned char* data_;
    int64_t length_, at_ = 0;
    int64_t literal_ = 0, repeat_ = 0;
    unsigned char byte_ = 0;
};

} // namespace

std::unique_ptr<ZtGraphicService_NS::FtStageReader> openRunLengthReader(const unsigned char* data,
                                                                        int64_t length)
{
    return std::unique_ptr<ZtGraphicService_NS::FtStageReader>(new (std::nothrow)
                                                                   RunLengthReader(data, length));
}

namespace {

class RunWriter
{
public:
    explicit RunWriter(FtMemBlockTD* out) : w_(out) {}
    void literal(const unsigned char* p, int n)
    {
        w_.put(static_cast<unsigned char>(n - 1));
        for (int i = 0; i < n; ++i)
            w_.put(p[i]);
    }
    void repeat(unsigned char b, int n)
    {
        w_.put(static_cast<unsigned char>(257 - n));
        w_.put(b);
    }
    int finish()
    {
        w_.put(128);
        return w_.flush();
    }

private:
    FtBlockWriter w_;
};

} // namespace

int encodeRunLength(FtMemBlockTD* in, FtMemBlockTD* out)
{
    const unsigned char* data = nullptr;
    int64_t length = 0;
    // The output is emptied, its storage kept.
    MemRewind(out, 1);
    if (!FtInputSpan(in, &data, &length))
        return FT_OK;
    RunWriter rw(out);
    unsigned char lit[129];
    int litN = 0;
    int rep = 0; // the count of a pending repeat of last
    unsigned char last = data[0];
    lit[litN++] = last;
    for (int64_t i = 1; i < length; ++i) {
        unsigned char b = data[i];
        if (b == last) {
            if (rep == 0) {
                // The literal's last byte becomes a repeat of two.
                if (litN > 1)
                    rw.literal(lit, litN - 1);
                litN = 0;
                rep = 2;
            } else {
                ++rep;
            }
            if (rep == 129) {
                rw.repeat(last, 128);
                rep = 0;
                lit[0] = b;
                litN = 1;
            }
        } else {
            if (rep > 0) {
                rw.repeat(last, rep);
                rep = 0;
                litN = 0;
            }
            lit[litN++] = b;
            if (litN == 129) {
                rw.literal(lit, 128);
                lit[0] = lit[128];
                litN = 1;
            }
        }
        last = b;
    }
    if (rep > 0)
        rw.repeat(last, rep);
    else if (litN > 0)
        rw.literal(lit, litN);
    return rw.finish();
}

int CompRunLength(FtMemBlockTD* in, FtMemBlockTD* out)
{
    return encodeRunLength(in, out);
}

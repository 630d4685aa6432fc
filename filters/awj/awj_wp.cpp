// Word-processing data sets: a directory of text runs followed by the runs,
// written while they are read. The CWJ family keeps short texts of inline
// objects in an object table; a byte 0x06 of a run stands for the next one.
#include "awj_internal.h"

#include <cstring>

namespace vyrawj {

namespace {

bool isLead(uint8_t b)
{
    return (b >= 0x81 && b <= 0x9F) || b >= 0xE0;
}

// The object texts of block 3 (the block buffer holds its length word).
int collectObjects(AwjFile* c, const std::vector<uint8_t>& block, int32_t n,
                   std::vector<ObjText>* objs)
{
    const size_t entries = static_cast<size_t>(n) / 32;
    const size_t have = static_cast<size_t>(n) + 4;
    for (size_t k = 0; k < entries; ++k) {
        const size_t e = 4 + 32 * k;
        const uint8_t kind = block[e + 5];
        if (kind >= 5)
            return QF_ERR_IO;
        if (kind == 3) {
            const int st = SkipCurBuff(c);
            if (st != QF_OK)
                return st;
            continue;
        }
        if (kind != 4)
            continue;
        const size_t m = Get2wc(&block[e + 10]);
        // The text is as long as its length says; it must lie in the block.
        if (e + 12 + m > have)
            return QF_ERR_IO;
        std::string t(reinterpret_cast<const char*>(&block[e + 12]), m);
        size_t g = 0;
        while (g < m) {
            uint8_t& b = reinterpret_cast<uint8_t&>(t[g]);
            if (b == 0x01 || b == 0x0B || b == 0x0C)
                b = 0x0D;
            else if (b >= 0x02 && b <= 0x09)
                b = 0x20;
            else if (isLead(b) && m > 1)
                ++g;
            ++g;
        }
        if (g > m)
            return QF_ERR_IO;
        objs->push_back({std::move(t)});
    }
    return QF_OK;
}

} // namespace

std::string TranslateRun(const uint8_t* in, size_t n, AwjFile* c, const std::vector<ObjText>& objs,
                         size_t* nextObj, bool* steppedPast, bool /*multiRun*/)
{
    std::string out;
    out.reserve(n + 16);
    *steppedPast = false;
    for (size_t k = 0; k < n; ++k) {
        const uint8_t b = in[k];
        if (b == 0x01 || b == 0x0B || b == 0x0C) {
            out += '\r';
        } else if (b == 0x06 && !objs.empty()) {
            if (*nextObj < objs.size())
                out += objs[(*nextObj)++].bytes;
        } else if (b >= 0x02 && b <= 0x09) {
            out += ' ';
        } else if (b == 0xD0 && c->tr->dashForD0) {
            out += '-';
        } else if (isLead(b) && n > 1) {
            out += static_cast<char>(b);
            if (k + 1 < n)
                out += static_cast<char>(in[++k]);
            else
                *steppedPast = true; // the trail byte lies beyond the run
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

int GetTxtBlock(const uint8_t* block, size_t blockLen, AwjFile* c, const std::vector<ObjText>& objs)
{
    const int32_t L = Get4wc(block);
    if (L <= 9)
        return QF_ERR_IO;
    const size_t entries = static_cast<size_t>(L) / 10;
    if (4 + entries * 10 > blockLen)
        return QF_ERR_IO;
    int64_t total = 0;
    bool pending = false;
    uint8_t pendingByte = 0;
    size_t nextObj = 0;
    std::vector<uint8_t> run;
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t* e = block + 4 + 10 * i;
        const int32_t offset = Get4wc(e);
        const int16_t length = static_cast<int16_t>(Get2wc(e + 4));
        if (offset < 0 || offset < total)
            return QF_ERR_IO;
        uint8_t w[4];
        if (Awj_read(w, 1, 4, c) <= 0)
            return QF_ERR_IO;
        // The entry's length is held in 16 signed bits: a run of 32,768
        // bytes or more never matches its length word.
        if (Get4wc(w) != length || length <= 0)
            return QF_ERR_IO;
        if (length > RemainingBytes(c))
            return QF_ERR_READ;
        run.assign(static_cast<size_t>(length) + 1, 0);
        if (Awj_read(run.data() + 1, 1, static_cast<size_t>(length), c) < 1)
            return QF_ERR_READ;
        total += length;
        const uint8_t* in = run.data() + 1;
        size_t n = static_cast<size_t>(length);
        if (pending) {
            run[0] = pendingByte;
            in = run.data();
            ++n;
            pending = false;
        }
        bool steppedPast = false;
        std::string out = TranslateRun(in, n, c, objs, &nextObj, &steppedPast, entries > 1);
        if (n == 1 && out.size() == 1 && isLead(static_cast<uint8_t>(out[0]))) {
            pending = true;
            pendingByte = static_cast<uint8_t>(out[0]);
            continue;
        }
        if (steppedPast) {
            // A character cut between two runs goes out whole with the next
            // run; after the last run it is dropped.
            pendingByte = static_cast<uint8_t>(out.back());
            out.pop_back();
            pending = entries > 1;
        } else if (in[n - 1] == 0x00 && !out.empty()) {
            out.pop_back();
        }
        if (!out.empty() && Awj_write(out, c) < 1)
            return WriteFailed(c);
    }
    if (Awj_write("\r", 1, c) < 1)
        return WriteFailed(c);
    return QF_OK;
}

int GetWpDSET(AwjFile* c)
{
    std::vector<uint8_t> block(kWorkBufSize, 0);
    std::vector<ObjText> objs;
    for (int b = 1; b <= kMaxBlocks; ++b) {
        uint8_t w[4];
        const int tag = ReadBlockWord(c, w);
        if (tag != QF_OK)
            return tag;
        const int32_t n = Get4wc(w);
        if (n > 0) {
            if (n > RemainingBytes(c))
                return QF_ERR_IO;
            block.assign(static_cast<size_t>(n) + 4, 0);
            std::memcpy(block.data(), w, 4);
            if (Awj_read(block.data() + 4, 1, static_cast<size_t>(n), c) < 0)
                return QF_ERR_IO;
        }
        if (c->tr->objectTexts && b == 3 && n > 0) {
            const int st = collectObjects(c, block, n, &objs);
            if (st != QF_OK)
                return st;
        }
        if (b == 4 && n > 0) {
            const int st = GetTxtBlock(block.data(), static_cast<size_t>(n) + 4, c, objs);
            if (st != QF_OK)
                return st;
            return SkipCurDSET(c);
        }
    }
    return QF_ERR_IO;
}

} // namespace vyrawj

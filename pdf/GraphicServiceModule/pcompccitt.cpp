// CCITT fax: one-dimensional coding (T.4, PDF /K 0) and two-dimensional
// coding (T.6, /K -1). The raster has rows of (columns + 7) / 8 bytes, 1 for
// white, the most significant bit first; /BlackIs1 is not applied.
//
// The decoders are given the length of the coded data and stop at its end:
// rows never reached stay 0 (black). Damaged code words do not stop them
// (a white run passes over an EOL, unknown two-dimensional codes are
// skipped), so damaged data gives a raster of the requested size with wrong
// pixels. Every loop consumes coded bits, so the work is bounded by the data.
#include "gsm_internal.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// ---- code tables -------------------------------------------------------------------

struct Code {
    int run;
    const char* bits;
};

// Terminating codes 0 to 63, then make-up codes 64 to 1728.
const Code kWhite[] = {
    {0, "00110101"},     {1, "000111"},       {2, "0111"},         {3, "1000"},
    {4, "1011"},         {5, "1100"},         {6, "1110"},         {7, "1111"},
    {8, "10011"},        {9, "10100"},        {10, "00111"},       {11, "01000"},
    {12, "001000"},      {13, "000011"},      {14, "110100"},      {15, "110101"},
    {16, "101010"},      {17, "101011"},      {18, "0100111"},     {19, "0001100"},
    {20, "0001000"},     {21, "0010111"},     {22, "0000011"},     {23, "0000100"},
    {24, "0101000"},     {25, "0101011"},     {26, "0010011"},     {27, "0100100"},
    {28, "0011000"},     {29, "00000010"},    {30, "00000011"},    {31, "00011010"},
    {32, "00011011"},    {33, "00010010"},    {34, "00010011"},    {35, "00010100"},
    {36, "00010101"},    {37, "00010110"},    {38, "00010111"},    {39, "00101000"},
    {40, "00101001"},    {41, "00101010"},    {42, "00101011"},    {43, "00101100"},
    {44, "00101101"},    {45, "00000100"},    {46, "00000101"},    {47, "00001010"},
    {48, "00001011"},    {49, "01010010"},    {50, "01010011"},    {51, "01010100"},
    {52, "01010101"},    {53, "00100100"},    {54, "00100101"},    {55, "01011000"},
    {56, "01011001"},    {57, "01011010"},    {58, "01011011"},    {59, "01001010"},
    {60, "01001011"},    {61, "00110010"},    {62, "00110011"},    {63, "00110100"},
    {64, "11011"},       {128, "10010"},      {192, "010111"},     {256, "0110111"},
    {320, "00110110"},   {384, "00110111"},   {448, "01100100"},   {512, "01100101"},
    {576, "01101000"},   {640, "01100111"},   {704, "011001100"},  {768, "011001101"},
    {832, "011010010"},  {896, "011010011"},  {960, "011010100"},  {1024, "011010101"},
    {1088, "011010110"}, {1152, "011010111"}, {1216, "011011000"}, {1280, "011011001"},
    {1344, "011011010"}, {1408, "011011011"}, {1472, "010011000"}, {1536, "010011001"},
    {1600, "010011010"}, {1664, "011000"},    {1728, "010011011"},
};

const Code kBlack[] = {
    {0, "0000110111"},
    {1, "010"},
    {2, "11"},
    {3, "10"},
    {4, "011"},
    {5, "0011"},
    {6, "0010"},
    {7, "00011"},
    {8, "000101"},
    {9, "000100"},
    {10, "0000100"},
    {11, "0000101"},
    {12, "0000111"},
    {13, "00000100"},
    {14, "00000111"},
    {15, "000011000"},
    {16, "0000010111"},
    {17, "0000011000"},
    {18, "0000001000"},
    {19, "00001100111"},
    {20, "00001101000"},
    {21, "00001101100"},
    {22, "00000110111"},
    {23, "00000101000"},
    {24, "00000010111"},
    {25, "00000011000"},
    {26, "000011001010"},
    {27, "000011001011"},
    {28, "000011001100"},
    {29, "000011001101"},
    {30, "000001101000"},
    {31, "000001101001"},
    {32, "000001101010"},
    {33, "000001101011"},
    {34, "000011010010"},
    {35, "000011010011"},
    {36, "000011010100"},
    {37, "000011010101"},
    {38, "000011010110"},
    {39, "000011010111"},
    {40, "000001101100"},
    {41, "000001101101"},
    {42, "000011011010"},
    {43, "000011011011"},
    {44, "000001010100"},
    {45, "000001010101"},
    {46, "000001010110"},
    {47, "000001010111"},
    {48, "000001100100"},
    {49, "000001100101"},
    {50, "000001010010"},
    {51, "000001010011"},
    {52, "000000100100"},
    {53, "000000110111"},
    {54, "000000111000"},
    {55, "000000100111"},
    {56, "000000101000"},
    {57, "000001011000"},
    {58, "000001011001"},
    {59, "000000101011"},
    {60, "000000101100"},
    {61, "000001011010"},
    {62, "000001100110"},
    {63, "000001100111"},
    {64, "0000001111"},
    {128, "000011001000"},
    {192, "000011001001"},
    {256, "000001011011"},
    {320, "000000110011"},
    {384, "000000110100"},
    {448, "000000110101"},
    {512, "0000001101100"},
    {576, "0000001101101"},
    {640, "0000001001010"},
    {704, "0000001001011"},
    {768, "0000001001100"},
    {832, "0000001001101"},
    {896, "0000001110010"},
    {960, "0000001110011"},
    {1024, "0000001110100"},
    {1088, "0000001110101"},
    {1152, "0000001110110"},
    {1216, "0000001110111"},
    {1280, "0000001010010"},
    {1344, "0000001010011"},
    {1408, "0000001010100"},
    {1472, "0000001010101"},
    {1536, "0000001011010"},
    {1600, "0000001011011"},
    {1664, "0000001100100"},
    {1728, "0000001100101"},
};

// Extended make-up codes 1792 to 2560, shared by both colours.
const Code kExtended[] = {
    {1792, "00000001000"},  {1856, "00000001100"},  {1920, "00000001101"},  {1984, "000000010010"},
    {2048, "000000010011"}, {2112, "000000010100"}, {2176, "000000010101"}, {2240, "000000010110"},
    {2304, "000000010111"}, {2368, "000000011100"}, {2432, "000000011101"}, {2496, "000000011110"},
    {2560, "000000011111"},
};

constexpr int kMaxCodeLength = 13;

struct Entry {
    uint16_t code;
    uint8_t length;
};

// Per colour: the code of every run length the encoder writes (0 to 63 by
// index, make-up codes at 64 + run / 64 - 1) and, for decoding, a lookup by
// (length, code) -> run, -1 where no code exists.
struct Tables {
    Entry encode[2][64 + 40];
    int16_t decode[2][kMaxCodeLength + 1][1 << kMaxCodeLength];

    Tables()
    {
        std::memset(decode, 0xFF, sizeof(decode));
        for (int colour = 0; colour < 2; ++colour) {
            auto add = [&](const Code& c) {
                int len = static_cast<int>(std::strlen(c.bits));
                int code = 0;
                for (int i = 0; i < len; ++i)
                    code = (code << 1) | (c.bits[i] - '0');
                decode[colour][len][code] = static_cast<int16_t>(c.run);
                int slot = c.run < 64 ? c.run : 63 + c.run / 64;
                encode[colour][slot] =
                    Entry{static_cast<uint16_t>(code), static_cast<uint8_t>(len)};
            };
            for (const Code& c : colour == 0 ? kWhite : kBlack)
                add(c);
            for (const Code& c : kExtended)
                add(c);
        }
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

constexpr int kWhiteColour = 0;
constexpr int kBlackColour = 1;

// ---- bits -------------------------------------------------------------------------------

class BitIn
{
public:
    BitIn(const unsigned char* data, int64_t length) : data_(data), bits_(length * 8) {}
    // The next bit, or -1 at the end of the data.
    int bit()
    {
        if (pos_ >= bits_)
            return -1;
        int b = (data_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1;
        ++pos_;
        return b;
    }
    bool atEnd() const { return pos_ >= bits_; }
    void align() { pos_ = (pos_ + 7) & ~int64_t(7); }
    int64_t position() const { return pos_; }
    void seek(int64_t p) { pos_ = p; }

private:
    const unsigned char* data_;
    int64_t bits_;
    int64_t pos_ = 0;
};

constexpr int kEof = -1;

// Reads bits up to and including the next 1 bit; false at the end of the
// data. *zeros counts the 0 bits passed, stopping at limit.
bool skipToOne(BitIn& in, int limit, int* zeros)
{
    *zeros = 0;
    for (;;) {
        int b = in.bit();
        if (b < 0)
            return false;
        if (b == 1)
            return true;
        if (++*zeros == limit)
            return true;
    }
}

// One run of the colour, make-up codes summed, or kEof.
int matchRun(BitIn& in, int colour)
{
    const Tables& t = tables();
    const int maxLen = colour == kWhiteColour ? 12 : 13;
    int sum = 0;
    for (;;) {
        int code = 0;
        int len = 0;
        bool restart = false;
        while (!restart) {
            int b = in.bit();
            if (b < 0)
                return kEof;
            code = (code << 1) | b;
            ++len;
            int run = t.decode[colour][len][code];
            if (run >= 0) {
                sum += run;
                if (run < 64)
                    return sum;
                restart = true; // a make-up code: the run goes on
                continue;
            }
            if (len == 12 && code == 1) {
                // An EOL: a white run passes over it, a black run ends.
                if (colour == kBlackColour)
                    return sum;
                restart = true;
                continue;
            }
            if (len == maxLen) {
                int zeros = 0;
                if (!skipToOne(in, 128, &zeros))
                    return kEof;
                if (colour == kBlackColour)
                    return sum;
                if (zeros == 128)
                    sum += 128;
                restart = true;
            }
        }
        // Keeps a run of damaged codes from growing without bound.
        if (sum > (1 << 24))
            sum = 1 << 24;
    }
}

int MatchWhite(BitIn& in)
{
    return matchRun(in, kWhiteColour);
}

int MatchBlack(BitIn& in)
{
    return matchRun(in, kBlackColour);
}

// Two-dimensional mode codes.
enum Mode {
    V0 = 0,
    VR1 = 1,
    VR2 = 2,
    VR3 = 3,
    VL1 = -1,
    VL2 = -2,
    VL3 = -3,
    PASS = 4,
    HORIZONTAL = 5,
    EXT_UNCOMPRESSED = 10,
    EXTENSION = 12,
    OTHER = 13,
    EOL = 14,
    MODE_EOF = 100
};

// The mode codes are told apart by their leading zeros: 1 V0, 01x VR1/VL1,
// 001 horizontal, 0001 pass, 00001x VR2/VL2, 000001x VR3/VL3, 0000001xxx
// an extension; seven zeros start an EOL (eleven zeros and a one, fill
// zeros allowed) or some other damaged code, consumed up to its one bit.
int GetMode(BitIn& in)
{
    int zeros = 0;
    int x;
    while ((x = in.bit()) == 0 && ++zeros < 7) {
    }
    if (x < 0)
        return MODE_EOF;
    switch (zeros) {
    case 0:
        return V0;
    case 2:
        return HORIZONTAL;
    case 3:
        return PASS;
    case 1:
    case 4:
    case 5: {
        int side = in.bit();
        if (side < 0)
            return MODE_EOF;
        int d = zeros == 1 ? 1 : zeros - 2;
        return side ? d : -d;
    }
    case 6: {
        int ext = 0;
        for (int i = 0; i < 3; ++i) {
            if ((x = in.bit()) < 0)
                return MODE_EOF;
            ext = (ext << 1) | x;
        }
        return ext == 7 ? EXT_UNCOMPRESSED : EXTENSION;
    }
    default:
        for (;;) {
            if ((x = in.bit()) < 0)
                return MODE_EOF;
            if (x == 1)
                return zeros >= 11 ? EOL : OTHER;
            ++zeros;
        }
    }
}

// ---- raster rows -----------------------------------------------------------------------

// Sets bits [from, to) of a row to 1 (white).
void setWhite(unsigned char* row, int64_t from, int64_t to)
{
    while (from < to && (from & 7)) {
        row[from >> 3] |= static_cast<unsigned char>(0x80 >> (from & 7));
        ++from;
    }
    if (to - from >= 8) {
        std::memset(row + (from >> 3), 0xFF, static_cast<size_t>((to - from) >> 3));
        from += (to - from) & ~int64_t(7);
    }
    while (from < to) {
        row[from >> 3] |= static_cast<unsigned char>(0x80 >> (from & 7));
        ++from;
    }
}

// rows x ((columns + 7) / 8) zero bytes, or null without columns or rows
// and beyond the raster cap or the limit. One spare byte follows, so that
// the output block can take the raster as its storage.
unsigned char* allocRaster(int columns, int rows, int64_t limit, int64_t* rowBytes, int64_t* size)
{
    if (columns <= 0 || rows <= 0)
        return nullptr;
    *rowBytes = (int64_t(columns) + 7) / 8;
    uint64_t total = uint64_t(*rowBytes) * uint64_t(rows);
    if (total > kFtMaxRasterBytes || total > uint64_t(std::max<int64_t>(limit, 0)))
        return nullptr;
    *size = static_cast<int64_t>(total);
    unsigned char* p = nullptr;
    return AllocMem(&p, *size + 1) == FT_OK ? p : nullptr;
}

// Skips an EOL: up to 16 bits are read; a 1 after at least 11 zeros ends the
// search past it, so up to four fill bits are accepted. Without one the
// input stays where it was.
void jumpEndOfLine(BitIn& in)
{
    int64_t start = in.position();
    int zeros = 0;
    for (int i = 0; i < 16; ++i) {
        int b = in.bit();
        if (b < 0)
            break;
        if (b == 0) {
            ++zeros;
        } else if (zeros >= 11) {
            return;
        } else {
            zeros = 0;
        }
    }
    in.seek(start);
}

// One one-dimensional row: alternating runs from white. kEof when the data
// ended inside the row (the runs decoded so far are kept).
int GetG3Line(BitIn& in, unsigned char* row, int columns, int64_t rowBytes)
{
    int64_t pos = 0;
    int colour = kWhiteColour;
    int last = kWhiteColour;
    while (pos < columns) {
        int run = colour == kWhiteColour ? MatchWhite(in) : MatchBlack(in);
        if (run < 0)
            return kEof;
        int64_t end = std::min<int64_t>(pos + run, columns);
        if (colour == kWhiteColour)
            setWhite(row, pos, end);
        pos = end;
        last = colour;
        colour ^= 1;
    }
    // The bits after the last column take the colour of the last run.
    if (last == kWhiteColour)
        setWhite(row, columns, rowBytes * 8);
    return 0;
}

// Changing elements of a line: strictly increasing positions below columns;
// element i turns the colour to black for even i, to white for odd i.
class CodingLine
{
public:
    void clear() { e_.clear(); }
    int colour() const { return static_cast<int>(e_.size() & 1); }
    int64_t back() const { return e_.empty() ? -1 : e_.back(); }
    // A change at p; a change at the last change's position cancels it.
    void push(int64_t p)
    {
        if (!e_.empty() && p <= e_.back())
            e_.pop_back();
        else
            e_.push_back(static_cast<int>(p));
    }
    const std::vector<int>& elements() const { return e_; }
    void dropFrom(int columns)
    {
        while (!e_.empty() && e_.back() >= columns)
            e_.pop_back();
    }
    // Paints the row: white runs become 1 bits up to limit.
    void render(unsigned char* row, int64_t limit, int64_t rowBytes, int columns) const
    {
        int64_t from = 0;
        int colour = kWhiteColour;
        for (int e : e_) {
            if (e >= limit)
                break;
            if (colour == kWhiteColour)
                setWhite(row, from, e);
            from = e;
            colour ^= 1;
        }
        int64_t end = limit >= columns ? rowBytes * 8 : limit;
        if (colour == kWhiteColour && from < end)
            setWhite(row, from, end);
    }

private:
    std::vector<int> e_;
};

// The reference line: elements followed by three copies of columns, so that
// b1 and b2 always exist.
class ReferenceLine
{
public:
    explicit ReferenceLine(int columns) : columns_(columns) { e_.assign(3, columns); }
    void set(const std::vector<int>& elements)
    {
        e_ = elements;
        e_.insert(e_.end(), 3, columns_);
        i_ = 0;
    }
    // b1: the first element after a0 whose index has the parity of the
    // current colour (it changes to the other colour); b2 the one after it.
    void find(int64_t a0, int colour, int64_t* b1, int64_t* b2)
    {
        while (i_ > 0 && e_[i_ - 1] > a0)
            --i_;
        while (i_ < e_.size() - 3 && e_[i_] <= a0)
            ++i_;
        size_t k = i_;
        if (static_cast<int>(k & 1) != colour)
            ++k;
        *b1 = e_[k];
        *b2 = e_[k + 1];
    }

private:
    int columns_;
    std::vector<int> e_;
    size_t i_ = 0;
};

// One two-dimensional line into cur. Returns 0, or kEof with *a0 where the
// decoding stopped.
int GetT6Line(BitIn& in, ReferenceLine& ref, CodingLine& cur, int columns, int64_t* a0out)
{
    cur.clear();
    int64_t a0 = -1;
    for (;;) {
        *a0out = a0;
        if (a0 >= columns)
            return 0;
        int colour = cur.colour();
        int64_t b1, b2;
        ref.find(a0, colour, &b1, &b2);
        int mode = GetMode(in);
        int64_t start = std::max<int64_t>(a0, 0);
        switch (mode) {
        case MODE_EOF:
            return kEof;
        case PASS:
            a0 = b2;
            break;
        case HORIZONTAL: {
            int r1 = matchRun(in, colour);
            if (r1 < 0)
                return kEof;
            int64_t a1 = std::min<int64_t>(start + r1, columns);
            cur.push(a1);
            int r2 = matchRun(in, colour ^ 1);
            if (r2 < 0) {
                *a0out = a1;
                return kEof;
            }
            int64_t a2 = std::min<int64_t>(a1 + r2, columns);
            cur.push(a2);
            a0 = a2;
            break;
        }
        case V0:
        case VR1:
        case VR2:
        case VR3:
        case VL1:
        case VL2:
        case VL3: {
            int64_t a1 = std::clamp<int64_t>(b1 + mode, start, columns);
            cur.push(a1);
            a0 = a1;
            break;
        }
        default:
            // Extension codes, EOL and EOFB, damaged codes: passed over.
            break;
        }
    }
}

// ---- encoding ---------------------------------------------------------------------------

class BitOut
{
public:
    explicit BitOut(FtMemBlockTD* out) : out_(out) {}
    void put(uint32_t code, int length)
    {
        for (int i = length - 1; i >= 0; --i) {
            acc_ = static_cast<unsigned char>((acc_ << 1) | ((code >> i) & 1));
            if (++held_ == 8)
                flushByte();
            any_ = true;
        }
    }
    void align()
    {
        if (held_ > 0)
            put(0, 8 - held_);
    }
    // The status of the final write; 0 with nothing written when no bit came.
    int finish()
    {
        if (!any_)
            return FT_OK;
        align();
        if (n_ > 0 && rc_ == FT_OK)
            rc_ = MemWriteData(out_, buf_, n_);
        n_ = 0;
        return rc_;
    }

private:
    void flushByte()
    {
        buf_[n_++] = acc_;
        acc_ = 0;
        held_ = 0;
        if (n_ == sizeof(buf_)) {
            if (rc_ == FT_OK)
                rc_ = MemWriteData(out_, buf_, n_);
            n_ = 0;
        }
    }

    FtMemBlockTD* out_;
    unsigned char buf_[256];
    int n_ = 0;
    unsigned char acc_ = 0;
    int held_ = 0;
    bool any_ = false;
    int rc_ = FT_OK;
};

// The code words of one run.
void AddCompD(BitOut& out, int64_t run, int colour)
{
    const Tables& t = tables();
    auto put = [&](int slot) {
        const Entry& e = t.encode[colour][slot];
        out.put(e.code, e.length);
    };
    while (run > 2560) {
        put(63 + 2560 / 64);
        run -= 2560;
    }
    if (run >= 64) {
        put(63 + static_cast<int>(run / 64));
        run %= 64;
    }
    put(static_cast<int>(run));
}

void AddCompM(BitOut& out, int mode)
{
    static const struct {
        uint32_t code;
        int length;
    } kModes[] = {
        {0x02, 7}, // VL3 0000010
        {0x02, 6}, // VL2 000010
        {0x02, 3}, // VL1 010
        {0x01, 1}, // V0 1
        {0x03, 3}, // VR1 011
        {0x03, 6}, // VR2 000011
        {0x03, 7}, // VR3 0000011
        {0x01, 4}, // pass 0001
        {0x01, 3}, // horizontal 001
    };
    int index = mode == PASS ? 7 : mode == HORIZONTAL ? 8 : mode + 3;
    out.put(kModes[index].code, kModes[index].length);
}

void AddEOFB(BitOut& out)
{
    out.put(1, 12);
    out.put(1, 12);
}

// Pixel x of raster row y: 1 white; bits past the data count as white.
class RasterIn
{
public:
    RasterIn(const FtMemBlockTD* b, int64_t rowBytes) : rowBytes_(rowBytes)
    {
        FtInputSpan(b, &data_, &length_);
    }
    int GetBit(int64_t y, int64_t x) const
    {
        int64_t byte = y * rowBytes_ + (x >> 3);
        if (byte >= length_)
            return 1;
        return (data_[byte] >> (7 - (x & 7))) & 1;
    }
    // The changing elements of row y.
    void changes(int64_t y, int columns, std::vector<int>* e) const
    {
        e->clear();
        int colour = 1;
        for (int64_t x = 0; x < columns; ++x) {
            int v = GetBit(y, x);
            if (v != colour) {
                e->push_back(static_cast<int>(x));
                colour = v;
            }
        }
    }

private:
    const unsigned char* data_ = nullptr;
    int64_t length_ = 0;
    int64_t rowBytes_;
};

// The first element above a0 (or columns).
int64_t nextAbove(const std::vector<int>& e, int64_t a0, int columns)
{
    auto it = std::upper_bound(e.begin(), e.end(), a0);
    return it == e.end() ? columns : *it;
}

} // namespace

int decodeG3(const unsigned char* data, int64_t length, int columns, int rows, int align,
             int options, FtMemBlockTD* out, int64_t limit)
{
    int64_t rowBytes = 0;
    int64_t size = 0;
    unsigned char* raster = allocRaster(columns, rows, limit - out->position, &rowBytes, &size);
    if (!raster)
        return FT_ERR_ROUTINE;
    BitIn in(data, data ? length : 0);
    for (int y = 0; y < rows; ++y) {
        if (options & 4)
            jumpEndOfLine(in);
        if (GetG3Line(in, raster + y * rowBytes, columns, rowBytes) == kEof)
            break;
        if (align & 1)
            in.align();
    }
    int rc = MemAdopt(out, &raster, size, size + 1);
    pfFreeMem(&raster);
    return rc;
}

int decodeG4(const unsigned char* data, int64_t length, int columns, int rows, int align,
             FtMemBlockTD* out, int64_t limit)
{
    int64_t rowBytes = 0;
    int64_t size = 0;
    unsigned char* raster = allocRaster(columns, rows, limit - out->position, &rowBytes, &size);
    if (!raster)
        return FT_ERR_ROUTINE;
    int rc = FT_OK;
    try {
        BitIn in(data, data ? length : 0);
        ReferenceLine ref(columns);
        CodingLine cur;
        for (int y = 0; y < rows; ++y) {
            int64_t a0 = -1;
            int st = GetT6Line(in, ref, cur, columns, &a0);
            cur.dropFrom(columns);
            // A row the data ends in keeps only what was decoded before a0.
            cur.render(raster + y * rowBytes, st == kEof ? a0 : columns, rowBytes, columns);
            if (st == kEof)
                break;
            if (align & 1)
                in.align();
            ref.set(cur.elements());
        }
    } catch (const std::bad_alloc&) {
        rc = FT_ERR_ROUTINE;
    }
    if (rc == FT_OK)
        rc = MemAdopt(out, &raster, size, size + 1);
    pfFreeMem(&raster);
    return rc;
}

int encodeG3(FtMemBlockTD* raster, int columns, int rows, int align, FtMemBlockTD* out)
{
    if (rows <= 0 || columns <= 0)
        return FT_OK;
    int64_t rowBytes = (int64_t(columns) + 7) / 8;
    RasterIn r(raster, rowBytes);
    BitOut bits(out);
    for (int64_t y = 0; y < rows; ++y) {
        int64_t x = 0;
        int colour = kWhiteColour;
        while (x < columns) {
            int64_t run = 0;
            int want = colour == kWhiteColour ? 1 : 0;
            while (x + run < columns && r.GetBit(y, x + run) == want)
                ++run;
            AddCompD(bits, run, colour);
            x += run;
            colour ^= 1;
        }
        if (align & 1)
            bits.align();
    }
    return bits.finish();
}

int encodeG4(FtMemBlockTD* raster, int columns, int rows, int align, FtMemBlockTD* out)
{
    if (rows <= 0 || columns <= 0)
        return FT_OK;
    int64_t rowBytes = (int64_t(columns) + 7) / 8;
    RasterIn r(raster, rowBytes);
    BitOut bits(out);
    try {
        std::vector<int> ref;
        std::vector<int> cur;
        for (int64_t y = 0; y < rows; ++y) {
            r.changes(y, columns, &cur);
            int64_t a0 = -1;
            int colour = kWhiteColour;
            while (a0 < columns) {
                int64_t a1 = nextAbove(cur, a0, columns);
                // b1: the first reference change above a0 to the other colour.
                auto it = std::upper_bound(ref.begin(), ref.end(), a0);
                size_t k = static_cast<size_t>(it - ref.begin());
                if (static_cast<int>(k & 1) != colour)
                    ++k;
                int64_t b1 = k < ref.size() ? ref[k] : columns;
                int64_t b2 = k + 1 < ref.size() ? ref[k + 1] : columns;
                if (b2 < a1) {
                    AddCompM(bits, PASS);
                    a0 = b2;
                } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
                    AddCompM(bits, static_cast<int>(a1 - b1));
                    a0 = a1;
                    colour ^= 1;
                } else {
                    int64_t a2 = nextAbove(cur, a1, columns);
                    AddCompM(bits, HORIZONTAL);
                    AddCompD(bits, a1 - std::max<int64_t>(a0, 0), colour);
                    AddCompD(bits, a2 - a1, colour ^ 1);
                    a0 = a2;
                }
            }
            if (align & 1)
                bits.align();
            ref.swap(cur);
        }
    } catch (const std::bad_alloc&) {
        return FT_ERR_ROUTINE;
    }
    AddEOFB(bits);
    return bits.finish();
}

int kaitouCCITTFax(FtMemBlockTD* in, FtMemBlockTD* out, const FilterPropTD* stage, int64_t limit)
{
    const unsigned char* data = nullptr;
    int64_t length = 0;
    FtInputSpan(in, &data, &length);
    if (stage->K == 0)
        return decodeG3(data, length, stage->Columns, stage->Rows, stage->EncodedByteAlign,
                        stage->ccittOptions, out, limit);
    if (stage->K == -1)
        return decodeG4(data, length, stage->Columns, stage->Rows, stage->EncodedByteAlign, out,
                        limit);
    // Mixed one- and two-dimensional coding (K > 0) is not decoded.
    return FT_ERR_UNSUPPORTED;
}

int CompCCITTFax(FtMemBlockTD* in, FtMemBlockTD* out, const FilterPropTD* stage)
{
    // The output is emptied, its storage kept.
    MemRewind(out, 1);
    if (stage->K == 0)
        return encodeG3(in, stage->Columns, stage->Rows, stage->EncodedByteAlign, out);
    return encodeG4(in, stage->Columns, stage->Rows, stage->EncodedByteAlign, out);
}

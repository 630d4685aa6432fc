// Text of an object's metafile (EMF or WMF): one run per text-output record
// with its position, turned into the text's own frame for rotated fonts so
// that the page's reading order treats it like horizontal text. Numbers are
// read in the document's byte order. A record whose size is below its
// header ends the walk; text and advances are never read past their record.
#include "xdw_internal.h"

#include <cmath>
#include <cstdlib>

namespace vyrxdw {

namespace {

// The defaults describe upright text: with sin 0 and cos 1, turn leaves a point where it is, so an
// Angle can be used before any font record has been read.
struct Angle {
    bool rotated = false;
    double sin = 0.0, cos = 1.0;
};

// A non-zero orderB means the high byte comes first: the bytes 01 02 give 0x0102, and 0x0201
// otherwise. The caller must have checked that two bytes are there.
uint16_t word(const uint8_t* p, int orderB)
{
    return orderB ? static_cast<uint16_t>((p[0] << 8) | p[1])
                  : static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t dword(const uint8_t* p, int orderB)
{
    return orderB ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
                  : uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                        (uint32_t(p[3]) << 24);
}

int32_t sdword(const uint8_t* p, int orderB)
{
    return static_cast<int32_t>(dword(p, orderB));
}

int16_t sword(const uint8_t* p, int orderB)
{
    return static_cast<int16_t>(word(p, orderB));
}

// a: the reduced escapement, o: the reduced orientation.
void applyAngle(int a, int o, Angle& g, RunList* list)
{
    // Angles are in tenths of a degree. Those within one degree of an axis snap to it, so that
    // turn can take its exact branches: 895 becomes 900, and 5 becomes 0.
    if (a > 890 && a < 910)
        a = 900;
    else if (a > 2690 && a < 2710)
        a = 2700;
    else if (a < 10)
        a = 0;
    else if (a > 1790 && a < 1810)
        a = 1800;
    // An orientation of 2700 decides alone, whatever the escapement says, so this test has to come
    // before the others.
    if (a == 2700 || o == 2700) {
        g.rotated = true;
        g.sin = -1;
        g.cos = 0;
    } else if (a == 900) {
        g.rotated = true;
        g.sin = 1;
        g.cos = 0;
    } else if (a == 1800) {
        g.rotated = true;
        g.sin = 0;
        g.cos = -1;
    } else if (a == 0) {
        // sin and cos keep their former values here. That does no harm because both walks ask for
        // the rotation first and then leave g alone.
        g.rotated = false;
    } else {
        g.rotated = true;
        g.sin = std::sin(a * 3.1415926535 / 1800);
        g.cos = std::cos(a * 3.1415926535 / 1800);
    }
    // Text beyond 180 degrees reads in the opposite direction.
    if (a > 1800) {
        g.sin = -g.sin;
        g.cos = -g.cos;
    }
    // The direction belongs to the whole list, not to one run, so the last font record read
    // decides what the caller sees.
    list->direction = g.rotated ? 2 : 0;
}

int32_t clampInt(double v)
{
    // Both tests are negated so that a NaN is caught here as well. Casting a double outside the
    // int32_t range is undefined, hence the clamp before the cast.
    if (!(v > -2147483648.0))
        return INT32_MIN;
    if (!(v < 2147483647.0))
        return INT32_MAX;
    return static_cast<int32_t>(v); // truncates toward zero
}

// Rotates a point into the frame in which the text runs horizontally. With sin 1 and cos 0, the
// point (100, 500) becomes (500, -100); with sin 0 and cos -1 both signs flip. The axis cases
// divide by the single non-zero term, so sin and cos must not both be zero.
void turn(const Angle& g, int64_t X, int64_t Y, int32_t* ox, int32_t* oy)
{
    const double D = g.cos * g.cos + g.sin * g.sin;
    if (g.sin != 0 && g.cos != 0) {
        *ox = clampInt((X * g.cos + Y * g.sin) / D);
        *oy = clampInt((Y * g.cos - X * g.sin) / D);
    } else if (g.cos == 0) {
        *ox = clampInt(Y / g.sin);
        *oy = clampInt(X / -g.sin);
    } else {
        *ox = clampInt(X / g.cos);
        *oy = clampInt(Y / g.cos);
    }
}

// Keeps the low 32 bits. Going through unsigned types makes a sum that left the 32-bit range wrap
// instead of overflowing a signed type.
int32_t wrap32(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// Walks the records by their byte sizes. Font records set the state in g and fontHeight that later
// text records use, so order matters. A return of 1 means a record was cut short; runs found
// before it stay in the list. The caller guarantees the 88 header bytes.
int GetEmfText(const uint8_t* b, size_t n, RunList* list, int ob, int32_t X0, int32_t Y0)
{
    list->direction = 0;
    Angle g;
    int32_t fontHeight = 0;
    const uint64_t nSizeHdr = dword(b + 4, ob);
    const uint64_t nBytes = dword(b + 48, ob);
    uint64_t p = nSizeHdr;
    // nBytes comes from the file and may exceed n, which is why each step also tests p against n.
    // The run cap counts what the list already held on entry. All offsets are 64-bit, so adding a
    // 32-bit size cannot wrap.
    while (p < nBytes && list->runs.size() < kMaxRunsPerPage) {
        if (p + 8 > n)
            return 1;
        const uint8_t* r = b + p;
        const uint32_t type = dword(r, ob);
        const uint64_t size = dword(r + 4, ob);
        if (size < 8)
            break; // a record that would not move the walk on
        const uint64_t avail = n - p;
        if (type == 82) {
            if (size > avail || size < 28)
                return 1;
            const int e = std::abs(sdword(r + 20, ob) % 3600);
            const int o = std::abs(sdword(r + 24, ob) % 3600);
            applyAngle(e, o, g, list);
            // Only rotated text needs the font height, because upright runs take theirs from the
            // bounding box.
            if (g.rotated)
                fontHeight = sdword(r + 12, ob);
        } else if (type == 83 || type == 84) {
            if (size > avail || size < 76)
                return 1;
            // Widened to 64 bits so that adding the origin and subtracting the edges cannot
            // overflow.
            const int64_t L = sdword(r + 8, ob), T = sdword(r + 12, ob), R = sdword(r + 16, ob),
                          B = sdword(r + 20, ob);
            const int64_t rx = sdword(r + 36, ob), ry = sdword(r + 40, ob);
            const uint64_t nChars = dword(r + 44, ob);
            // The text offset is rounded down to a multiple of four, so 78 is read as 76.
            const uint64_t off = dword(r + 48, ob) & ~uint32_t(3);
            Recode run;
            const int64_t X = rx + X0, Y = ry + Y0;
            if (g.rotated) {
                turn(g, X, Y, &run.x, &run.y);
                run.height = static_cast<int16_t>(std::abs(fontHeight));
                const int64_t l = std::llabs(L + Y0), t = std::llabs(T + Y0),
                              rr = std::llabs(R + Y0), bb = std::llabs(B + Y0);
                const double D = g.cos * g.cos + g.sin * g.sin;
                int64_t w;
                if (g.sin != 0 && g.cos != 0)
                    w = int64_t(clampInt((rr * g.cos + bb * g.sin) / D)) -
                        clampInt((l * g.cos + t * g.sin) / D);
                else if (g.cos == 0)
                    w = int64_t(clampInt(bb / g.sin)) - clampInt(t / g.sin);
                else
                    w = int64_t(clampInt(rr / g.cos)) - clampInt(l / g.cos);
                run.width = static_cast<int16_t>(std::llabs(w));
            } else {
                run.x = wrap32(X);
                run.y = wrap32(Y);
                run.height = static_cast<int16_t>(std::llabs(B - T));
                run.width = static_cast<int16_t>(std::llabs(R - L));
            }
            // Length is in bytes, two for each character of a type 84 record. With size 100,
            // offset 76 and 20 such characters, 40 bytes are asked for but only 24 remain, so 24
            // are taken.
            uint64_t length = type == 84 ? 2 * nChars : nChars;
            // Text that would run past the record is not read.
            if (off > size || length > size - off)
                length = off > size ? 0 : size - off;
            // After clipping, an odd byte count would leave half a UTF-16 unit at the end.
            if (type == 84)
                length &= ~uint64_t(1);
            run.text.assign(reinterpret_cast<const char*>(r + off), static_cast<size_t>(length));
            run.isUtf16 = type == 84;
            // An average per byte, not per character: a UTF-16 run of 10 characters and width 120
            // has 20 bytes and gets 6. Empty text gets 0, which avoids dividing by zero.
            run.charWidth = length ? static_cast<uint32_t>(run.width) / uint32_t(length) : 0;
            list->runs.push_back(std::move(run));
        }
        p += size;
    }
    return 0;
}

// Same idea as the EMF walk, but sizes and positions are in 16-bit words, and a record header is
// three words. Font size, angle and escapeSeen carry over from one record to the next.
int GetWmfText(const uint8_t* b, size_t n, RunList* list, int ob, int32_t X0, int32_t Y0,
               uint32_t headerWords)
{
    Angle g;
    int16_t fontHeight = 0, fontWidth = 0;
    int escapeSeen = 0;
    const uint64_t limit = n / 2;
    uint64_t p = headerWords;
    while (p < limit && list->runs.size() < kMaxRunsPerPage) {
        if (p * 2 + 6 > n)
            return 1;
        const uint8_t* r = b + p * 2;
        const uint64_t size = dword(r, ob);
        const uint16_t fn = word(r + 4, ob);
        if (size < 3)
            break; // a record that would not move the walk on
        if (size * 2 > n - p * 2) {
            // Parameters past the end of the file cannot be read.
            if (fn == 0x02FB || fn == 0x0A32)
                return 1;
            break;
        }
        const uint8_t* prm = r + 6;
        const uint64_t plen = size * 2 - 6;
        // Moves on before the record is handled; r and prm already point into the current one.
        p += size;
        if (fn == 0x02FB) {
            if (plen < 8)
                return 1;
            fontHeight = static_cast<int16_t>(std::abs(sword(prm, ob)));
            fontWidth = static_cast<int16_t>(std::abs(sword(prm + 2, ob)));
            // The remainder keeps its sign in C++, so -900 is lifted to 2700 before the angle is
            // classified.
            int a = sword(prm + 4, ob) % 3600;
            if (a < 0)
                a += 3600;
            const int o = sword(prm + 6, ob) % 3600;
            applyAngle(a, o, g, list);
            // Until a 0x0626 record has been met, font sizes and coordinates are both scaled by 8,
            // so that they stay in proportion: a height of 12 becomes 96.
            if (!escapeSeen) {
                fontHeight = static_cast<int16_t>(fontHeight * 8);
                fontWidth = static_cast<int16_t>(fontWidth * 8);
            }
        } else if (fn == 0x0626) {
            escapeSeen = 1;
        } else if (fn == 0x0416) {
            // A zero height makes the next text record fall back to the default of 80 below.
            if (escapeSeen)
                fontHeight = 0;
        } else if (fn == 0x0A32) {
            if (plen < 8)
                return 1;
            const int64_t y = sword(prm, ob), x = sword(prm + 2, ob);
            uint64_t count = word(prm + 4, ob);
            const uint16_t options = word(prm + 6, ob);
            // Non-zero options put eight more bytes between the fixed fields and the text.
            const uint64_t so = options ? 16 : 8;
            if (so > plen)
                return 1;
            // With 20 parameter bytes and text starting at 8, a count of 15 is cut to 12.
            if (count > plen - so)
                count = plen - so;
            Recode run;
            const int64_t X = (escapeSeen ? x : 8 * x) + X0;
            const int64_t Y = (escapeSeen ? y : 8 * y) + Y0;
            if (list->direction != 0) {
                turn(g, X, Y, &run.x, &run.y);
            } else {
                run.x = wrap32(X);
                run.y = wrap32(Y);
            }
            if (fontHeight == 0) {
                fontHeight = 80;
                fontWidth = 80;
            }
            run.height = static_cast<int16_t>(std::abs(fontHeight));
            run.text.assign(reinterpret_cast<const char*>(prm + so), static_cast<size_t>(count));
            run.isUtf16 = 0;
            // An advance sets charWidth only when it exceeds ref, which then rises with it. With
            // ref 40 and advances 50, 30 and 60, charWidth ends at 60 and the run's width is 140.
            int16_t ref = fontWidth;
            fontWidth = 0;
            // The advances start on an even offset: text of 5 bytes at 8 ends at 13, so they begin
            // at 14. They may be absent or cut short, and the loop then stops at the record's end.
            uint64_t ap = so + count + ((so + count) & 1);
            for (uint64_t k = 0; k < count && ap + 2 <= plen; ++k, ap += 2) {
                const int16_t adv = sword(prm + ap, ob);
                if (adv == 0)
                    continue;
                fontWidth = static_cast<int16_t>(fontWidth + adv);
                if (adv > ref) {
                    run.charWidth = static_cast<uint32_t>(adv);
                    ref = adv;
                }
            }
            run.width = static_cast<int16_t>(std::abs(fontWidth));
            fontWidth = run.width;
            list->runs.push_back(std::move(run));
        }
    }
    return 0;
}

} // namespace

int GetMetafilesText(const std::string& data, int ob, int32_t x0, int32_t y0, RunList* list)
{
    if (!list)
        return 1;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(data.data());
    const size_t n = data.size();
    if (n < 32)
        return 1;
    // The origin is scaled by 4961/21000 to match the record coordinates, so 1000 becomes 236. The
    // product is formed in 64 bits because it can exceed 32.
    const int32_t X0 = static_cast<int32_t>(int64_t(x0) * 4961 / 21000);
    const int32_t Y0 = static_cast<int32_t>(int64_t(y0) * 4961 / 21000);
    const uint16_t mtType = word(b, ob), mtHeaderSize = word(b + 2, ob),
                   mtVersion = word(b + 4, ob);
    // An EMF cannot pass this test: its first dword is 1, so in either byte order one of the first
    // two words is 0 and the pair never reads as type 1 or 2 with header size 9.
    if ((mtType == 1 || mtType == 2) && mtHeaderSize == 9) {
        if (mtVersion != 0x300 && mtVersion != 0x100)
            return 1;
        return GetWmfText(b, n, list, ob, X0, Y0, mtHeaderSize);
    }
    if (n < 88)
        return 1;
    // The signature is accepted in both byte arrangements, whichever order the document declares.
    const uint32_t sig = dword(b + 40, ob);
    if ((sig != 0x464D4520 && sig != 0x20454D46) || dword(b, ob) != 1)
        return 1;
    return GetEmfText(b, n, list, ob, X0, Y0);
}

} // namespace vyrxdw

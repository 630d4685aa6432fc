// The output step the DXF and IGES readers share: a piece of text in a
// source character set converted into the caller's set and written to the
// output file or stream under the size limit, the line ends and item
// separators between pieces, and the position ordering of the collected
// items.
#ifndef VYR_DXF_OUTPUT_H
#define VYR_DXF_OUTPUT_H

#include "vyr_comm.h"
#include "vyr_protocol.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

namespace vyrdxf {

// One open converter, kept for the call and reused for every piece with
// the same source and target.
struct CachedConverter {
    std::string source, target;
    int32_t sourceFlag = 0;
    CCONV_ENCODE state;
    bool ready = false;
};

struct Output {
    Output() = default;
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    const TEXTINFO_V5* TextInfo = nullptr;
    uint32_t Option = 0;
    FILE* TxtFile = nullptr;
    std::ostream* Stream = nullptr;
    int StreamFlag = 0;
    uint64_t WrittenBytes = 0;
    // The first conversion of a text call may start with the target's
    // byte-order mark; property calls and later pieces never do.
    bool FirstDone = false;
    std::string OutText;           // the piece to convert
    std::vector<uint8_t> ConvText; // its conversion
    size_t ConvLen = 0;
    std::vector<std::unique_ptr<CachedConverter>> Converters;
};

// Converts OutText from the source set into target (null: the caller's
// GroupName); 0 or 3000.
int Convert(Output& o, const char* source, int sourceFlag, const char* target = nullptr);
// Convert, then write under the size limit: 0, 3005 (cut), 24 or 3000.
int ConvertAndWrite(Output& o, const char* source, int sourceFlag);
// Kind 1 a line end, kind 2 the caller's separator (Csv_c under
// QF_OPT_CSV_CHAR, otherwise nothing): 0, 3000 or ConvertAndWrite's status.
int PutMark(Output& o, int kind, const char* source, int sourceFlag);
// Checks the separator without writing: 0 or 3000.
int CheckSeparator(const Output& o);

// Orders items by position: higher y first, within 0.001 lower x first,
// within 0.001 in x too higher z first; items equal within the tolerance
// keep their order. key(item) gives a pointer to its x, y, z.
template <class T, class Key> void OrderPoint(std::vector<T*>& list, Key key);
// The exchange rule of the neighbour passes (true: b goes before a).
bool ShouldExchange(const double* a, const double* b);
// True when "within the tolerance" is an equivalence over the keys, so a
// stable sort gives the neighbour passes' order.
bool ExactOrderHolds(const std::vector<const double*>& keys);
bool ClusterKeys(const std::vector<const double*>& keys, std::vector<uint32_t> (&cl)[3]);
void SortStable(std::vector<size_t>& order, const std::vector<const double*>& keys);
void SortByPasses(std::vector<size_t>& order, const std::vector<const double*>& keys);

template <class T, class Key> void OrderPoint(std::vector<T*>& list, Key key)
{
    std::vector<const double*> keys;
    keys.reserve(list.size());
    for (T* p : list)
        keys.push_back(key(p));
    std::vector<size_t> order(list.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    if (ExactOrderHolds(keys))
        SortStable(order, keys);
    else
        SortByPasses(order, keys);
    std::vector<T*> sorted;
    sorted.reserve(list.size());
    for (size_t i : order)
        sorted.push_back(list[i]);
    list.swap(sorted);
}

// Exceptions become statuses in one place per entry: memory 12, anything
// else 3000.
template <class F> int Guarded(F&& f) noexcept
{
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return QF_ERR_MEMORY;
    } catch (...) {
        return QF_ERR_IO;
    }
}

// Closes *f (when open) and logs okLine or failLine: 0 or 3000.
int CloseLogged(FILE** f, uint32_t option, FILE* log, const char* okLine, const char* failLine);
// The output rule of a text call once its files are closed: nothing
// written is 3003; the output file stays only on success, or when the
// limit cut an output that holds something.
int FinishText(int status, uint64_t written, bool made, const char* dst);

// Small byte helpers of the readers.
// The lead and trail bytes of a double-byte character of a language code's
// set: Shift_JIS for 2000, any high byte for 3000 to 5000, none otherwise.
// Well-formed UTF-8 with at least one sequence of more than one byte: what
// FreeCAD and gnuplot write whatever code page a drawing names. An 8-bit
// text seldom forms one (a lead byte needs continuation bytes behind it).
bool IsMultiByteUtf8(const std::string& s);
bool IsMulChar1(uint16_t langCode, uint8_t b);
bool IsMulChar2(uint16_t langCode, uint8_t b);
bool isSJIS1(uint8_t b);
bool isSJIS2(uint8_t b);
int GetUtf8ByteNumPerWord(uint8_t b);
int str2i(const char* s, int radix);
void PutWord(uint16_t v, uint8_t* out); // low byte first on every host
uint16_t GetWord(const uint8_t* in);    // little-endian
double GetDbl(const uint8_t* in);       // little-endian IEEE 754
// Leading blanks and tabs and a '+' are skipped; what is no number gives 0.
double ParseDouble(const char* s);
long long ParseLong(const char* s);

} // namespace vyrdxf

#endif

// The .123 worksheet stream: records, the cell-format tree and the layout of
// cells as rows, columns and sheets. The text goes to a sink that decodes,
// quotes, converts and writes it (the entry points own that).
#ifndef VYR_LOTUS_123_H
#define VYR_LOTUS_123_H

#include "lotus_bento.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vyrlotus {

// Where the walk's text goes. Each returns 0 or a status that ends the walk.
class TextSink123
{
public:
    virtual ~TextSink123() = default;
    // LMBCS bytes; quoting 0 quotes them as a cell text, 1 (a plain number)
    // and 2 (a separator) do not.
    virtual int text(const std::string& lmbcs, int quoting) = 0;
    virtual int eol(int n) = 0;
    virtual int comma(int n) = 0;
};

constexpr uint32_t kOptNoSheetNames = 0x100000;
constexpr uint32_t kOptOneSeparator = 0x200000;
constexpr uint32_t kOptWalkLimit = 0x20000;

// Record bodies longer than this are refused.
constexpr size_t kMaxRecord123 = 8264;

struct FmtNode {
    uint64_t span = 0;
    uint32_t word = 0;
    int child = -1; // first child, or the borrowed list when shared
    int lastChild = -1;
    int next = -1;
    bool shared = false;
    int cursor = -1;
    uint64_t cursorStart = 0;
};

class Walk123
{
public:
    Walk123(BentoInput& in, const ObjNode& stream, uint32_t option, int langCode)
        : in_(in), obj_(stream), option_(option), lang_(langCode)
    {}

    // First walk: file version, code byte, sheet names, print sections and
    // formats. 0 or a status (3001 protected, 3002 damaged, 3006, 12).
    int firstWalk();
    // Second walk over the whole workbook, or over sheet `page` (1-based).
    int secondWalk(TextSink123& sink, int page = 0);

    // Receives the walk's trace lines; may be empty.
    std::function<void(const char*)> log;

    int sheetCount() const { return int(sheetNames_.size()); }
    int fileVersion() const { return version_; }
    int codeByte() const { return codeByte_; }
    const std::vector<std::string>& sheetNames() const { return sheetNames_; }
    uint32_t cellFormat(int sheet, int column, int row);

private:
    int readRecA();
    int readRec();
    int formatSection(bool defaults);
    int wholeRecord(TextSink123& sink);
    int pageRecord(TextSink123& sink, int page);
    int cellPosition(TextSink123& sink, int sheet, int row, int col);
    int pageCellPosition(TextSink123& sink, int sheet, int row, int col);
    int cellText(TextSink123& sink);
    int printSection(TextSink123& sink);
    int drawText(TextSink123& sink);
    int sheetName(TextSink123& sink, int k);
    bool countStep();
    std::string bodyText(size_t from, size_t maxLen) const;
    uint16_t word(size_t at) const;
    uint32_t dword(size_t at) const;

    BentoInput& in_;
    const ObjNode& obj_;
    uint32_t option_;
    int lang_;
    std::unique_ptr<BentoStream> stream_;

    uint16_t type_ = 0;
    std::vector<uint8_t> body_;
    int level_ = 0;
    bool pending_ = false; // the current record is read again
    uint64_t steps_ = 0;

    int version_ = 0;
    int codeByte_ = 0;
    int printSections_ = 0;
    std::vector<std::string> sheetNames_;

    std::vector<FmtNode> nodes_;
    int sheetHead_ = -1, sheetTail_ = -1;
    int defHead_ = -1, defTail_ = -1;

    int curSheet_ = -1, curRow_ = -1, curCol_ = -1;
    bool sheetChanged_ = false;
    int sheetsSeen_ = 0;
};

// Whether a formatted number is plain: digits, one point, signs first.
bool IsNumber(const std::string& text);

} // namespace vyrlotus

#endif

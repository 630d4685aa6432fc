// List, table and blockquote layout: line ends, tab indentation and item
// markers ("*", or a number or letter followed by "."), one list state per
// nesting level.
#include "html_internal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vyrhtml {

namespace {

constexpr int kKindDefinitionList = 4;
constexpr int kKindBullets = 5;
constexpr int kKindOrdered = 6;
constexpr int kKindLoneItem = 7;
constexpr int kTypeBullet = 10;
// Lists deeper than the table share its last level, so a line is indented
// by at most this many tabs; quotes are held to the same depth, or N nested
// quotes would put N tabs on each of their lines.
constexpr int kMaxIndent = kListLevels - 1;

} // namespace

void TStatusOfLI::Init()
{
    std::memset(this, 0, sizeof *this);
    type = kTypeBullet;
}

void TStatusOfLI::InitArray(TStatusOfLI* first, int count)
{
    for (int i = 0; i < count; ++i)
        first[i].Init();
}

// Before each character: with no list open, every level starts afresh.
void THtmlExtractor::ResetLists()
{
    if (m_level == 0 && m_listsDirty) {
        TStatusOfLI::InitArray(m_lists, kListLevels);
        m_listsDirty = false;
    }
}

int THtmlExtractor::QuoteIndent() const
{
    return m_bqDepth < kMaxIndent ? m_bqDepth : kMaxIndent;
}

void THtmlExtractor::PutIndent(int tabs)
{
    m_writer->PutTab(tabs < kMaxIndent ? tabs : kMaxIndent);
}

void THtmlExtractor::PreIndent()
{
    if (!m_listMode && m_bqFlag)
        PutIndent(QuoteIndent());
}

void THtmlExtractor::Paragraph()
{
    if (!m_listMode) {
        HardLineEnd();
        if (m_bqFlag)
            PutIndent(QuoteIndent());
        return;
    }
    const TStatusOfLI& li = Peek();
    switch (li.state) {
    case 2:
        HardLineEnd();
        PutIndent(li.indent);
        break;
    case 3:
        // A paragraph right after an item's marker stays on its line.
        if (!m_writer->IsJustAsteriskOrPeriod()) {
            HardLineEnd();
            PutIndent(li.indent);
        }
        break;
    default:
        HardLineEnd();
        PutIndent(li.indent - 1);
        break;
    }
}

void THtmlExtractor::LineBreak()
{
    Break();
    if (m_listMode) {
        const TStatusOfLI& li = Peek();
        PutIndent(li.state >= 2 ? li.indent : li.indent - 1);
    } else if (m_bqFlag) {
        PutIndent(QuoteIndent());
    }
}

void THtmlExtractor::BlockquoteStart()
{
    // The counts stay exact so that end tags balance; only the tabs written
    // are capped. They saturate rather than wrap on absurdly long pages.
    if (m_bqDepth < INT32_MAX)
        ++m_bqDepth;
    Break();
    m_bqFlag = 1;
    if (m_level > 0 && Peek().indent < INT32_MAX)
        ++Current().indent;
    if (!m_listMode)
        PutIndent(QuoteIndent());
}

void THtmlExtractor::BlockquoteEnd()
{
    if (m_listMode)
        m_bqClosed = 1;
    if (m_bqFlag && Peek().indent > 0)
        --Current().indent;
    if (m_bqDepth > 0)
        --m_bqDepth;
    if (m_bqDepth == 0)
        m_bqFlag = 0;
    if (!m_listMode)
        Break();
}

void THtmlExtractor::TableStart()
{
    Break();
    m_cellCount = 0;
    ++m_tableDepth;
}

void THtmlExtractor::TableEnd()
{
    Break();
    ListPop();
    m_cellListCount = 0;
    m_cellCount = 0;
    if (m_tableDepth > 0)
        --m_tableDepth;
}

void THtmlExtractor::RowStart()
{
    HardLineEnd();
    m_cellCount = 0;
    m_cellListCount = 0;
    m_driver->m_cellWalkCounter = 0;
}

void THtmlExtractor::RowEnd()
{
    ListPop();
    m_cellCount = 0;
}

// A list left open in an earlier cell of the row ends where the next cell
// starts.
void THtmlExtractor::CellStart()
{
    if (Peek().inTable && m_listMode) {
        if (m_level >= m_cellListCount) {
            m_listsDirty = true;
            for (int i = 0; i < m_cellListCount; ++i) {
                m_lists[m_level - i].Init();
                if (StepCounter(&m_driver->m_cellWalkCounter) != 0)
                    break;
            }
            m_level -= m_cellListCount;
            if (m_level == 0)
                m_listMode = 0;
        }
        m_cellListCount = 0;
    }
    Break();
    ++m_cellCount;
}

void THtmlExtractor::ListPop()
{
    if (Peek().inTable && m_listMode && m_level > 0) {
        --m_level;
        if (m_level == 0)
            m_listMode = 0;
    }
}

void THtmlExtractor::ListPush(int id)
{
    const int64_t tagStart = m_reader->GetAbsolutePos();
    m_bqClosed = 0;
    if (!m_listMode) {
        if (id == kElemDl)
            HardLineEnd();
        else
            Break();
    }
    if (m_level == 0)
        m_listMode = 1;
    if (++m_level >= kListLevels)
        m_level = kListLevels - 1; // deeper lists share the deepest entry
    TStatusOfLI& li = Current();
    li.kind = id == kElemOl ? kKindOrdered : id == kElemDl ? kKindDefinitionList : kKindBullets;
    li.indent = m_level + (m_bqFlag ? QuoteIndent() : 0);
    li.inTable = m_tableDepth != 0;
    if (m_cellCount != 0)
        ++m_cellListCount;
    if (id == kElemOl) {
        const int type = AttrFromTagStart("TYPE=", tagStart);
        Log("Get attribute type: %i\r\n", type);
        li.type = type ? type : 1;
        const int start = AttrFromTagStart("START=", tagStart);
        Log("Get start count: %i\r\n", start);
        li.nextNumber = start ? start : 1;
    } else if (id == kElemDl) {
        li.type = 0;
        li.compact = AttrFromTagStart("COMPACT", tagStart);
    } else {
        li.type = kTypeBullet;
    }
}

void THtmlExtractor::WriteMarker(TStatusOfLI& li)
{
    int base;
    int radix = 10;
    switch (li.type) {
    case kTypeBullet:
        m_writer->PutUniChar('*', 0);
        return;
    case 2:
        base = 0x60;
        radix = 26;
        break;
    case 3:
        base = 0x40;
        radix = 26;
        break;
    case 1:
    case 4:
    case 5:
        base = '0';
        break;
    default:
        return;
    }
    const int n = itoch(li.nextNumber, li.digits, base, radix);
    for (int i = n - 1; i >= 0; --i)
        m_writer->PutUniChar(static_cast<unsigned char>(li.digits[i]), 0);
    m_writer->PutUniChar('.', 0);
    ++li.nextNumber;
}

void THtmlExtractor::Item()
{
    const int64_t tagStart = m_reader->GetAbsolutePos();
    TStatusOfLI& li = Current();
    li.state = 3;
    if (m_tableDepth != 0 && !li.inTable)
        li.inTable = 1;
    if (li.kind == kKindOrdered) {
        const int type = AttrFromTagStart("TYPE=", tagStart);
        Log("Get attribute type: %i\r\n", type);
        if (type)
            li.type = type;
        const int value = AttrFromTagStart("VALUE=", tagStart);
        Log("Get value count: %i\r\n", value);
        if (value)
            li.nextNumber = value;
    } else {
        li.type = kTypeBullet;
    }
    if (li.kind != kKindBullets && li.kind != kKindOrdered)
        li.kind = kKindLoneItem;
    Break();
    PutIndent(li.kind == kKindLoneItem ? li.indent - 1 : li.indent);
    WriteMarker(li);
}

void THtmlExtractor::Term()
{
    TStatusOfLI& li = Current();
    if (li.kind == kKindDefinitionList) {
        li.state = 1;
        Break();
        PutIndent(li.indent - 1);
    } else {
        Break();
    }
}

void THtmlExtractor::Definition()
{
    TStatusOfLI& li = Current();
    li.state = 2;
    li.savedCompact = li.compact;
    if (li.compact) {
        // A short term (up to three characters on its line) keeps the
        // definition beside it.
        const int held = m_writer->GetCurrentCollect();
        bool besideTerm = false;
        for (int k = 1; k <= 4; ++k) {
            if (held < k) {
                besideTerm = true;
                break;
            }
            const uint32_t c = *m_writer->GetBackUniPtr(k);
            if (c == 0x09 || IsReturnCode(c)) {
                besideTerm = true;
                break;
            }
        }
        if (besideTerm)
            m_writer->PutTab(1);
        else
            li.compact = 0;
    }
    if (!li.compact) {
        Break();
        // The level's indentation less one, and one tab more.
        PutIndent(std::max(li.indent - 1, 0) + 1);
    }
    li.compact = li.savedCompact;
    li.savedCompact = 0;
}

void THtmlExtractor::ItemEnd()
{
    if (Peek().state != 0)
        Current().state = 0;
}

void THtmlExtractor::ListEnd()
{
    if (Peek().state != 0)
        Current().state = 0;
    if (!m_listMode)
        Break();
    m_bqClosed = 0;
    if (m_level > 0)
        --m_level;
    if (m_level == 0) {
        Break();
        m_listMode = 0;
    }
}

void THtmlExtractor::DefinitionListEnd()
{
    if (Peek().state != 0)
        Current().state = 0;
    if (!m_listMode)
        Break();
    if (m_bqClosed)
        m_bqClosed = 0;
    else if (m_level > 0)
        --m_level;
    if (m_level == 0) {
        Break();
        m_listMode = 0;
    }
}

} // namespace vyrhtml

#include "ZtTextNode.h"

#include "ZtDocument.h"

#include <algorithm>
#include <cstdint>

namespace ZtCommonNS {

ZtTextNode::ZtTextNode(ZtDocument* ownerDocument, const UnicodeString& text)
    : ZtNode(ownerDocument), m_text(text), m_bidiLevel(-1)
{}

ZtTextNode::~ZtTextNode() {}

unsigned ZtTextNode::getTypeID() const
{
    return TYPE_ID;
}

bool ZtTextNode::isA(unsigned id) const
{
    return id == TYPE_ID || ZtNode::isA(id);
}

UnicodeString ZtTextNode::getTypeName() const
{
    return UnicodeString(u"ZtTextNode");
}

ZtName ZtTextNode::getLocalName() const
{
    return ZtName(ZtNAME_HASH_text);
}

ZtValue ZtTextNode::getNodeValue() const
{
    return ZtValue(getText());
}

void ZtTextNode::setNodeValue(const ZtValue& value)
{
    m_text = value.toString();
    m_runs.clear();
}

ZtNode::ZtNodeType ZtTextNode::getNodeType() const
{
    return TEXT_NODE;
}

ZtPtr<ZtNode> ZtTextNode::cloneNode(bool) const
{
    ZtPtr<ZtNode> clone;
    if (m_ownerDocument)
        clone = m_ownerDocument->createTextNode(getText());
    else
        clone = new ZtTextNode(nullptr, getText());
    cloneMembers(clone.get());
    return clone;
}

void ZtTextNode::cloneMembers(ZtNode* target) const
{
    ZtNode::cloneMembers(target);
    // A factory of a subclassed document may answer another class.
    if (target && target->isA(TYPE_ID))
        static_cast<ZtTextNode*>(target)->m_bidiLevel = m_bidiLevel;
}

bool ZtTextNode::isText() const
{
    return true;
}

UnicodeString ZtTextNode::getText() const
{
    if (m_runs.empty())
        return m_text;
    UnicodeString text(ZtTextRun::lengthOf(m_runs), 0, 0);
    ZtTextRun::appendAll(m_runs, text);
    return text;
}

void ZtTextNode::setText(const UnicodeString& text)
{
    m_text = text;
    m_runs.clear();
}

void ZtTextNode::setTextRuns(std::vector<ZtTextRun> runs)
{
    m_text.remove();
    m_runs = std::move(runs);
    for (ZtTextRun& run : m_runs) {
        if (run.period <= 0 || run.period > run.head.length() || run.count < 0) {
            run.period = 0;
            run.count = 0;
        }
    }
}

int32_t ZtTextRun::lengthOf(const std::vector<ZtTextRun>& runs)
{
    int64_t length = 0;
    for (const ZtTextRun& run : runs)
        length += int64_t(run.head.length()) + (run.period > 0 ? run.count : 0);
    return length < INT32_MAX ? static_cast<int32_t>(length) : INT32_MAX;
}

void ZtTextRun::appendAll(const std::vector<ZtTextRun>& runs, UnicodeString& out)
{
    for (const ZtTextRun& run : runs) {
        int32_t room = INT32_MAX - out.length();
        out.append(run.head, 0, std::min(room, run.head.length()));
        if (run.period <= 0 || run.period > run.head.length())
            continue;
        const int32_t from = run.head.length() - run.period;
        room = INT32_MAX - out.length();
        for (int32_t left = std::min(run.count, room); left > 0;) {
            const int32_t take = std::min(left, run.period);
            out.append(run.head, from, take);
            left -= take;
        }
    }
}

bool ZtTextNode::isBidiDone() const
{
    return m_bidiLevel >= 0;
}

void ZtTextNode::bidiDone(int level)
{
    m_bidiLevel = level;
}

int ZtTextNode::getLength() const
{
    return m_runs.empty() ? m_text.length() : ZtTextRun::lengthOf(m_runs);
}

UnicodeString ZtTextNode::getData() const
{
    return getText();
}

void ZtTextNode::setData(const UnicodeString& data)
{
    setText(data);
}

} // namespace ZtCommonNS

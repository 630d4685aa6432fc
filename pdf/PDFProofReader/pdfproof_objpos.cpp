#include "pdfproof_objpos.h"

namespace PDF_PROOF {

namespace {

// A stored int32 position as a 64-bit offset in the index.
uint64_t indexKey(int32_t pos)
{
    return static_cast<uint64_t>(static_cast<int64_t>(pos));
}

} // namespace

CObjectPosition::CObjectPosition(CSourFile* scanner)
    : table_(&scanner->fileInfo.objTable), index_(&scanner->fileInfo.positionIndex)
{
    // Built once per scanner: later changes to the table (positions found
    // wrong) do not reach it.
    if (!index_->empty())
        return;
    for (const auto& e : *table_)
        if (e.second.state == 1)
            index_->insert(indexKey(e.second.pos));
    for (int32_t p : scanner->fileInfo.knownPositions)
        index_->insert(indexKey(p));
}

int64_t CObjectPosition::getBeginPosition(const SObj& key) const
{
    auto it = table_->find(key);
    if (it == table_->end())
        return kNoPosition;
    return it->second.pos == -1 ? kInvalidPosition : static_cast<int64_t>(it->second.pos);
}

int64_t CObjectPosition::getEndPosition(const SObj& key) const
{
    auto it = table_->find(key);
    if (it == table_->end())
        return kNoPosition;
    auto at = index_->find(indexKey(it->second.pos));
    if (at == index_->end())
        return kNoPosition;
    ++at;
    if (at == index_->end())
        return kNoPosition;
    return static_cast<int64_t>(*at);
}

int CObjectPosition::getObjType(const SObj& key) const
{
    auto it = table_->find(key);
    return it == table_->end() ? 0 : it->second.state;
}

int CObjectPosition::getObjFlag(const SObj& key) const
{
    auto it = table_->find(key);
    return it == table_->end() ? 1 : it->second.selfFlags;
}

} // namespace PDF_PROOF

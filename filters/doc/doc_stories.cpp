// Where the stories of a document begin: their first character positions
// and the pieces those positions start. The walk writes each story by its
// exact range of character positions (doc_walk.cpp); the piece indexes here
// only report which piece a story begins with.
#include "doc_internal.h"

namespace vyrdoc {

void StoryStarts(const uint32_t ccp[8], const uint32_t* pieceCp, uint32_t pieceCount,
                 uint64_t storyCp[8], uint32_t storyPiece[8])
{
    // The macro story is never given a start, and its count is not added
    // into the starts of the stories behind it.
    const uint64_t text = ccp[0], ftn = ccp[1], hdd = ccp[2], atn = ccp[4], edn = ccp[5],
                   txbx = ccp[6];
    const uint64_t starts[8] = {0,
                                text,
                                text + ftn,
                                kNone,
                                text + ftn + hdd,
                                text + ftn + hdd + atn,
                                text + ftn + hdd + atn + edn,
                                text + ftn + hdd + atn + edn + txbx};
    for (int s = 0; s < 8; ++s) {
        storyCp[s] = (s == 3 || ccp[s] == 0) ? kNone : starts[s];
        storyPiece[s] = 0;
    }
    // A boundary names the piece of the first story, in story order, that
    // starts there; a story whose start is no boundary keeps piece 0.
    for (uint32_t i = 0; i < pieceCount && pieceCp; ++i)
        for (int s = 1; s < 8; ++s)
            if (storyCp[s] != kNone && pieceCp[i] == storyCp[s]) {
                storyPiece[s] = i;
                break;
            }
}

uint64_t StoryLength(const BIGBUS* b, int story)
{
    const uint32_t counts[8] = {b->ccpText, b->ccpFtn, b->ccpHdd,  b->ccpMcr,
                                b->ccpAtn,  b->ccpEdn, b->ccpTxbx, b->ccpHdrTxbx};
    return story >= 0 && story < 8 ? counts[story] : 0;
}

int SetTextPos(BIGBUS* b)
{
    const uint32_t ccp[8] = {b->ccpText, b->ccpFtn, b->ccpHdd,  b->ccpMcr,
                             b->ccpAtn,  b->ccpEdn, b->ccpTxbx, b->ccpHdrTxbx};
    StoryStarts(ccp, b->PieceCp.empty() ? nullptr : b->PieceCp.data(), b->PieceCount, b->StoryCp,
                b->StoryPiece);
    return QF_OK;
}

namespace {

uint32_t storyStart(const BIGBUS* b, int story)
{
    // A start beyond 32 bits cannot be told: it reads as no start.
    return b->StoryCp[story] > kNone ? kNone : static_cast<uint32_t>(b->StoryCp[story]);
}

} // namespace

uint32_t GetMainTextCP(BIGBUS* b)
{
    return storyStart(b, 0);
}

uint32_t GetFootNoteCP(BIGBUS* b)
{
    return storyStart(b, 1);
}

uint32_t GetHeaderCP(BIGBUS* b)
{
    return storyStart(b, 2);
}

uint32_t GetMacroCP(BIGBUS* b)
{
    return storyStart(b, 3);
}

uint32_t GetAnnotationCP(BIGBUS* b)
{
    return storyStart(b, 4);
}

uint32_t GetEndNoteCP(BIGBUS* b)
{
    return storyStart(b, 5);
}

uint32_t GetTextBoxCP(BIGBUS* b)
{
    return storyStart(b, 6);
}

uint32_t GetHeaderTextBoxCP(BIGBUS* b)
{
    return storyStart(b, 7);
}

uint32_t Max_Min(uint32_t a, uint32_t b)
{
    return a > b ? a - b : b - a;
}

} // namespace vyrdoc

// Cross-reference repair: the structure checker scans the whole input for
// object headers and trailers, and its positions replace the engine's
// entries. The repair leaves a mark in the maps (the lowest entry of
// generation 0 carries object number -1), and the object mover repairs
// only while the mark is absent: at most one repair with effect per
// document.
#include "pf_internal.h"

#include "PDFProofReader.h"

namespace DER_OVOZOZUZU {

namespace {

int readTrailer(WorkInfoTD* work, int trailerPos)
{
    std::istream* s = work->stream;
    if (trailerPos <= 0)
        return work->rootRef.objNum >= 1 ? PF_OK : PF_ERR_READ;
    pfseek(s, trailerPos, 0);
    BinaryBuffer t, body;
    int depth = 0;
    for (int64_t budget = kLoopBudget; budget > 0; --budget) {
        if (int rc = GetKey(s, t))
            return rc;
        if (tokenIs(t, "<<")) {
            ++depth;
            continue;
        }
        if (tokenIs(t, ">>")) {
            if (--depth <= 0)
                break;
            continue;
        }
        if (opensString(t)) {
            if (int rc = readStringBody(s, t, body))
                return rc;
            continue;
        }
        if (depth > 1)
            continue;
        if (IsKey(t, "Root") && work->rootRef.objNum < 1) {
            *s >> work->rootRef;
            if (work->rootRef.objNum < 1)
                return PF_ERR_READ;
        } else if (IsKey(t, "Info") && work->infoRef.objNum < 1) {
            *s >> work->infoRef;
            if (work->infoRef.objNum < 1) {
                const std::streamoff at = pftell(s);
                if (int rc = GetKey(s, t))
                    return rc;
                if (tokenIs(t, "<<")) {
                    if (int rc = readDirectInfo(work))
                        return rc;
                } else {
                    pfseek(s, at, 0);
                }
            }
        } else if (IsKey(t, "ID")) {
            if (int rc = GetObj(work, GetIDInfo))
                return rc;
        } else if (IsKey(t, "Encrypt") && work->encrypt.keyLength < 1) {
            const std::streamoff at = pftell(s);
            objrTDEx r;
            *s >> r;
            const XRefTD* e = r.objNum > 0 ? lookupXref(work, r.objNum, r.genNum) : nullptr;
            if (r.objNum <= 0 || (e && e->offset > 0)) {
                pfseek(s, at, 0);
                if (int rc = pfReadEncrypt(work))
                    return rc;
            }
        }
    }
    return PF_OK;
}

} // namespace

int RebuildErrorPDFXRef(WorkInfoTD* work, std::istream& file)
{
    // A file the checker found sound stays sound: its verdict is kept.
    if (work->proofSound || work->inRepair)
        return PF_ERR_READ;
    struct Guard {
        int32_t& flag;
        ~Guard() { flag = 0; }
    } guard{work->inRepair};
    work->inRepair = 1;

    // The checker's positions count from the start of the file. Entries a
    // first reading left counting from the header are brought to the same
    // base before the two are merged.
    addHeaderOffset(work);

    std::map<PDF_PROOF::ObjTD, int> positions;
    int trailerPos = 0;
    {
        file.clear();
        PDF_PROOF::CPDFProofReader checker(file);
        PDF_PROOF::XrefChgMode mode = PDF_PROOF::XrefSound;
        if (checker.checkAndTidyXref(mode) != PDF_PROOF::ProofOk)
            return PF_ERR_READ;
        if (mode == PDF_PROOF::XrefSound) {
            work->proofSound = 1;
            return PF_ERR_READ;
        }
        positions.swap(checker.getXref());
        trailerPos = checker.getTrailerPos();
    }
    file.clear();
    for (const auto& kv : positions) {
        const int32_t num = kv.first.objNum;
        const int32_t gen = kv.first.genNum;
        const int32_t pos = kv.second;
        if (!growTables(work, gen))
            continue;
        auto& m = work->xrefTables[static_cast<size_t>(gen)].entries;
        auto it = m.find(num);
        if (it == m.end()) {
            XRefTD e;
            e.offset = pos;
            e.generation = gen;
            e.objNumber = num;
            e.inUse = pos >= 1 ? 1 : 0;
            m.emplace(num, e);
        } else {
            it->second.objNumber = num;
            it->second.generation = gen;
            it->second.offset = pos;
            it->second.inUse = pos >= 1 ? 1 : 0;
        }
        if (pos >= 1)
            work->offsetMap.emplace(pos, objrTDEx{num, gen});
    }
    if (work->xrefTables.empty())
        work->xrefTables.resize(1);
    if (!work->xrefTables[0].entries.empty())
        work->xrefTables[0].entries.begin()->second.objNumber = -1;

    if (work->rootRef.objNum < 1 || work->infoRef.objNum < 1) {
        std::istream* const current = work->stream;
        work->stream = &file;
        const int rc = readTrailer(work, trailerPos);
        work->stream = current;
        if (rc)
            return rc;
    }
    TideSourceXref(work);
    return PF_OK;
}

} // namespace DER_OVOZOZUZU

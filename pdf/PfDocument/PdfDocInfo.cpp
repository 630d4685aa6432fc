// The document interface's information entries: the document information
// with the current page's size, and the embedded-file list and extraction.
#include "PdfInterface.h"
#include "pfdoc_walk.h"
#include "vyr_comm.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace DER_OVOZOZUZU {

namespace {

struct InfoField {
    const char* key;
    size_t offset;
    bool text; // UTF-16 text (else single-byte, as the dates are)
};

const InfoField kInfoFields[] = {
    {"/CreationDate", offsetof(InfoDicTD, creationDate), false},
    {"/Producer", offsetof(InfoDicTD, producer), true},
    {"/Author", offsetof(InfoDicTD, author), true},
    {"/Title", offsetof(InfoDicTD, title), true},
    {"/Creator", offsetof(InfoDicTD, creator), true},
    {"/ModDate", offsetof(InfoDicTD, modDate), false},
    {"/Subject", offsetof(InfoDicTD, subject), true},
    {"/Keywords", offsetof(InfoDicTD, keywords), true},
};

// Reads the "/Info" dictionary's eight strings into the work record's
// information record; fields that cannot be read stay empty.
int ReadInfoDictionary(WorkInfoTD* work)
{
    if (work->infoRef.objNum < 1 || !work->stream)
        return PF_OK;
    return walkObjectKeys(work, work->infoRef, [&](const BinaryBuffer& t) {
        for (const InfoField& f : kInfoFields) {
            if (!IsKey(t, f.key))
                continue;
            char* dest = reinterpret_cast<char*>(&work->pageInfo.info) + f.offset;
            char value[520] = {};
            int length = 0;
            // Dates are plain ASCII: read them unconverted, within 256 bytes.
            if (GetContentInfo(work, &work->infoRef, f.text ? "UTF-16" : "Shift_JIS", value, length,
                               f.text ? 1 : 0) == 0 &&
                length > 0) {
                const size_t room = f.text ? 512 : 256;
                const size_t n = std::min<size_t>(size_t(length), room);
                // The record's texts are big-endian UTF-16 whatever byte
                // order the caller asked of the page text.
                if (f.text && !work->textInfo.bBigEndian)
                    for (size_t k = 0; k + 1 < n; k += 2)
                        std::swap(value[k], value[k + 1]);
                std::memset(dest, 0, room);
                std::memcpy(dest, value, n);
            }
            break;
        }
        return true;
    });
}

} // namespace

PDF_API int Pdf_GetInfoDic(PDFHANDLE h, InfoDicTD* out)
{
    if (!h || !out)
        return PDF_ERR_HANDLE;
    return docInfoGuard([&] {
        // Read once per document: the record keeps what the first call found.
        if (!h->pageInfo.info.author[0] && !h->pageInfo.info.author[1] &&
            !h->pageInfo.info.title[0] && !h->pageInfo.info.title[1] &&
            !h->pageInfo.info.creationDate[0] && !h->pageInfo.info.producer[0] &&
            !h->pageInfo.info.producer[1])
            ReadInfoDictionary(h);
        if (h->passWord.encryptState != 0)
            h->pageInfo.info.permission = h->encrypt.permissions;
        *out = h->pageInfo.info;
        std::memset(out->pageSize, 0, sizeof out->pageSize);
        const PaperTD& p = h->pageInfo.paper;
        const float* box = nullptr;
        if (p.CropBox[2] > 0 && p.CropBox[3] > 0)
            box = p.CropBox;
        else if (p.MediaBox[2] > 0 && p.MediaBox[3] > 0)
            box = p.MediaBox;
        if (!box)
            return PDF_OK;
        double w = (double(box[2]) - double(box[0])) / 72.0 * 25.4;
        double hgt = (double(box[3]) - double(box[1])) / 72.0 * 25.4;
        const int rot = ((p.rotation % 360) + 360) % 360;
        if (rot == 90 || rot == 270)
            std::swap(w, hgt);
        std::snprintf(out->pageSize, sizeof out->pageSize, "%.2f mm X %.2f mm", w, hgt);
        return PDF_OK;
    });
}

PDF_API int Pdf_GetEmbedFilesList(PDFHANDLE h, EmbedFileListTD* list)
{
    if (!h || !list)
        return PDF_ERR_HANDLE;
    *list = h->embedFiles;
    return PDF_OK;
}

PDF_API int Pdf_GetEmbedFilePath(PDFHANDLE h, const EmbedFileTD* entry, char* path, int size)
{
    if (!h || !entry || !path || size < 1)
        return PDF_ERR_HANDLE;
    path[0] = 0;
    // No name-tree reader fills the list in this build: every entry reads
    // as one without data.
    if (!entry->name || entry->nameLength <= 0)
        return -1;
    return 7001;
}

} // namespace DER_OVOZOZUZU

// The document information dictionary, and the interface's information
// entries: the document information with the current page's size, and the
// embedded-file list and extraction.
#include "PdfDocStructs.h"
#include "PdfInterface.h"
#include "pfdoc_struct_walk.h"
#include "pfdoc_walk.h"
#include "vyr_comm.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace DER_OVOZOZUZU {

namespace {

struct InfoField {
    const char* key;
    size_t offset;
    bool text; // UTF-16 text (else a date, single-byte text)
};

// Compared in this order; the first match wins.
const InfoField kInfoFields[] = {
    {"CreationDate", offsetof(InfoDicTD, creationDate), false},
    {"Producer", offsetof(InfoDicTD, producer), true},
    {"Author", offsetof(InfoDicTD, author), true},
    {"Title", offsetof(InfoDicTD, title), true},
    {"Creator", offsetof(InfoDicTD, creator), true},
    {"ModDate", offsetof(InfoDicTD, modDate), false},
    {"Subject", offsetof(InfoDicTD, subject), true},
    {"Keywords", offsetof(InfoDicTD, keywords), true},
};

// How many of the n Shift_JIS bytes fit into max without splitting a
// double-byte character.
size_t sjisCut(const unsigned char* p, size_t n, size_t max)
{
    size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        const size_t w = ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) ? 2 : 1;
        if (i + w > max || i + w > n)
            break;
        i += w;
    }
    return i;
}

// How many of the n big-endian UTF-16 bytes fit into max without splitting
// a unit or a surrogate pair.
size_t utf16Cut(const unsigned char* p, size_t n, size_t max)
{
    n = std::min(n, max) & ~size_t(1);
    if (n >= 2 && p[n - 2] >= 0xD8 && p[n - 2] <= 0xDB)
        n -= 2;
    return n;
}

// One entry's value into its field, cut on a character boundary: at most
// 512 bytes of UTF-16 or 256 bytes of a date, zero-filled behind.
int readInfoField(WorkInfoTD* work, const InfoField& f)
{
    BinaryBuffer value;
    const int rc = readConvertedText(work, &work->infoRef, f.text ? "UTF-16" : "Shift_JIS", value);
    char* dest = reinterpret_cast<char*>(&work->pageInfo.info) + f.offset;
    const size_t room = f.text ? 512 : 256;
    std::string bytes(value.c_str(), value.length());
    if (bytes.empty())
        return rc;
    // The record's texts are big-endian UTF-16 whatever byte order the
    // caller asked of the page text.
    if (f.text && !work->textInfo.bBigEndian)
        for (size_t k = 0; k + 1 < bytes.size(); k += 2)
            std::swap(bytes[k], bytes[k + 1]);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = f.text ? utf16Cut(p, bytes.size(), room) : sjisCut(p, bytes.size(), room);
    std::memset(dest, 0, room);
    std::memcpy(dest, bytes.data(), n);
    return rc;
}

} // namespace

int GetInfoDic(WorkInfoTD* work)
{
    walkStart(work);
    if (work->infoRef.objNum < 1 || !work->stream)
        return PF_OK;
    const std::streamoff back = pftell(work->stream);
    if (int rc = MovetoObj(work, work->infoRef))
        return rc;
    if (!lookupXref(work, work->infoRef.objNum, work->infoRef.genNum)) {
        RestoreFileStatus(work, std::streampos(back));
        return PF_ERR_READ;
    }
    int rc = PF_OK;
    try {
        DocDictWalk walk(work, false, true);
        BinaryBuffer t;
        while (walk.next(t, rc)) {
            // A name value that spells a key counts as that key, as the
            // dictionary is read token by token.
            for (const InfoField& f : kInfoFields)
                if (tokenIs(t, f.key)) {
                    readInfoField(work, f);
                    break;
                }
        }
    } catch (...) {
        RestoreFileStatus(work, std::streampos(back));
        throw;
    }
    RestoreFileStatus(work, std::streampos(back));
    return rc;
}

PDF_API int Pdf_GetInfoDic(PDFHANDLE h, InfoDicTD* out)
{
    if (!h || !out)
        return PDF_ERR_HANDLE;
    return docInfoGuard([&] {
        GetInfoDic(h);
        // The permission word of every encrypted document, wherever its
        // information dictionary is stored.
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
    return docInfoGuard([&] {
        EmbedFileContentTD content;
        int rc = GetEmbedFileStream(h, entry, content);
        if (rc == PF_OK && content.data.length <= 0)
            rc = 7001;
        BinaryBuffer name;
        if (rc == PF_OK && stGetTempDirectory(name) != PF_OK)
            rc = 1005;
        if (rc == PF_OK) {
            // The file was created exclusively (0600) in the process's
            // private folder; it is only filled here.
            FILE* f = std::fopen(name.c_str(), "wb");
            bool ok = f && std::fwrite(content.data.data, 1, size_t(content.data.length), f) ==
                               size_t(content.data.length);
            if (f && std::fclose(f) != 0)
                ok = false;
            if (!ok || name.length() + 1 > size_t(size)) {
                std::remove(name.c_str());
                rc = 1005;
            } else {
                std::memcpy(path, name.c_str(), name.length() + 1);
            }
        }
        MemClear(&content.data);
        return rc;
    });
}

} // namespace DER_OVOZOZUZU

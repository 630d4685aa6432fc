// libFuzzer entry over the PDF engine's codec dispatch, the
// cross-reference checker and the object layer. A first byte of 0xF9 to
// 0xFF chooses one of the seven decoders (with decode parameters from the
// next five bytes) over the rest of the input, then the encoder of the same
// filter; any other input (a PDF starts with "%") goes to the checker
// whole, and is then opened as the document code opens it: header,
// cross-reference data (repaired when broken), the page tree from /Root,
// and every page's dictionary and first content stream; finally it goes
// through the document interface as the PDF filter drives it (open, begin,
// and the page loop over the first 64 pages). Raster sizes are kept small
// so that every input runs fast.
//
//   scripts/fuzz.sh pdf SECONDS   (clang build, corpus in corpus/ beside this
//   file; every test run replays that corpus through pdf_fuzz_replay)
#include "GraphicService.h"
#include "PDFProofReader.h"
#include "PdfAnnots.h"
#include "PdfInterface.h"
#include "PdfText.h"
#include "pdfobj_harness.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace ZtGraphicService_NS;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t select = data[0];
    if (select >= 0xF9 && size >= 6) {
        FilterPropTD stage;
        std::memset(&stage, 0, sizeof(stage));
        stage.type = static_cast<FILTER_TYPE>(select - 0xF8);
        static const int predictors[] = {1, 2, 10, 11, 12, 13, 14, 15};
        stage.Predictor = predictors[data[1] & 7];
        stage.Colors = 1 + ((data[1] >> 3) & 3);
        static const int bits[] = {1, 2, 4, 8, 16, 8, 8, 8};
        stage.BitsPerComponent = bits[data[1] >> 5];
        stage.Columns = 1 + data[2] * 8;
        stage.Rows = data[3];
        stage.K = (data[4] & 3) == 0 ? 0 : (data[4] & 3) == 1 ? -1 : 1;
        stage.EncodedByteAlign = (data[4] >> 2) & 1;
        stage.ccittOptions = data[4] & 0x10 ? 4 : 0;
        stage.EarlyChange = (data[4] >> 5) & 1;
        stage.gifMode = (data[4] >> 6) & (data[5] & 1);
        stage.gifParam = data[5] >> 4;
        FtMemBlockTD in{0, 0, 0, nullptr};
        FtMemBlockTD out{0, 0, 0, nullptr};
        Ft_MemWriteData(&in, data + 6, static_cast<int32_t>(size - 6));
        Ft_InflateStream(&in, &out, &stage);
        // The encoders over what came out (or the input).
        FtMemBlockTD coded{0, 0, 0, nullptr};
        Ft_DeflateStream(out.length > 0 ? &out : &in, &coded, &stage, data[5] & 2);
        Ft_MemClear(&in);
        Ft_MemClear(&out);
        Ft_MemClear(&coded);
        return 0;
    }
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    PDF_PROOF::CPDFProofReader reader(in);
    PDF_PROOF::XrefChgMode mode;
    if (reader.checkAndTidyXref(mode) == PDF_PROOF::ProofOk)
        (void)reader.getXref().size();

    {
        std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
        PDF_TEXTINFO ti;
        std::memset(&ti, 0, sizeof ti);
        ti.version = 1;
        // Text extraction into the output sets and byte orders callers ask
        // for, with item order and fake-bold removal on every other input.
        const uint8_t pick = size > 0 ? data[size - 1] : 0;
        std::strcpy(ti.GroupName, (pick & 2) ? "UTF-16" : (pick & 4) ? "ISO-8859-1" : "UTF-8");
        std::strcpy(ti.DefLangName, (pick & 8) ? "Japanese" : "English");
        ti.bBigEndian = pick & 16 ? 0 : 1;
        ti.Option1 = pick & 32 ? 0x40 : 0;
        const uint32_t pageOptions = 0x330 | ((pick & 1) ? 0x0A : 0);
        PDFHANDLE h = nullptr;
        int flag = 0;
        int rc = Pdf_FileOpen(&input, &h, &ti, &flag);
        if (rc == 0 || (rc >= 3100 && rc <= 3160))
            rc = Pdf_FileBegin(h, nullptr);
        int count = 0;
        if (rc == 0)
            Pdf_GetPageCount(h, &count);
        for (int p = 1; rc == 0 && p <= count && p <= 64; ++p) {
            int page = p;
            const int begun = Pdf_PageBegin(h, &page, pageOptions);
            if (begun == 0 || begun == PDF_PAGE_CUT || begun == PDF_DOC_CUT ||
                begun == PDF_PAGE_TOKEN_CUT || begun == PDF_DOC_TEXT_CUT) {
                PageTD item;
                int index = 0;
                size_t bytes = 0;
                for (int k = 0; k < 65536; ++k) {
                    if (Pdf_GetContent(h, &item, &index) != 0 || item.kind >= 254)
                        break;
                    const CMemBlockTD& codes = item.content.text.codes;
                    if (item.kind == 1 && codes.data && codes.length > 0)
                        bytes += size_t(codes.data[codes.length - 1]) + size_t(codes.length);
                    if (item.kind == 4) {
                        const auto* attr = DER_OVOZOZUZU::GetAnnotAttribute(item.content.annot);
                        if (attr && attr->contents.data && attr->contents.length > 0)
                            bytes += size_t(attr->contents.data[attr->contents.length - 1]);
                    }
                }
                (void)bytes;
                if (p == 1) {
                    // The input's first bytes as an appearance stream and as
                    // a default-appearance string, beside the page's state.
                    const size_t n = size < 1024 ? size : 1024;
                    CMemBlockTD content = {0, 0, 0, nullptr}, out = {0, 0, 0, nullptr};
                    if (DER_OVOZOZUZU::MemWriteData(&content, data, int64_t(n)) == 0) {
                        DER_OVOZOZUZU::APInfoTD ap;
                        DER_OVOZOZUZU::RectTD box;
                        DER_OVOZOZUZU::ProcAnnotsAPStream(h, ap, content, box, &out);
                        DER_OVOZOZUZU::AnnotsDefaultAPTD da;
                        DER_OVOZOZUZU::ReadAnnotDefaultAppear(h, content, &da);
                        DER_OVOZOZUZU::GetBlockOctalCode(&content);
                        DER_OVOZOZUZU::FilterBlockSpecialChar(&content);
                    }
                    DER_OVOZOZUZU::MemClear(&content);
                    DER_OVOZOZUZU::MemClear(&out);
                }
            }
            Pdf_PageEnd(h);
        }
        if (h && rc == 0) {
            // The document information, the outline entries and every
            // embedded file.
            InfoDicTD info;
            Pdf_GetInfoDic(h, &info);
            int outlines = 0;
            Pdf_GetOutlineCount(h, &outlines);
            for (int i = 0; i < outlines && i < 256; ++i) {
                OutLineContentTD entry;
                Pdf_GetOutline(h, &entry, i);
            }
            EmbedFileListTD files;
            Pdf_GetEmbedFilesList(h, &files);
            for (int i = 0; i < files.iCurSize && i < 16; ++i) {
                std::ostringstream sink;
                Pdf_GetEmbedFileStream(h, &files.entries[i], &sink);
            }
        }
        if (h && rc == 0) {
            // The string and block converters over the input's first bytes.
            const size_t n = size < 512 ? size : 512;
            DER_OVOZOZUZU::BinaryBuffer text(reinterpret_cast<const char*>(data), n);
            int length = int(n);
            DER_OVOZOZUZU::ConvertOtherCode(text, h, length, "");
            CMemBlockTD block = {0, 0, 0, nullptr};
            if (DER_OVOZOZUZU::MemWriteData(&block, data, int64_t(n)) == 0)
                DER_OVOZOZUZU::ConvertBlockOtherCode(h, &block);
            DER_OVOZOZUZU::MemClear(&block);
        }
        if (h) {
            Pdf_FileEnd(h);
            Pdf_FileClose(h);
        }
    }

    pdftest::PdfDoc doc(std::string(reinterpret_cast<const char*>(data), size));
    if (doc.status() != 0)
        return 0;
    std::vector<DER_OVOZOZUZU::objrTDEx> pages;
    doc.pages(pages);
    std::string text;
    for (size_t i = 0; i < pages.size() && i < 64; ++i) {
        doc.objectText(pages[i], text);
        if (doc.dictValue(pages[i], "/Contents", text) == 0) {
            DER_OVOZOZUZU::objrTDEx c;
            if (std::sscanf(text.c_str(), "%d %d R", &c.objNum, &c.genNum) == 2)
                doc.streamData(c, text);
        }
    }
    return 0;
}

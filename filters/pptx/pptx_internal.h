// The reader of the pptx filter: the presentation part names the slides,
// notes, comments and masters; one slide reader per part collects its
// text by kind, and the presentation writes the collections in a fixed
// order afterwards.
#ifndef PPTX_INTERNAL_H
#define PPTX_INTERNAL_H

#include "OoxDrawingML.h"
#include "OoxPartsRead.h"
#include "OoxTextCollector.h"
#include "OoxUtilDoc.h"
#include "ZtPtr.h"

#include <vector>

namespace Vyr_Txpptx {

using icu::UnicodeString;
using OoxCommon::OoxElement;
typedef OoxOdfUtil::TextCollector vyr_txpptxText;

class vyr_txpptxSlide : public VYR_DrawingML::OoxDrawingML
{
public:
    vyr_txpptxSlide(OoxCommon::OoxDocument* parent, const UnicodeString& partName, unsigned option,
                    unsigned option1, int keepTitleBody);
    const OoxCommon::OOX_HANDLERMAP* getHandlerMap() const override { return &handlerMap; }
    using OoxCommon::OoxDocument::createElementNS;
    // Counted into elementsBuilt.
    ZtCommonNS::ZtPtr<ZtCommonNS::ZtElement> createElementNS(ZtCommonNS::ZtName namespaceUri,
                                                             ZtCommonNS::ZtName prefix,
                                                             ZtCommonNS::ZtName localName) override;

    void parse();
    UnicodeString getSlideNoteFilename() const;
    UnicodeString getCommentFilename() const;

    void slideSPhandler(OoxElement* e, bool end);
    void slidePHhandler(OoxElement* e, bool end);
    void slideTextHandler(OoxElement* e, bool end);
    void slidePresentationOLEHandler(OoxElement* e, bool end);

    static const OoxCommon::OOX_HANDLERENTRY handlerEntries[];
    static const OoxCommon::OOX_HANDLERMAP handlerMap;

    vyr_txpptxText bodyText;
    vyr_txpptxText headerText;
    vyr_txpptxText footerText;
    UnicodeString partName;
    UnicodeString phType;
    unsigned option;
    unsigned option1;
    int32_t keepTitleBody;
    std::vector<UnicodeString> oleParts;
    // The elements the tree builder made for the part.
    uint64_t elementsBuilt = 0;
};

typedef ZtCommonNS::ZtPtr<vyr_txpptxSlide> SlidePtr;

// What a slide reader collected, kept for the output in place of the
// reader, which goes as soon as its part is read: the presentation writes
// only after every part is read, and a reader holds far more than its
// text.
struct SlideTexts {
    explicit SlideTexts(vyr_txpptxSlide& reader);

    vyr_txpptxText bodyText;
    vyr_txpptxText headerText;
    vyr_txpptxText footerText;
    std::vector<UnicodeString> oleParts;
};

class PptxDocument : public OoxUtil::OoxUtilDoc
{
public:
    PptxDocument();
    void Init();

    const OoxCommon::OOX_HANDLERMAP* getHandlerMap() const override { return &handlerMap; }
    void setOption(TEXTINFO_V5& ti, int page) override;
    void parse() override { parseDocument(); }
    void outputText() override { outputTextSub(); }
    int getPageCount() const override { return slideCount; }

    void sldIdLstHandler(OoxElement* e, bool end);
    void handoutMasterIdLstHandler(OoxElement* e, bool end);
    void noteMasterIdLstHandler(OoxElement* e, bool end);
    void slideMasterIdLstHandler(OoxElement* e, bool end);
    void choiceHandler(OoxElement* e, bool end);
    void fallbackHandler(OoxElement* e, bool end);

    static const OoxCommon::OOX_HANDLERENTRY handlerEntries[];
    static const OoxCommon::OOX_HANDLERMAP handlerMap;

    std::vector<SlideTexts> slides;
    std::vector<SlideTexts> notesSlides;
    std::vector<SlideTexts> handoutMasters;
    std::vector<SlideTexts> notesMasters;
    std::vector<SlideTexts> slideComments;
    std::vector<SlideTexts> slideMasters;
    int32_t pageWanted;
    int32_t slidePos;
    int32_t slideCount;
    // Every part is read once, at its first reference.
    OoxOdfUtil::PartsRead partsRead;
    // The elements built for the slide, notes, comments and master parts
    // read: what their trees cost.
    uint64_t slideElementsBuilt = 0;

private:
    void MasterIdLst(OoxElement* e, bool end, std::vector<SlideTexts>& list);
    // Reads the part named target with a reader of parent's package; false
    // when the part was read before (the reference adds nothing).
    bool readPart(OoxCommon::OoxDocument* parent, const UnicodeString& target, int keepTitleBody,
                  SlidePtr& reader);
    void outputTextSub();
    void writeCollector(vyr_txpptxText& c, const char16_t* before, const char16_t* after);
    void outputSpecifyStr(const UnicodeString& s);
};

int GetTextContent(const unsigned char* inPath, ZtCommonNS::ZtMemStream* inStream,
                   const unsigned char* outPath, void* pOutStream, FILE* fpText, TEXTINFO_V5& ti,
                   int* page, FEN* fen, OleErrCallback cb, const unsigned char* password);

} // namespace Vyr_Txpptx

#endif

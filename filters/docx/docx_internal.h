// The reader of the docx filter: one WordprocessingML document per package
// part, all running the same handler table.
#ifndef DOCX_INTERNAL_H
#define DOCX_INTERNAL_H

#include "OoxPartsRead.h"
#include "OoxUtilDoc.h"
#include "ZtString.h"

#include <set>
#include <vector>

namespace Vyr_Txdocx {

using icu::UnicodeString;
using OoxCommon::OoxElement;

class WordprocessingML : public OoxUtil::OoxUtilDoc
{
public:
    WordprocessingML();
    // A reader of one more part of parent's package, writing where the
    // parent writes.
    explicit WordprocessingML(WordprocessingML* parent);
    ~WordprocessingML() override;

    using OoxUtil::OoxUtilDoc::init;
    using OoxUtil::OoxUtilDoc::setOption;
    void init();
    void copyFromParent(WordprocessingML* parent);

    const OoxCommon::OOX_HANDLERMAP* getHandlerMap() const override { return &handlerMap; }
    void setOption(TEXTINFO_V5& ti, int page) override;
    void parse() override;
    void outputText() override;
    int getPageCount() const override { return 0; }

    // The one text sink of every handler.
    void outputText(const UnicodeString& text);
    // The element's text, as getInnerText() answers it, through outputText.
    void outputInnerText(const OoxElement* e);

    // ---- fields ----
    int vbfieldget(const UnicodeString& instr, UnicodeString& result);
    static int control_28_29(const UnicodeString& instr, int32_t start, UnicodeString& result,
                             int controlMode);

    // ---- handlers ----
    void textHandler(OoxElement* e, bool end);
    void tabHandler(OoxElement* e, bool end);
    void specTextHandler(OoxElement* e, bool end);
    void delTextHandler(OoxElement* e, bool end);
    void paraHandler(OoxElement* e, bool end);
    void instrTextHandler(OoxElement* e, bool end);
    void textpathHandler(OoxElement* e, bool end);
    void headerHandler(OoxElement* e, bool end);
    void footerHandler(OoxElement* e, bool end);
    void fldCharHandler(OoxElement* e, bool end);
    void oleObjHandler(OoxElement* e, bool end);
    void objHandler(OoxElement* e, bool end);
    void pictHandler(OoxElement* e, bool end);
    void diagramHandler(OoxElement* e, bool end);
    void footnoteReferenceHandler(OoxElement* e, bool end);
    void endnoteReferenceHandler(OoxElement* e, bool end);
    void commentReferenceHandler(OoxElement* e, bool end);
    void footnoteHandler(OoxElement* e, bool end);
    void endnoteHandler(OoxElement* e, bool end);
    void commentHandler(OoxElement* e, bool end);
    void choiceHandler(OoxElement* e, bool end);
    void fallbackHandler(OoxElement* e, bool end);

    static const OoxCommon::OOX_HANDLERENTRY handlerEntries[];
    static const OoxCommon::OOX_HANDLERMAP handlerMap;

    uint32_t inPicture;
    int objectCount;
    uint8_t inEqField;
    UnicodeString fieldInstr;
    std::set<UnicodeString> fieldKeywords;
    std::set<UnicodeString> footnoteRefs, endnoteRefs, commentRefs;
    std::vector<ZtCommonNS::ZtCStr> headerParts, footerParts, diagramParts;
    std::vector<ZtCommonNS::ZtCStr> objectFiles;
    std::vector<UnicodeString> pictureTexts;
    // The parts written so far: every part once, at its first reference.
    OoxOdfUtil::PartsRead partsRead;

private:
    void put_SubText();
    // outputText of a text holding a line feed under option 0x4000000.
    void outputMarkedText(const UnicodeString& text);
    void outputOLEText(OoxOdfUtil::withConvertStream& to);
    void outputTextStream(OoxOdfUtil::withConvertStream& to);
    // Reads the part with a sub-part reader; refs, when given, selects the
    // notes or comments of the part.
    void readSubPart(const UnicodeString& part, const std::set<UnicodeString>* footnotes,
                     const std::set<UnicodeString>* endnotes,
                     const std::set<UnicodeString>* comments);
    void skipUnreferenced(OoxElement* e, const std::set<UnicodeString>& refs);
    // The references that select the elements of a note or comment
    // handler; null for any other handler.
    const std::set<UnicodeString>* referencesOf(OoxCommon::OOX_HANDLER handler) const;

protected:
    bool keepsWithoutHandler(OoxCommon::OXName ns, OoxCommon::OXName local,
                             const ZtCommonNS::ZtNode* parent) const override;
    bool takesAsEvent(OoxCommon::OOX_HANDLER handler) const override;
    // A note or comment nothing refers to, which its handler passes over.
    bool
    passedOverAfterBreak(ZtCommonNS::ZtName namespaceUri, ZtCommonNS::ZtName localName,
                         const std::function<UnicodeString(ZtCommonNS::ZtName, ZtCommonNS::ZtName)>&
                             attribute) override;
};

int GetTextContent(const unsigned char* inPath, ZtCommonNS::ZtMemStream* inStream,
                   const unsigned char* outPath, void* pOutStream, FILE* fpText, TEXTINFO_V5& ti,
                   int* page, FEN* fen, OleErrCallback cb, const unsigned char* password);

} // namespace Vyr_Txdocx

#endif

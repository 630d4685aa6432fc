// The DrawingML text of drawings, shapes, charts and diagrams: paragraphs
// of runs with their line breaks, written into the filter's converting
// stream or collected as strings. The drawing, slide and page documents of
// the workbook, presentation and drawing filters derive from it.
#ifndef OOXDRAWINGML_H
#define OOXDRAWINGML_H

#include "OoxDocument.h"
#include "OoxPartsRead.h"

#include <ostream>
#include <vector>

namespace VYR_DrawingML {

using icu::UnicodeString;
using OoxCommon::OoxElement;

class OoxDrawingML : public OoxCommon::OoxDocument
{
public:
    explicit OoxDrawingML(OoxCommon::OoxDocument* parent = nullptr);
    ~OoxDrawingML() override;

    const OoxCommon::OOX_HANDLERMAP* getHandlerMap() const override { return &handlerMap; }

    void DrawingMLParaHandler(OoxElement* element, bool end);
    void diagramHandler(OoxElement* element, bool end);
    void choiceHandler(OoxElement* element, bool end);
    void fallbackHandler(OoxElement* element, bool end);

    void putDoubleQuote();
    void DrawingMLBR();

    virtual void DrawingMLRunTextTag(OoxElement* run);
    virtual void DrawingMLtextTag(OoxElement* text);
    virtual void DrawingMLBRTag(OoxElement* br);
    virtual void DrawingMLendParaRPrTag(OoxElement* endParaRPr);

    // Writes text to the stream, or appends it to the list without one.
    void writeString(const UnicodeString& text);

    static const OoxCommon::OOX_HANDLERENTRY handlerEntries[];
    static const OoxCommon::OOX_HANDLERMAP handlerMap;

    bool textWritten;
    bool paraBreak;
    bool quoteText;
    bool spaceSeparated;
    bool paraHasText;
    int32_t quoteState;
    bool emptyParagraph;
    bool separateEmptyParagraphs;
    bool readDiagrams;
    UnicodeString diagramTarget;
    std::vector<UnicodeString>* textList;
    std::ostream* out;
    // The parts the conversion has read, when the filter keeps them: a
    // diagram whose data part was read before adds nothing (and a data
    // part naming itself is not read again). Passed on to diagram readers.
    OoxOdfUtil::PartsRead* partsRead = nullptr;

protected:
    // The paragraph handler walks the children of its paragraph and of
    // their runs: with a sparse tree (a derived reader's choice) every
    // element directly inside a paragraph or a run is kept, so that what
    // the walk meets is what the whole tree has there.
    bool keepsWithoutHandler(OoxCommon::OXName ns, OoxCommon::OXName local,
                             const ZtCommonNS::ZtNode* parent) const override;

private:
    // Diagrams that name each other are followed this deep at most.
    int m_diagramDepth = 0;
};

} // namespace VYR_DrawingML

#endif

// Helpers the pull parser's tests share: a parser over bytes, an event
// trace, and an error recorder for the callback.
#ifndef ZT_TESTS_XML_PARSER_TEST_H
#define ZT_TESTS_XML_PARSER_TEST_H

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestText.h"
#include "ZtError.h"
#include "ZtXmlParserImpl.h"

namespace xmltest {

using namespace ZtCommonNS;

// A parser reading its own copy of bytes.
struct Doc {
    explicit Doc(const std::string& bytes) : in(bytes), parser(new ZtXmlParserImpl()) {}

    // Records every report the parser hands to the callback.
    void recordErrors() { parser->setCallbackError(&Doc::record, this); }
    void open(const std::string& encoding = std::string(),
              const std::string& baseUri = std::string())
    {
        parser->setInput(in, u(encoding.c_str()), u(baseUri.c_str()));
    }
    std::vector<unsigned short> codes() const
    {
        std::vector<unsigned short> out;
        for (const ZtError& e : errors)
            out.push_back(e.getErrorCode());
        return out;
    }
    bool hasCode(unsigned short code) const
    {
        for (const ZtError& e : errors) {
            if (e.getErrorCode() == code)
                return true;
        }
        return false;
    }

    static void record(const ZtError& error, void* data)
    {
        static_cast<Doc*>(data)->errors.push_back(error);
    }

    std::istringstream in;
    ZtPtr<ZtXmlParserImpl> parser;
    std::vector<ZtError> errors;
};

// One event in a compact form: S(name) for START_TAG (S(name/) when empty),
// E(name), T(text), W(white space), C(comment), CD(section),
// R(name=text) for ENTITY_REF, PI(target=data), D for DOCDECL, END.
inline std::string describe(ZtXmlParserImpl& p, ZtXmlParser::EventType t)
{
    switch (t) {
    case ZtXmlParser::START_TAG:
        return "S(" + utf8(p.getName().toString()) + (p.isEmptyElementTag() ? "/)" : ")");
    case ZtXmlParser::END_TAG:
        return "E(" + utf8(p.getName().toString()) + ")";
    case ZtXmlParser::TEXT:
        return "T(" + utf8(p.getText()) + ")";
    case ZtXmlParser::IGNORABLE_WHITESPACE:
        return "W(" + utf8(p.getText()) + ")";
    case ZtXmlParser::COMMENT:
        return "C(" + utf8(p.getText()) + ")";
    case ZtXmlParser::CDSECT:
        return "CD(" + utf8(p.getText()) + ")";
    case ZtXmlParser::ENTITY_REF:
        return "R(" + utf8(p.getName().toString()) + "=" + utf8(p.getText()) + ")";
    case ZtXmlParser::PROCESSING_INSTRUCTION:
        return "PI(" + utf8(p.getTarget().toString()) + "=" + utf8(p.getText()) + ")";
    case ZtXmlParser::DOCDECL:
        return "D";
    case ZtXmlParser::END_DOCUMENT:
        return "END";
    default:
        return "?";
    }
}

// Every event up to END_DOCUMENT (at most limit), with next() or nextToken().
inline std::string trace(ZtXmlParserImpl& p, bool tokens, int limit = 200)
{
    std::string out;
    for (int i = 0; i < limit; ++i) {
        ZtXmlParser::EventType t = tokens ? p.nextToken() : p.next();
        if (!out.empty())
            out += ' ';
        out += describe(p, t);
        if (t == ZtXmlParser::END_DOCUMENT)
            break;
    }
    return out;
}

// The events of next() over an opened document whose parser records every
// report, and the codes of those reports.
struct Recorded {
    std::string events;
    std::vector<unsigned short> codes;
};

inline Recorded traceRecorded(Doc& d, const std::string& baseUri = std::string())
{
    d.recordErrors();
    d.open(std::string(), baseUri);
    Recorded r;
    r.events = trace(*d.parser, false);
    r.codes = d.codes();
    return r;
}

// The code of the error that next() throws over the document (no callback);
// 0 when it parses.
inline int thrownCode(Doc& d, const std::string& baseUri = std::string())
{
    d.open(std::string(), baseUri);
    try {
        trace(*d.parser, false);
    } catch (const ZtError& e) {
        return e.getErrorCode();
    }
    return 0;
}

inline std::string traceOf(const std::string& bytes, bool tokens = false)
{
    Doc d(bytes);
    d.open();
    return trace(*d.parser, tokens);
}

} // namespace xmltest

#endif

#ifndef ZTSCRIPT_H
#define ZTSCRIPT_H

#include <cstdint>

#include "ZtCommon.h"
#include "ZtName.h"

namespace ZtCommonNS {

// The writing system of a character, a text or a language: an ICU
// UScriptCode, with fixed corrections on top of ICU's script property, or
// one of the special codes below. A plain value.
class ZtScript {
public:
    static constexpr int32_t NO_SCRIPT = -1; // also "nothing matched"
    static constexpr int32_t AUTO = -2;
    static constexpr int32_t NONE = -3;

    ZtScript() : m_code(NO_SCRIPT) {}
    // An ISO 15924 code or script name, "auto", "none" (or the empty text,
    // which is "auto"), or a language tag.
    explicit ZtScript(const UnicodeString& text);
    // A builtin script or language name; any other name as its text.
    explicit ZtScript(ZtName name);

    // The script of an ICU script code or a special code.
    static ZtScript fromCode(int32_t code)
    {
        ZtScript script;
        script.m_code = code;
        return script;
    }

    int32_t getCode() const { return m_code; }
    // The ISO 15924 name of the code ("Hang" for Korean); the empty name for
    // the special codes.
    ZtName getScriptCode() const;

    // The script of a code point.
    static ZtScript getScript(int c);
    // The first script of the text other than common and inherited; with
    // latinIsFinal false, Latin counts only when nothing else is found.
    static ZtScript getScriptFromText(const UnicodeString& text, bool latinIsFinal);

    // A letter that stands for the script (U+0041 when there is none).
    UChar getA() const;
    // Whether the code point is set full-width in this script.
    bool isZenkakuScript(int c) const;
    bool isLatinGroup() const;
    bool isCJK() const;
    bool isCJKJustify() const;
    bool isHangingBaseline() const;

    bool operator==(const ZtScript& other) const { return m_code == other.m_code; }
    bool operator!=(const ZtScript& other) const { return m_code != other.m_code; }

private:
    void initFromText(const UnicodeString& text);

    int32_t m_code;
};

} // namespace ZtCommonNS

#endif

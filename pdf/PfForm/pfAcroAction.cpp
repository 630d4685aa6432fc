// The readers of a field's actions (an additional-actions dictionary and the
// action dictionaries it names) and of the keystroke and format scripts of
// text and choice fields. The field walk does not call them: they are
// operations of the engine for callers that want a field's actions.
//
// An action dictionary is read whole before its description is made, so
// that the order of its keys does not matter and nothing beyond its closing
// ">>" is read. A "Next" chain is followed with a depth bound and a set of
// the dictionaries already read, so a chain that returns to itself ends.
#include "PdfAnnots.h"
#include "PdfDocStructs.h"
#include "pf_form_internal.h"

#include <cctype>
#include <set>
#include <string>

namespace DER_OVOZOZUZU {

namespace {

// The bound of every text piece taken from an action or a script (a field
// list, a script text, a volume); a description never outgrows a few pieces.
constexpr int64_t kMaxActionText = 1024;
constexpr int64_t kMaxDescription = 4 * kMaxActionText;
// Actions chained through "Next" that one read follows at most: well
// inside the object layer's bound on nested object reads.
constexpr int kMaxActionChain = 32;
// A "Next" with nothing before it to chain to.
constexpr int kErrNothingToChain = 1;

// What one read of an action chain shares: its list, its depth, the
// dictionaries already read.
struct ChainState {
    std::vector<AcroActionTD>* list = nullptr;
    int depth = 0;
    std::set<int64_t> visited;
};

// Appends at most what the description still holds.
int appendText(CMemBlockTD& d, const void* bytes, int64_t n)
{
    if (n <= 0)
        return PF_OK;
    const int64_t room = kMaxDescription - int64_t(d.length > 0 ? d.length : 0);
    if (room <= 0)
        return PF_OK;
    return MemWriteData(&d, bytes, n < room ? n : room);
}

int appendText(CMemBlockTD& d, const std::string& s)
{
    return appendText(d, s.data(), int64_t(s.size()));
}

int appendBlock(CMemBlockTD& d, const CMemBlockTD& piece, int64_t limit = kMaxActionText)
{
    if (!piece.data || piece.length <= 0)
        return PF_OK;
    return appendText(d, piece.data, piece.length < limit ? piece.length : limit);
}

// Appends a script piece to a format record's block, within the bound.
int appendBlockText(CMemBlockTD& b, const std::string& s)
{
    const int64_t room = kMaxActionText - int64_t(b.length > 0 ? b.length : 0);
    const int64_t n = int64_t(s.size()) < room ? int64_t(s.size()) : room;
    return n > 0 ? MemWriteData(&b, s.data(), n) : PF_OK;
}

std::string blockText(const CMemBlockTD& b, int64_t limit = kMaxActionText)
{
    if (!b.data || b.length <= 0)
        return std::string();
    const int64_t n = b.length < limit ? b.length : limit;
    return std::string(reinterpret_cast<const char*>(b.data), size_t(n));
}

// Reads a string value (literal, hex, or a reference to a string or to a
// stream) as bytes; a value of another kind leaves out empty.
int readStringValue(WorkInfoTD* work, CMemBlockTD& out)
{
    std::istream* s = work->stream;
    const std::streamoff at = pftell(s);
    int rc = GetMatchString(work, &out, nullptr);
    if (rc != PF_OK || out.length > 0)
        return rc;
    s = work->stream;
    s->clear();
    pfseek(s, at, 0);
    const objrTDEx r = readRef(s);
    if (r.objNum < 1) {
        pfseek(s, at, 0);
        return skipValue(work);
    }
    pfseek(s, at, 0);
    rc = GetObjWithPara(work, reinterpret_cast<int*>(&out), GetFileStreamContent);
    return rc;
}

// The action list of a field with widget records: its last widget's, or
// the field's own when it has none.
template <class Record> std::vector<AcroActionTD>* widgetActions(Record* r)
{
    if (!r)
        return nullptr;
    return r->kids.empty() ? &r->attr.actions : &r->kids.back().attr.actions;
}

// The action list of the last field of the table, or null for a field kind
// without one.
std::vector<AcroActionTD>* lastFieldActions(WorkInfoTD* work)
{
    AcroFormTD* f = lastField(work);
    if (!f)
        return nullptr;
    switch (f->kind) {
    case ACRO_PUSHBUTTON:
        return widgetActions(f->button);
    case ACRO_CHECKBOX:
        return widgetActions(f->check);
    case ACRO_RADIO:
        return widgetActions(f->radio);
    case ACRO_CHOICE:
        return widgetActions(f->choice);
    case ACRO_TEXT:
        return f->text ? &f->text->attr.actions : nullptr;
    case ACRO_SIGNATURE:
        return f->signature ? &f->signature->attr.actions : nullptr;
    default:
        return nullptr;
    }
}

// The positions of the values of one action dictionary's keys (-1: absent).
struct ActionKeys {
    BinaryBuffer type;
    std::streamoff f = -1, js = -1, flags = -1, fields = -1, h = -1, n = -1, uri = -1, volume = -1,
                   sound = -1, next = -1, t = -1;
};

// The keys of the direct dictionary at the input (its "<<" not yet read),
// each handed to key(token), which reads the key's value; a stray
// dictionary or string where a key belongs is read over. 1000 when no
// dictionary is there.
template <class Key> int forEachKey(WorkInfoTD* work, Key key)
{
    BinaryBuffer t;
    if (int rc = GetKey(work->stream, t))
        return rc;
    if (!tokenIs(t, "<<"))
        return PF_ERR_SYNTAX;
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        std::istream* s = work->stream;
        if (int rc = GetKey(s, t))
            return rc;
        if (tokenIs(t, ">>") || endsObject(t))
            return PF_OK;
        int rc = PF_OK;
        if (tokenIs(t, "<<"))
            rc = skipDictionary(work);
        else if (opensString(t))
            rc = skipStringAfter(s, t);
        else
            rc = key(t);
        if (rc)
            return rc;
    }
    return PF_OK;
}

// Reads the direct dictionary at the input (its "<<" not yet read) into
// keys, every value read over whole.
int scanActionDict(WorkInfoTD* work, ActionKeys& keys)
{
    return forEachKey(work, [&](const BinaryBuffer& t) -> int {
        std::istream* s = work->stream;
        if (tokenIs(t, "S")) {
            if (int rc = GetKey(s, keys.type))
                return rc;
            if (!opensString(keys.type))
                return PF_OK;
            // Not a name: no type.
            const int rc = skipStringAfter(s, keys.type);
            keys.type = BinaryBuffer();
            return rc;
        }
        struct {
            const char* key;
            std::streamoff* slot;
        } const table[] = {{"F", &keys.f},         {"JS", &keys.js},
                           {"Flags", &keys.flags}, {"Fields", &keys.fields},
                           {"H", &keys.h},         {"N", &keys.n},
                           {"URI", &keys.uri},     {"Volume", &keys.volume},
                           {"Sound", &keys.sound}, {"Next", &keys.next},
                           {"T", &keys.t}};
        for (const auto& e : table)
            if (tokenIs(t, e.key))
                *e.slot = pftell(s);
        return skipValue(work);
    });
}

// Moves to a recorded value position of the current dictionary.
std::istream* seekValue(WorkInfoTD* work, std::streamoff at)
{
    std::istream* s = work->stream;
    s->clear();
    pfseek(s, at, 0);
    return s;
}

// The "F" string of a Filespec dictionary at the input ("<<"
// not yet read); a "Type" other than "Filespec" fails with 1000.
int readFileSpecDict(WorkInfoTD* work, BinaryBuffer* fsName, CMemBlockTD& out)
{
    std::streamoff f = -1;
    BinaryBuffer type;
    // The Filespec's "Type" and "FS" are names read in place.
    if (int rc = forEachKey(work, [&](const BinaryBuffer& t) -> int {
            std::istream* s = work->stream;
            if (tokenIs(t, "Type"))
                return GetKey(s, type);
            if (tokenIs(t, "FS")) {
                BinaryBuffer v;
                const int rc = GetKey(s, v);
                if (fsName)
                    *fsName = v;
                return rc;
            }
            if (tokenIs(t, "F"))
                f = pftell(s);
            return skipValue(work);
        }))
        return rc;
    if (type.length() > 0 && !tokenIs(type, "Filespec"))
        return PF_ERR_SYNTAX;
    const std::streamoff end = pftell(work->stream);
    int rc = PF_OK;
    if (f >= 0) {
        seekValue(work, f);
        CMemBlockTD name = {0, 0, 0, nullptr};
        rc = readStringValue(work, name);
        if (rc == PF_OK)
            rc = appendBlock(out, name);
        MemClear(&name);
    }
    seekValue(work, end);
    return rc;
}

int readFileSpecCallback(WorkInfoTD* work, int* target)
{
    return readFileSpecDict(work, nullptr, *reinterpret_cast<CMemBlockTD*>(target));
}

// The value of "F" of a launch or submit action: a string, a Filespec
// dictionary, or a reference to one. Anything else: 1000.
int readFileValue(WorkInfoTD* work, std::streamoff at, CMemBlockTD& out, bool withFS)
{
    std::istream* s = seekValue(work, at);
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    s->clear();
    pfseek(s, at, 0);
    if (opensString(t)) {
        CMemBlockTD name = {0, 0, 0, nullptr};
        int rc = readStringValue(work, name);
        if (rc == PF_OK)
            rc = appendBlock(out, name);
        MemClear(&name);
        return rc;
    }
    if (tokenIs(t, "<<")) {
        BinaryBuffer fs;
        CMemBlockTD name = {0, 0, 0, nullptr};
        int rc = readFileSpecDict(work, withFS ? &fs : nullptr, name);
        if (rc == PF_OK && withFS && fs.length() > 0)
            rc = appendText(out, fs.c_str(), int64_t(fs.length()));
        if (rc == PF_OK)
            rc = appendBlock(out, name);
        MemClear(&name);
        return rc;
    }
    const objrTDEx r = readRef(s);
    if (r.objNum < 1)
        return PF_ERR_SYNTAX;
    s->clear();
    pfseek(s, at, 0);
    CMemBlockTD name = {0, 0, 0, nullptr};
    int rc = GetObjWithPara(work, reinterpret_cast<int*>(&name), readFileSpecCallback);
    if (rc == PF_OK)
        rc = appendBlock(out, name);
    MemClear(&name);
    return rc;
}

int readChainedAction(WorkInfoTD* work, int* state);

// Reads the action dictionary at the input into the chain's list.
int readAction(WorkInfoTD* work, ChainState& chain)
{
    std::vector<AcroActionTD>& list = *chain.list;
    std::istream* s = work->stream;
    const std::streamoff start = pftell(s);
    // Positions inside object streams restart at every member: the object
    // number makes them unique.
    const int64_t mark =
        (int64_t(uint32_t(work->pageInfo.curObj.objNum)) << 32) | int64_t(uint32_t(start));
    if (chain.depth >= kMaxActionChain || !chain.visited.insert(mark).second)
        return PF_OK;

    ActionKeys keys;
    if (int rc = scanActionDict(work, keys))
        return rc;
    const std::streamoff end = pftell(work->stream);

    AcroActionTD action;
    // A chained action, or the first action of a trigger, acts on the
    // trigger of the entry before it.
    if (!list.empty() && (list.back().chained || list.back().description.length == 0))
        action.trigger = list.back().trigger;
    CMemBlockTD& d = action.description;
    bool recognised = true;
    int rc = PF_OK;
    if (keys.flags >= 0) {
        BinaryBuffer v;
        if ((rc = GetKey(seekValue(work, keys.flags), v)) == PF_OK && IsNum(v))
            action.submitFlags = toInt(v);
    }
    const BinaryBuffer& type = keys.type;
    auto fieldsText = [&]() -> int {
        if (keys.fields < 0)
            return PF_OK;
        BinaryBuffer names;
        const int r = ReadFieldsSubmit(*seekValue(work, keys.fields), names);
        if (r == PF_ERR_SYNTAX) // a field list given by reference
            return PF_OK;
        if (r != PF_OK)
            return r;
        return appendText(d, names.c_str(), int64_t(names.length()));
    };
    if (rc != PF_OK) {
    } else if (tokenIs(type, "Launch")) {
        rc = appendText(d, std::string("open file:"));
        if (rc == PF_OK && keys.f >= 0)
            rc = readFileValue(work, keys.f, d, false);
    } else if (tokenIs(type, "ResetForm")) {
        rc = appendText(d, std::string("reset form:"));
        if (rc == PF_OK)
            rc = fieldsText();
    } else if (tokenIs(type, "SubmitForm")) {
        rc = appendText(d, std::string("submit form:"));
        if (rc == PF_OK && keys.f >= 0)
            rc = readFileValue(work, keys.f, d, true);
        if (rc == PF_OK)
            rc = fieldsText();
    } else if (tokenIs(type, "JavaScript")) {
        if (keys.js < 0) {
            rc = PF_ERR_SYNTAX;
        } else {
            rc = appendText(d, std::string("javascript:"));
            CMemBlockTD script = {0, 0, 0, nullptr};
            seekValue(work, keys.js);
            if (rc == PF_OK)
                rc = readStringValue(work, script);
            if (rc == PF_OK) {
                std::string js = blockText(script);
                const size_t semi = js.find(';');
                if (semi != std::string::npos)
                    js.resize(semi);
                rc = appendText(d, js);
            }
            MemClear(&script);
        }
    } else if (tokenIs(type, "Movie")) {
        rc = appendText(d, std::string("movie:"));
    } else if (tokenIs(type, "Sound")) {
        rc = appendText(d, std::string("sound:"));
        if (rc == PF_OK && keys.volume >= 0) {
            BinaryBuffer v;
            if ((rc = GetKey(seekValue(work, keys.volume), v)) == PF_OK && IsNum(v)) {
                rc = appendText(d, "Volume " + std::string(v.c_str()).substr(0, kMaxActionText));
                if (rc == PF_OK && keys.sound >= 0) {
                    CMemBlockTD sound = {0, 0, 0, nullptr};
                    seekValue(work, keys.sound);
                    rc = GetObjWithPara(work, reinterpret_cast<int*>(&sound), GetFileStreamContent);
                    if (rc == PF_OK)
                        rc = appendBlock(d, sound);
                    MemClear(&sound);
                }
            }
        }
    } else if (tokenIs(type, "Named")) {
        rc = appendText(d, std::string("execute menu item:"));
        if (rc == PF_OK && keys.n >= 0) {
            BinaryBuffer v;
            if ((rc = GetKey(seekValue(work, keys.n), v)) == PF_OK)
                rc = appendText(d, v.c_str(), int64_t(v.length()));
        }
    } else if (tokenIs(type, "Thread")) {
        rc = appendText(d, std::string("read article:"));
    } else if (tokenIs(type, "Hide")) {
        rc = appendText(d, std::string("show/hide:"));
        if (rc == PF_OK && keys.t >= 0) {
            // One field name, or an array of them (field references carry
            // no name and add nothing).
            std::istream* in = seekValue(work, keys.t);
            BinaryBuffer t;
            if ((rc = GetKey(in, t)) == PF_OK && tokenIs(t, "[")) {
                BinaryBuffer names;
                in->clear();
                pfseek(in, keys.t, 0);
                rc = ReadFieldsSubmit(*in, names);
                if (rc == PF_OK) {
                    // Listed in the array's form: "(a)(b)"; a single name bare.
                    rc = appendText(d, names.c_str(), int64_t(names.length()));
                }
            } else if (rc == PF_OK) {
                CMemBlockTD name = {0, 0, 0, nullptr};
                seekValue(work, keys.t);
                rc = readStringValue(work, name);
                if (rc == PF_OK)
                    rc = appendBlock(d, name);
                MemClear(&name);
            }
        }
        if (rc == PF_OK) {
            BinaryBuffer v;
            if (keys.h >= 0)
                rc = GetKey(seekValue(work, keys.h), v);
            if (rc == PF_OK)
                rc = appendText(d, std::string(tokenIs(v, "false") ? " show" : " hide"));
        }
    } else if (tokenIs(type, "URI")) {
        CMemBlockTD uri = {0, 0, 0, nullptr};
        if (keys.uri >= 0) {
            seekValue(work, keys.uri);
            rc = readStringValue(work, uri);
        }
        // A target that names its own scheme is shown as it is, not as
        // "http://mailto:...".
        const std::string u = blockText(uri);
        size_t colon = u.find(':');
        bool schemed = colon != std::string::npos && colon > 0;
        for (size_t i = 0; schemed && i < colon; ++i)
            schemed = std::isalnum(static_cast<unsigned char>(u[i])) || u[i] == '+' ||
                      u[i] == '-' || u[i] == '.';
        if (rc == PF_OK && !schemed)
            rc = appendText(d, std::string("http://"));
        if (rc == PF_OK)
            rc = appendText(d, u);
        MemClear(&uri);
    } else if (tokenIs(type, "ImportData")) {
        rc = appendText(d, std::string("import data:"));
    } else if (keys.fields >= 0) {
        // An action of another type that names fields: the fields it acts on.
        rc = fieldsText();
        recognised = rc == PF_OK && d.length > 0;
    } else {
        recognised = false;
    }
    if (rc != PF_OK || !recognised) {
        MemClear(&d);
        if (rc != PF_OK) {
            seekValue(work, end);
            return rc;
        }
    } else {
        list.push_back(action);
    }

    if (keys.next >= 0) {
        if (list.empty()) {
            seekValue(work, end);
            return kErrNothingToChain;
        }
        const size_t before = list.size();
        const size_t chainedAt = before - 1;
        list[chainedAt].chained = 1;
        std::istream* in = seekValue(work, keys.next);
        BinaryBuffer t;
        rc = GetKey(in, t);
        if (rc == PF_OK && tokenIs(t, "[")) {
            // Several next actions, in order.
            for (int64_t budget = kLoopBudget; budget > 0 && rc == PF_OK; --budget) {
                in = work->stream;
                const std::streamoff at = pftell(in);
                if ((rc = GetKey(in, t)) != PF_OK || tokenIs(t, "]") || endsObject(t))
                    break;
                in->clear();
                pfseek(in, at, 0);
                if (tokenIs(t, "<<") || IsNum(t)) {
                    ++chain.depth;
                    rc = GetObjWithPara(work, reinterpret_cast<int*>(&chain), readChainedAction);
                    --chain.depth;
                } else {
                    rc = skipValue(work);
                }
                if (pftell(work->stream) <= at) // no progress: a stray token
                    break;
            }
        } else if (rc == PF_OK) {
            seekValue(work, keys.next);
            ++chain.depth;
            rc = GetObjWithPara(work, reinterpret_cast<int*>(&chain), readChainedAction);
            --chain.depth;
        }
        // Nothing followed (a chain that came back, or a damaged entry):
        // the entry chains to nothing.
        if (list.size() == before)
            list[chainedAt].chained = 0;
    }
    seekValue(work, end);
    return rc == PF_ERR_READ ? PF_OK : rc;
}

int readChainedAction(WorkInfoTD* work, int* state)
{
    return readAction(work, *reinterpret_cast<ChainState*>(state));
}

// ---- scripts -----------------------------------------------------------------------------

// The arguments of the call that opens a script: "Name(a, b, c)".
struct ScriptCall {
    std::string name;
    std::vector<std::string> args;
};

std::string trimmed(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

ScriptCall parseScript(const std::string& js)
{
    ScriptCall call;
    size_t i = 0;
    while (i < js.size() && std::isspace(static_cast<unsigned char>(js[i])))
        ++i;
    const size_t nameStart = i;
    while (i < js.size() && js[i] != '(' && js[i] != ';' &&
           !std::isspace(static_cast<unsigned char>(js[i])))
        ++i;
    call.name = js.substr(nameStart, i - nameStart);
    while (i < js.size() && std::isspace(static_cast<unsigned char>(js[i])))
        ++i;
    if (i >= js.size() || js[i] != '(')
        return call;
    const size_t close = js.find(')', i + 1);
    const std::string inner =
        js.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
    size_t from = 0;
    for (int64_t n = 0; n < 64; ++n) {
        const size_t comma = inner.find(',', from);
        call.args.push_back(trimmed(
            inner.substr(from, comma == std::string::npos ? std::string::npos : comma - from)));
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    return call;
}

// A number argument, taken when it starts like one.
void argNumber(const ScriptCall& call, size_t i, int32_t& out)
{
    if (i >= call.args.size() || call.args[i].empty())
        return;
    const char c = call.args[i][0];
    if (isDigit(c) || c == '-' || c == '+' || c == '.')
        out = std::atoi(call.args[i].c_str());
}

std::string unquoted(const std::string& s)
{
    if (s.size() >= 2 && (s[0] == '"' || s[0] == '\'') && s.back() == s[0])
        return s.substr(1, s.size() - 2);
    return s;
}

// The format record of the last field when it is a text or choice field.
AcroFieldFormatTD* lastFieldFormat(WorkInfoTD* work)
{
    AcroFormTD* f = lastField(work);
    if (!f)
        return nullptr;
    if (f->kind == ACRO_TEXT && f->text)
        return &f->text->format;
    if (f->kind == ACRO_CHOICE && f->choice)
        return &f->choice->format;
    return nullptr;
}

// The script text of the action dictionary at the input (its "JS").
int readScript(WorkInfoTD* work, std::string& js)
{
    ActionKeys keys;
    if (int rc = scanActionDict(work, keys))
        return rc;
    const std::streamoff end = pftell(work->stream);
    if (keys.js < 0)
        return PF_OK;
    CMemBlockTD script = {0, 0, 0, nullptr};
    seekValue(work, keys.js);
    const int rc = readStringValue(work, script);
    js = blockText(script);
    MemClear(&script);
    seekValue(work, end);
    return rc == PF_ERR_READ ? PF_OK : rc;
}

// Reads the script at the input into the format record: keystroke (the
// script kind set) or format (the kind left).
int readFormatScript(WorkInfoTD* work, bool keystroke)
{
    AcroFieldFormatTD* fmt = lastFieldFormat(work);
    if (!fmt)
        return PF_ERR_SYNTAX;
    walkStart(work);
    std::string js;
    if (int rc = readScript(work, js))
        return rc;
    if (js.empty())
        return PF_OK;
    const ScriptCall call = parseScript(js);
    const std::string& n = call.name;
    auto is = [&](const char* k, const char* f) { return n == (keystroke ? k : f); };
    int kind;
    if (is("AFNumber_Keystroke", "AFNumber_Format")) {
        kind = 1;
        argNumber(call, 0, fmt->num1);
        argNumber(call, 1, fmt->num2);
        argNumber(call, 2, fmt->num3);
        argNumber(call, 3, fmt->num4);
    } else if (is("AFPercent_Keystroke", "AFPercent_Format")) {
        kind = 2;
        argNumber(call, 0, fmt->num1);
        argNumber(call, 1, fmt->num3);
    } else if (is("AFDate_KeystrokeEx", "AFDate_FormatEx")) {
        kind = 3;
        const std::string arg = call.args.empty() ? std::string() : unquoted(call.args[0]);
        if (int rc = appendBlockText(fmt->dateFormat, arg))
            return rc;
    } else if (is("AFTime_Keystroke", "AFTime_Format")) {
        kind = 4;
        argNumber(call, 0, fmt->timeOrSpecial);
    } else if (is("AFSpecial_Keystroke", "AFSpecial_Format")) {
        kind = 5;
        argNumber(call, 0, fmt->timeOrSpecial);
    } else {
        kind = 6;
        CMemBlockTD& other = keystroke ? fmt->otherKeystroke : fmt->otherFormat;
        if (int rc = appendBlockText(other, n))
            return rc;
    }
    if (keystroke)
        fmt->scriptKind = kind;
    return PF_OK;
}

} // namespace

int ReadFieldsSubmit(std::istream& in, BinaryBuffer& out)
{
    std::istream* s = &in;
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    if (!tokenIs(t, "["))
        return PF_ERR_SYNTAX;
    std::string text;
    for (int64_t budget = kLoopBudget; budget > 0; --budget) {
        if (int rc = GetKey(s, t)) {
            if (rc != PF_ERR_READ)
                return rc;
            break; // the input ended inside the array: the names read stand
        }
        if (tokenIs(t, "]") || endsObject(t))
            break;
        if (!opensString(t))
            continue; // field references carry no name
        BinaryBuffer body;
        if (int rc = readStringBody(s, t, body))
            return rc;
        std::string name;
        if (t[0] == '<') {
            int hi = -1;
            for (size_t i = 0; i < body.length(); ++i) {
                const int v = hexDigitValue(body[i]);
                if (v < 0)
                    continue;
                if (hi < 0) {
                    hi = v;
                } else {
                    name.push_back(char(hi * 16 + v));
                    hi = -1;
                }
            }
            if (hi >= 0)
                name.push_back(char(hi * 16));
        } else {
            name.assign(body.c_str(), body.length());
        }
        // Every name whole or not at all, within the bound.
        if (int64_t(text.size() + name.size() + 2) <= kMaxActionText)
            text += "(" + name + ")";
    }
    out = BinaryBuffer(text.data(), static_cast<unsigned long>(text.size()));
    return PF_OK;
}

int GetAcroActionTable(WorkInfoTD* work, std::vector<AcroActionTD>& list)
{
    static const struct {
        const char* key;
        int32_t trigger;
    } triggers[] = {{"D", 2}, {"E", 3}, {"X", 4}, {"Fo", 5}, {"Bl", 6}, {"F", 7}};
    walkStart(work);
    const int rc = forEachKey(work, [&](const BinaryBuffer& t) -> int {
        int32_t trigger = 0;
        for (const auto& e : triggers)
            if (tokenIs(t, e.key))
                trigger = e.trigger;
        if (trigger == 0)
            return skipValue(work);
        list.emplace_back();
        list.back().trigger = trigger;
        ChainState chain;
        chain.list = &list;
        const std::streamoff at = pftell(work->stream);
        if (int r = GetObjWithPara(work, reinterpret_cast<int*>(&chain), readChainedAction))
            return r;
        // Nothing read (a chain that came back): read over the value.
        return pftell(work->stream) <= at ? skipValue(work) : PF_OK;
    });
    return rc == PF_ERR_READ ? PF_OK : rc;
}

int GetAcroAction(WorkInfoTD* work)
{
    std::vector<AcroActionTD>* list = lastFieldActions(work);
    if (!list)
        return PF_ERR_SYNTAX;
    walkStart(work);
    ChainState chain;
    chain.list = list;
    return readAction(work, chain);
}

int GetAcroTextKeyStroke(WorkInfoTD* work)
{
    return readFormatScript(work, true);
}

int GetAcroTextFormat(WorkInfoTD* work)
{
    return readFormatScript(work, false);
}

} // namespace DER_OVOZOZUZU

// The passes of the IGES filter: the text pass, which writes the strings
// of the General Notes in position order, and the property pass, which
// reads the author and organisation of the Global section.
#include "igs_internal.h"

#include <cstring>
#include <memory>
#include <new>

namespace vyrigs {

namespace {

using vyrdxf::Guarded;

// The cast turns the -1 of an unnamed language into 65535 before the shared test sees it.
bool mulChar1(int16_t lang, uint8_t b)
{
    return vyrdxf::IsMulChar1(static_cast<uint16_t>(lang), b);
}

bool mulChar2(int16_t lang, uint8_t b)
{
    return vyrdxf::IsMulChar2(static_cast<uint16_t>(lang), b);
}

// Drops the incomplete double-byte characters of a plain text.
std::string filterText(const std::string& s, int16_t lang)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const uint8_t b = static_cast<uint8_t>(s[i]);
        // The text ends at its first zero byte; what follows is not copied.
        if (b == 0)
            break;
        if (mulChar1(lang, b)) {
            if (i + 1 < s.size() && mulChar2(lang, static_cast<uint8_t>(s[i + 1]))) {
                out += s[i];
                out += s[i + 1];
            }
            // A lead byte uses up two positions whether or not its pair is kept, so the byte after
            // it is never tested as a lead itself. An "A" followed by a lead byte at the very end
            // comes out as "A".
            ++i;
            continue;
        }
        out += s[i];
    }
    return out;
}

// The count moves only when the option is set, because the test stops at the first false operand.
// The increment comes before the comparison, so exactly QF_WALK_LIMIT records pass and the next
// one fails.
bool stepOver(IgsContext* c)
{
    return (c->Option & QF_OPT_WALK_LIMIT) && ++c->StepCount > QF_WALK_LIMIT;
}

int textPass(IgsContext* c)
{
    c->StepCount = 0;
    std::string rec;
    for (;;) {
        bool got = false;
        int st = ReadLine(c, &rec, &got);
        if (st != QF_OK)
            return st;
        if (!got)
            break;
        if (c->logOn()) {
            vyr_logfprintf(c->Option, c->LogFile, "%s\n", rec.c_str());
            vyr_logfprintf(c->Option, c->LogFile, "Con.RowNo: %i", 0);
        }
        if (stepOver(c))
            return QF_ERR_WALK_LIMIT;
        const char letter = rec[72];
        // ParaNo counts within one section, so it restarts whenever the letter in column 73
        // changes. CurSec starts at 0, which makes the first record of a section S count as a
        // change too.
        if (letter != c->CurSec) {
            c->CurSec = letter;
            c->ParaNo = 0;
        }
        switch (letter) {
        case 'S':
        case 'T':
            break;
        case 'G':
            st = ProcGblSec(c, rec);
            break;
        case 'D':
            st = ProcDirSec(c, rec);
            break;
        case 'P':
            st = ProcParaSec(c, rec);
            break;
        default:
            return QF_ERR_FORMAT; // the compressed and binary forms among them
        }
        if (st != QF_OK)
            return st;
        // This break stands outside the switch and so ends the loop; the notes collected so far
        // are still written.
        if (c->EndFlag)
            break;
    }
    // Output waits until the records are read, since the notes can be put in position order only
    // when all are known. An error above returns before any note is written.
    return WriteCont(c);
}

int propertyPass(IgsContext* c)
{
    c->StepCount = 0;
    std::string rec;
    for (;;) {
        bool got = false;
        int st = ReadLine(c, &rec, &got);
        if (st != QF_OK)
            return st;
        if (!got)
            return QF_OK;
        if (c->logOn())
            vyr_logfprintf(c->Option, c->LogFile, "%s\n", rec.c_str());
        if (stepOver(c))
            return QF_ERR_WALK_LIMIT;
        const char letter = rec[72];
        if (letter != c->CurSec) {
            c->CurSec = letter;
            c->ParaNo = 0;
        }
        // The Global section comes before the Directory Entry section, so the first D record ends
        // the pass with success. Running out of input earlier is also a success.
        if (letter == 'D')
            return QF_OK;
        if (letter == 'G')
            st = ProcGblSecProP(c, rec);
        else if (letter != 'S')
            return QF_ERR_FORMAT;
        if (st != QF_OK)
            return st;
        if (c->EndFlag)
            return QF_OK;
    }
}

// The log is opened before the input, so it is open even when this returns QF_ERR_OPEN_INPUT. The
// caller must therefore go on to closeAll and vyr_logfclose on failure as well.
int openSource(IgsContext* c, const char* src, const char* logPath)
{
    char name[1024] = {};
    GetLogFileName(logPath, "igs", name);
    c->LogFile = vyr_logfopen(c->Option, name);
    Log(c, "\nLib VYR_TXIGS export function:GETTEXT() start!");
    c->In = VYR_FileOpen(src, "rb");
    if (!c->In)
        return QF_ERR_OPEN_INPUT;
    Log(c, "\nopened Appfile!");
    return QF_OK;
}

// Both files are closed even if the first close fails, and the output's error is the one reported
// when both do. It writes to the log, so it has to run before the log is closed.
int closeAll(IgsContext* c)
{
    int st = vyrdxf::CloseLogged(&c->Out.TxtFile, c->Option, c->LogFile, "\nclosed Txtfile!",
                                 "\ncan't close Txtfile!");
    const int in = vyrdxf::CloseLogged(&c->In, c->Option, c->LogFile, "\nclosed Appfile!",
                                       "\ncan't close Appfile!");
    return st != QF_OK ? st : in;
}

void setUp(IgsContext* c, const TEXTINFO_V5* ti, const VYR_DOCINFO* di)
{
    c->TextInfo = ti;
    c->Option = ti->Option;
    c->Out.TextInfo = ti;
    c->Out.Option = ti->Option;
    c->LangCode = di ? di->LangCode : -1;
    // A file has no code page of its own: the caller's language stands in
    // for plain notes where the request names none.
    const int lang = VYR_GetLangCode(ti->DefLangName);
    // Only 1000, 2000, 3000, 4000 and 5000 count as named. With a request of -1 and a DefLangName
    // that yields 3000, PlainLang becomes 3000 while LangCode stays -1, so items of the other
    // kinds are still chosen by kind.
    const bool named = c->LangCode >= 1000 && c->LangCode <= 5000 && c->LangCode % 1000 == 0;
    c->PlainLang = !named && lang > 0 ? static_cast<int16_t>(lang) : c->LangCode;
}

int runText(const char* src, const char* dst, std::ostream* os, TEXTINFO_V5* ti, VYR_DOCINFO* di)
{
    if (!src || !ti || (!dst && !os))
        return QF_ERR_ARGUMENT;
    std::unique_ptr<IgsContext> owner(new IgsContext);
    IgsContext* c = owner.get();
    setUp(c, ti, di);
    if (dst) {
        c->TxtFlag = 1;
    } else {
        c->Out.StreamFlag = 1;
        c->Out.Stream = os;
    }
    int st = openSource(c, src, dst ? dst : src);
    // Set only once the output has been opened, so that FinishText can tell this from a call that
    // never got that far.
    bool made = false;
    if (st == QF_OK && dst) {
        c->Out.TxtFile = VYR_FileOpen(dst, "wb+");
        if (!c->Out.TxtFile)
            st = QF_ERR_OPEN_OUTPUT;
        else
            made = true;
        Log(c, "\nopened Txtfile!");
    }
    // The status of the pass lands in st instead of leaving the function, so the files are closed
    // after a failed pass too.
    if (st == QF_OK)
        st = Guarded([&] {
            int r = Prepare(c);
            return r == QF_OK ? textPass(c) : r;
        });
    const int closed = closeAll(c);
    // A close error counts only if nothing failed before it; the first failure is the one
    // returned.
    if (st == QF_OK)
        st = closed;
    st = vyrdxf::FinishText(st, c->Out.WrittenBytes, made, dst);
    if (st == QF_OK)
        Log(c, "\nGETTEXT() operate successful!");
    vyr_logfclose(c->Option, c->LogFile);
    return st;
}

} // namespace

// A langCode of 1000, 3000, 4000 or 5000 settles the set whatever the kind is. Any other value,
// 2000 and -1 included, leaves the choice to the kind.
void GetSrcString(int16_t langCode, int kind, std::string* name, int* flag)
{
    switch (langCode) {
    case 1000:
        *name = "ISO-8859-1";
        *flag = 0;
        return;
    case 3000:
        *name = "ChineseGBK";
        *flag = 1;
        return;
    case 4000:
        *name = "ChineseBIG5";
        *flag = 1;
        return;
    case 5000:
        *name = "KoreanKSC";
        *flag = 1;
        return;
    default:
        break;
    }
    char buf[40] = {};
    switch (kind) {
    case kJis:
        // Two-byte JIS codes are read as EUC-JP, which the converter knows
        // (the item keeps them in that form beside the raw codes).
        *name = "EUC-JP";
        *flag = 0;
        return;
    case kLatin1:
        *name = "ISO-8859-1";
        *flag = 1;
        return;
    case kSymbol:
        *name = VYR_GetResouceString(2, buf, 32) > 0 ? buf : "UTF-16";
        *flag = 0;
        return;
    default:
        *name = VYR_GetResouceString(3, buf, 32) > 0 ? buf : "WINDOWS31J";
        *flag = 1;
        return;
    }
}

int WriteCont(IgsContext* c)
{
    // The list points into TextPool, so the pool must not grow while it is in use. Empty items are
    // left out here and so cause no separator.
    std::vector<IgsTextItem*> list;
    for (IgsTextItem& it : c->TextPool) {
        it.Taken = it.Text.empty() ? 0 : 1;
        if (it.Taken)
            list.push_back(&it);
    }
    vyrdxf::OrderPoint(list, [](IgsTextItem* p) { return static_cast<const double*>(p->Pos); });
    std::string sepSet;
    int sepFlag = 0;
    // Separators use the set of the plain notes throughout, whatever the sets of the items on
    // either side.
    GetSrcString(c->PlainLang, kPlain, &sepSet, &sepFlag);
    bool first = true;
    for (IgsTextItem* it : list) {
        int st;
        if (!first && (st = vyrdxf::PutMark(c->Out, 2, sepSet.c_str(), sepFlag)) != QF_OK)
            return st;
        first = false;
        std::string set;
        int flag = 0;
        GetSrcString(it->Kind == kPlain ? c->PlainLang : c->LangCode, it->Kind, &set, &flag);
        const std::string plain = it->Text.substr(0, it->Text.find('\0'));
        // This test has to precede filterText, which under a double-byte language could drop bytes
        // of a UTF-8 character.
        if (it->Kind == kPlain && vyrdxf::IsMultiByteUtf8(plain)) {
            // What UTF-8 writers put into a note, whatever the language.
            set = "UTF-8";
            flag = 0;
            c->Out.OutText = plain;
        } else if (it->Kind == kPlain) {
            c->Out.OutText = filterText(it->Text, c->PlainLang);
        } else if (it->Kind == kJis && set == "EUC-JP") {
            c->Out.OutText = it->Euc;
        } else if (it->Kind == kSymbol) {
            // Taken from the uncut Text, so a zero byte within the two-byte code survives.
            c->Out.OutText = it->Text.substr(0, 2);
        } else {
            c->Out.OutText = plain;
        }
        if ((st = vyrdxf::ConvertAndWrite(c->Out, set.c_str(), flag)) != QF_OK)
            return st;
    }
    return QF_OK;
}

int TextToFile(const char* src, const char* dst, TEXTINFO_V5* ti, VYR_DOCINFO* di)
{
    if (!dst)
        return QF_ERR_ARGUMENT;
    // The outer Guarded also covers what runText does outside its own, such as allocating the
    // context.
    return Guarded([&] { return runText(src, dst, nullptr, ti, di); });
}

int TextToStream(const char* src, std::ostream* os, TEXTINFO_V5* ti, VYR_DOCINFO* di)
{
    if (!os)
        return QF_ERR_ARGUMENT;
    return Guarded([&] { return runText(src, nullptr, os, ti, di); });
}

int PropertyOf(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di)
{
    if (!src || !ti || !prop)
        return QF_ERR_ARGUMENT;
    // Cleared before anything can fail, so after a later error the caller finds zeros in the slots
    // not yet filled.
    std::memset(prop, 0, sizeof *prop);
    return Guarded([&] {
        std::unique_ptr<IgsContext> owner(new IgsContext);
        IgsContext* c = owner.get();
        setUp(c, ti, di);
        c->Prop = prop;
        c->Out.FirstDone = true; // no byte-order mark in a property slot
        int st = openSource(c, src, src);
        if (st == QF_OK)
            st = Guarded([&] {
                int r = Prepare(c);
                return r == QF_OK ? propertyPass(c) : r;
            });
        const int closed = closeAll(c);
        if (st == QF_OK)
            st = closed;
        if (st == QF_OK)
            Log(c, "\nGETPROPERTY() operate successful!");
        vyr_logfclose(c->Option, c->LogFile);
        return st;
    });
}

} // namespace vyrigs

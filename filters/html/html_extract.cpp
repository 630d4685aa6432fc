// The walk over a page: tags, white space, character references, the title
// and the skipped bodies of scripts, style sheets and comments.
//
// White space. A run of white space becomes one space, written only when a
// visible character follows on the same line. A tag that writes nothing
// (B, SPAN, A, an unknown name, a comment) is transparent: "a <b>b</b> c"
// keeps both spaces and "<b>H</b>ello" stays one word. A tag that writes a
// line end, tabs or a list marker ends the run: white space before it is
// dropped, and so is white space right after it.
#include "html_internal.h"

#include <cstdio>
#include <cstring>

namespace vyrhtml {

const ELEMENT theElements[] = {
    {"ADDRESS", kElemAddress},
    {"BLOCKQUOTE", kElemBlockquote},
    {"BR", kElemBr},
    {"COLGROUP", kElemColgroup},
    {"CAPTION", kElemCaption},
    {"CITE", kElemCite},
    {"CODE", kElemCode},
    {"COL", kElemCol},
    {"DD", kElemDd},
    {"DIR", kElemDir},
    {"DIV", kElemDiv},
    {"DL", kElemDl},
    {"DT", kElemDt},
    {"FIELDSET", kElemFieldset},
    {"FORM", kElemForm},
    {"HTML", kElemHtml},
    {"H1", kElemH1},
    {"H2", kElemH1 + 1},
    {"H3", kElemH1 + 2},
    {"H4", kElemH1 + 3},
    {"H5", kElemH1 + 4},
    {"H6", kElemH6},
    {"HR", kElemHr},
    {"KBD", kElemKbd},
    {"LEGEND", kElemLegend},
    {"LINK", kElemLink},
    {"LI", kElemLi},
    {"MENU", kElemMenu},
    {"META", kElemMeta},
    {"OL", kElemOl},
    {"OPTION", kElemOption},
    {"PRE", kElemPre},
    {"P", kElemP},
    {"SCRIPT", kElemScript},
    {"SPAN", kElemSpan},
    {"STYLE", kElemStyle},
    {"TABLE", kElemTable},
    {"TBODY", kElemTbody},
    {"TEXTAREA", kElemTextarea},
    {"TFOOT", kElemTfoot},
    {"THEAD", kElemThead},
    {"TITLE", kElemTitle},
    {"TR", kElemTr},
    {"TH", kElemTh},
    {"TD", kElemTd},
    {"UL", kElemUl},
    {"VAR", kElemVar},
    {"!--", kElemComment},
    {"-->", kElemCommentEnd},
    {nullptr, 0},
};

namespace {

bool isWhite(uint32_t c)
{
    return c == ' ' || c == 0x09 || c == 0x0A || c == 0x0D || c == 0x2028 || c == 0x2029;
}

bool isAsciiLetter(uint32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

THtmlExtractor::THtmlExtractor()
{
    Init();
}

THtmlExtractor::~THtmlExtractor()
{
    ReleaseHash();
}

void THtmlExtractor::Init()
{
    m_driver = nullptr;
    m_reader = nullptr;
    m_writer = nullptr;
    m_afterTag = 0;
    m_swallow = 0;
    m_pendingSpace = 0;
    m_preDepth = 0;
    m_textareaDepth = 0;
    m_titleState = 0;
    m_hashBuilt = 0;
    for (node*& b : m_buckets)
        b = nullptr;
    std::memset(m_lists, 0, sizeof m_lists);
    m_listsDirty = true; // all zero at the start, not yet in their reset state
    m_level = 0;
    m_listMode = 0;
    m_cellListCount = 0;
    m_tableDepth = 0;
    m_cellCount = 0;
    m_bqFlag = 0;
    m_bqClosed = 0;
    m_bqDepth = 0;
}

void THtmlExtractor::Setup(HTMLDATA* driver)
{
    m_driver = driver;
    m_reader = driver->m_reader;
    m_writer = driver->m_writer;
}

void THtmlExtractor::Log(const char* format, int value)
{
    m_driver->Log(format, value);
}

void THtmlExtractor::LogText(const char* text)
{
    m_driver->LogText(text);
}

void THtmlExtractor::Break()
{
    if (!m_writer->IsJustCRLF())
        m_writer->PutCRLF();
}

void THtmlExtractor::HardLineEnd()
{
    m_writer->PutCRLF();
}

void THtmlExtractor::SoftBreak()
{
    if (!m_writer->IsJustCRLF() && !m_writer->IsJustTab())
        m_writer->PutCRLF();
}

// A visible character of the text: the title's opening brace and the
// pending space go first.
void THtmlExtractor::PutVisible(uint32_t c)
{
    if (m_titleState == 1) {
        m_writer->PutUniChar('{', 0);
        m_titleState = 2;
    }
    if (m_pendingSpace)
        m_writer->PutUniChar(' ', 0);
    m_writer->PutUniChar(c, 0);
    m_afterTag = 0;
    m_pendingSpace = 0;
    m_swallow = 0;
}

int THtmlExtractor::StartTag(int id)
{
    bool skipRest = true;
    switch (id) {
    case kElemAddress:
    case kElemDiv:
    case kElemFieldset:
    case kElemLegend:
    case kElemOption:
    case kElemHr:
        if (!m_listMode)
            SoftBreak();
        break;
    case kElemForm:
        if (!m_listMode)
            Break();
        break;
    case kElemBlockquote:
        BlockquoteStart();
        break;
    case kElemBr:
        LineBreak();
        break;
    case kElemCaption:
        Break();
        break;
    case kElemDd:
        Definition();
        break;
    case kElemDir:
    case kElemMenu:
    case kElemUl:
    case kElemOl:
    case kElemDl:
        ListPush(id);
        break;
    case kElemDt:
        Term();
        break;
    case kElemLi:
        Item();
        break;
    case kElemPre:
        Break();
        PreIndent();
        ++m_preDepth;
        break;
    case kElemP:
        Paragraph();
        break;
    case kElemScript:
    case kElemStyle:
        // The body is no text: skipped up to the closing tag, or to the end
        // of the page when there is none.
        SkipTagRest();
        HtmlElemSeek(id == kElemScript ? "</SCRIPT" : "</STYLE");
        break;
    case kElemTable:
        TableStart();
        break;
    case kElemTr:
    case kElemTh:
    case kElemThead:
    case kElemTfoot:
        RowStart();
        break;
    case kElemTd:
        CellStart();
        break;
    case kElemTextarea:
        if (!m_listMode)
            SoftBreak();
        ++m_textareaDepth;
        break;
    case kElemTitle:
        if (!SkipTagRest())
            return QF_ERR_NO_TEXT;
        Break();
        m_titleState = 1;
        skipRest = false;
        break;
    case kElemComment:
        HtmlElemSeek("-->");
        skipRest = false;
        break;
    default:
        if (id >= kElemH1 && id <= kElemH6 && !m_listMode)
            SoftBreak();
        break;
    }
    if (skipRest)
        SkipTagRest();
    return 0;
}

void THtmlExtractor::EndTag(int id)
{
    switch (id) {
    case kElemAddress:
    case kElemDiv:
    case kElemFieldset:
    case kElemForm:
    case kElemLegend:
    case kElemOption:
    case kElemCaption:
        Break();
        break;
    case kElemBlockquote:
        BlockquoteEnd();
        break;
    case kElemDd:
    case kElemDt:
    case kElemLi:
        ItemEnd();
        break;
    case kElemDir:
    case kElemMenu:
    case kElemOl:
    case kElemUl:
        ListEnd();
        break;
    case kElemDl:
        DefinitionListEnd();
        break;
    case kElemPre:
        if (m_preDepth > 0)
            --m_preDepth;
        Break();
        break;
    case kElemP:
        HardLineEnd();
        break;
    case kElemTable:
        TableEnd();
        break;
    case kElemTr:
    case kElemTh:
    case kElemThead:
    case kElemTfoot:
        RowEnd();
        break;
    case kElemTd:
        ListPop();
        break;
    case kElemTextarea:
        if (m_textareaDepth > 0)
            --m_textareaDepth;
        Break();
        break;
    case kElemTitle:
        if (m_titleState == 2) {
            m_writer->PutUniChar('}', 0);
            HardLineEnd();
        }
        break;
    default:
        if (id >= kElemH1 && id <= kElemH6)
            Break();
        break;
    }
    m_titleState = 0;
    SkipTagRest();
}

// At "<": a start or end tag, or a "<" that names nothing, which removes
// everything up to the next ">".
int THtmlExtractor::Tag()
{
    const int64_t written = m_writer->GetAbsolutePos();
    int status = 0;
    if (*m_reader->GetUniPtr() == '/') {
        m_reader->IncPos(1);
        const int id = GetElemType();
        Log("Get End_tag elem type %i\r\n", id);
        EndTag(id);
    } else {
        const int id = GetElemType();
        Log("Get elem type: %i\r\n", id);
        status = StartTag(id);
    }
    m_afterTag = 1;
    if (m_writer->GetAbsolutePos() != written) {
        m_pendingSpace = 0;
        m_swallow = 1;
    }
    return status;
}

// At "&": a character reference, or an ordinary "&".
int THtmlExtractor::Reference()
{
    const uint32_t* p = m_reader->GetUniPtr();
    uint32_t code = 0;
    int recognised = 0;
    int consumed = 0;
    if (p[1] == '#') {
        if (p[2] == 'x' || p[2] == 'X') {
            m_reader->IncPos(consumed = 3);
            recognised = CvtHexChToUCS4(&code);
        } else {
            m_reader->IncPos(consumed = 2);
            recognised = CvtDecChToUCS4(&code);
        }
    } else if (isAsciiLetter(p[1])) {
        if (!m_hashBuilt) {
            LogText("CreateHash starting\r\n");
            if (!BuildHash())
                return QF_ERR_IO;
            LogText("CreateHash end\r\n");
        }
        m_reader->IncPos(consumed = 1);
        recognised = CrStringToUCS4(m_buckets, &code);
    }
    if (!recognised) {
        m_reader->DecPos(consumed);
        m_reader->IncPos(1);
        PutVisible('&');
        return 0;
    }
    // A line end written by a reference would break the list layout.
    if (m_listMode && IsReturnCode(code))
        return 0;
    if (code == 0)
        return 0; // no character: the white space around it stays as it was
    if (IsReturnCode(code)) {
        if (m_titleState == 1) {
            m_writer->PutUniChar('{', 0);
            m_titleState = 2;
        }
        m_writer->PutCRLF();
        m_afterTag = 0;
        m_pendingSpace = 0;
        m_swallow = 0;
    } else {
        PutVisible(code);
    }
    return 0;
}

int THtmlExtractor::StepCounter(int32_t* counter)
{
    if (!(m_driver->m_option & QF_OPT_WALK_LIMIT))
        return 0;
    return ++*counter > QF_WALK_LIMIT ? QF_ERR_WALK_LIMIT : 0;
}

int THtmlExtractor::Walk()
{
    // A failed write or the output limit stops the output for good, so the
    // walk ends there.
    while (!m_reader->IsEOF() && m_writer->IsOK()) {
        const int64_t at = m_reader->GetAbsolutePos();
        if (m_level == 0 && m_listsDirty)
            ResetLists();
        const uint32_t c = *m_reader->GetUniPtr();
        if (m_reader->GetCurrentRest() <= 0)
            break; // the file ended before its size said it would
        int status = 0;
        if (c == '<') {
            m_reader->IncPos(1);
            status = Tag();
        } else if (c == '&') {
            status = Reference();
        } else if (c == 0xFEFF || c == 0xFFFE) {
            m_reader->IncPos(1);
            m_afterTag = 0;
            m_pendingSpace = 0;
        } else if (m_preDepth > 0 || m_textareaDepth > 0) {
            m_reader->IncPos(1);
            if (c == 0x0D && *m_reader->GetUniPtr() == 0x0A)
                m_reader->IncPos(1);
            if (IsReturnCode(c)) {
                // The line end right after the start tag (or after a tag
                // that ended the line) is markup, not text.
                if (!(m_afterTag && m_writer->IsJustCRLF()))
                    m_writer->PutCRLF();
                m_afterTag = 0;
                m_pendingSpace = 0;
                m_swallow = 0;
            } else {
                PutVisible(c);
            }
        } else if (isWhite(c)) {
            m_reader->IncPos(1);
            if (c == 0x0D && *m_reader->GetUniPtr() == 0x0A)
                m_reader->IncPos(1);
            if (m_swallow || m_writer->IsJustCRLF())
                ; // white space after a line end or after a tag that wrote vanishes
            else if (c == ' ' ? m_writer->IsJustTab() : m_writer->IsJustSpace())
                ;
            else
                m_pendingSpace = 1;
        } else {
            m_reader->IncPos(1);
            PutVisible(c);
        }
        if (status != 0)
            return status;
        if (m_reader->GetAbsolutePos() == at) {
            // Every pass consumes a character; one that does not would
            // never end.
            if (int st = StepCounter(&m_driver->m_walkCounter))
                return st;
            if (!m_reader->IncPos(1))
                break;
        }
    }
    return 0;
}

int THtmlExtractor::Extract()
{
    IrsFindCharset();
    const std::string sniffed = m_reader->GetSrcGroupName();
    m_reader->SetSrcGroupName(m_driver->m_srcInfo->GroupName);
    if (m_reader->Reset() != 0 && sniffed != m_driver->m_srcInfo->GroupName) {
        // The converter has no table for the declared set: the page is
        // read with the set chosen before the declaration.
        m_driver->SetSourceSet(sniffed.c_str());
        m_reader->SetSrcGroupName(sniffed.c_str());
        m_reader->Reset();
    }
    if (int st = m_reader->GetError())
        return st;
    if (m_driver->m_option & QF_OPT_WALK_LIMIT) {
        m_driver->m_walkCounter = 0;
        m_driver->m_cellWalkCounter = 0;
    }
    Log("LOOP(for) %i in GetHtmTextOut starting\r\n", 1);
    int status = Walk();
    Log("LOOP(for) %i in GetHtmTextOut end\r\n", 1);
    if (m_hashBuilt) {
        LogText("killHash strarting\r\n");
        ReleaseHash();
        LogText("killHash end\r\n");
    }
    if (status != 0)
        return status;
    return m_writer->GetError();
}

} // namespace vyrhtml

// The body of a multipart message as the tree of parts MIME makes of it.
// Each part is its header block (every line up to the first empty line, in
// any order, folded or not) and its body (the lines up to the next
// delimiter of any multipart that is open). A multipart part opens a
// level of its own; a text part without a file name or an attachment
// disposition is body text at whatever level it stands; an alternative
// gives one of its texts (the HTML one where there is one); other parts
// are attachments or are passed over. Lines are read through the window,
// so a large message is never held in memory.
#include "eml_internal.h"

#include <strings.h>

#include <memory>
#include <vector>

namespace vyreml {

namespace {

// Multiparts inside multiparts: as deep as documents embedded in
// documents may nest. Deeper parts are left out, and the caller hears of it.
constexpr int kMaxDepth = 32;

enum class Role { Skip, Multipart, Text, Html, Attachment };

// One part's header block, the fields a body reader needs.
struct PartHead {
    bool lines = false;          // any header line at all
    std::string type;            // "Content-Type:" field, unfolded
    std::string disposition;     // "Content-Disposition:" field, unfolded
    std::string transfer;        // "Content-Transfer-Encoding:" field
    std::string* last = nullptr; // the field a folded line continues
};

// A held alternative: the text of one part, decoded, kept until the
// alternative ends and one of its texts is chosen.
struct Held {
    std::unique_ptr<PartData> file;
    std::string charset;
    bool undeclared = false;
};

struct Frame {
    std::string boundary;
    int32_t kind = kKindMixed; // kKindMixed, kKindAlternative, kKindRelated, kKindDigest
    Held plain, html;          // an alternative's texts
    // An alternative one of whose forms is a multipart of its own (Apple
    // Mail's HTML with pictures between its pieces): that form went out as
    // it was read, and the plain form must not follow it.
    bool formOfParts = false;
    // Until its first delimiter line the body of a multipart is its
    // preamble, which is kept: a body that holds no delimiter at all (prose
    // that names a multipart type in a header block) is the text there is.
    bool delimited = false;
    std::unique_ptr<PartData> preamble;
    bool preambleText = false;    // a line of it holds more than white space
    int32_t transfer = kXferNone; // the transfer and set of the multipart's own body
    std::string charset;
};

bool fieldNamed(const std::string& line, const char* name)
{
    const size_t n = std::strlen(name);
    return line.size() >= n && strncasecmp(line.c_str(), name, n) == 0;
}

bool startsWithText(const std::string& s, const char* what)
{
    return s.compare(0, std::strlen(what), what) == 0;
}

std::string parameter(const std::string& field, const char* name)
{
    std::string value;
    if (!field.empty())
        paramValue(field.c_str(), name, value);
    return value;
}

// The parts of a delivery report that say what became of the message: the
// status fields of each recipient and the header of the message returned.
// Both are lines of text (RFC 3464, RFC 6522), read as a plain part is.
bool isReportText(const std::string& type)
{
    return type == "message/delivery-status" || type == "text/rfc822-headers" ||
           type == "message/global-delivery-status" || type == "message/global-headers";
}

int32_t frameKind(const std::string& type)
{
    if (type == "multipart/alternative")
        return kKindAlternative;
    if (type == "multipart/related")
        return kKindRelated;
    if (type == "multipart/digest")
        return kKindDigest;
    return kKindMixed;
}

class MimeWalk
{
public:
    explicit MimeWalk(EmlHobj* h) : h_(h) {}

    int run()
    {
        Frame top;
        top.boundary = h_->fullBoundary.empty() ? h_->boundary : h_->fullBoundary;
        switch (h_->contentKind) {
        case kKindAlternative:
            top.kind = kKindAlternative;
            break;
        case kKindRelated:
            top.kind = kKindRelated;
            break;
        case kKindDigest:
            top.kind = kKindDigest;
            break;
        default:
            top.kind = kKindMixed;
        }
        // The message's header block may end at the first delimiter itself.
        top.delimited = h_->headerAtDelimiter;
        top.transfer = h_->transferEnc;
        top.charset = h_->charset;
        frames_.push_back(std::move(top));
        state_ = h_->headerAtDelimiter ? State::Header : State::Skip;
        bool atLineStart = true;
        int st = QF_OK;
        while (st == QF_OK && !done_ && nextLine()) {
            const std::string& line = h_->line;
            const bool startsLine = atLineStart;
            atLineStart = h_->lineEnded != 0;
            // A stored message carries its lines as written: a lone "."
            // is a line of text like any other, wherever it stands.
            if (startsLine && line.size() >= 2 && line[0] == '-' && line[1] == '-') {
                bool closing = false;
                const int k = delimiterOf(line, closing);
                if (k >= 0) {
                    st = delimiter(static_cast<size_t>(k), closing);
                    continue;
                }
            }
            switch (state_) {
            case State::Skip:
                st = preambleLine(line);
                break;
            case State::Header:
                st = headerLine(line, startsLine);
                break;
            case State::Body:
                st = bodyLine(line.data(), line.size());
                break;
            }
            if (st == QF_OK && h_->limitHit)
                break;
        }
        if (h_->ioStatus)
            return h_->ioStatus;
        // The window is used up: the driver reads no further window.
        h_->winBase = h_->fileSize;
        h_->winPos = 0;
        h_->winLen = 0;
        if (h_->limitHit)
            return st; // the output is full: what is held goes with the walk
        // The file ends: what is open ends with it.
        if (st == QF_OK)
            st = endLeaf();
        while (st == QF_OK && !frames_.empty())
            st = closeFrame();
        return st;
    }

private:
    enum class State { Skip, Header, Body };

    bool nextLine()
    {
        if (h_->winBase + h_->winPos >= h_->fileSize)
            return false;
        readLine(h_, kLineCap);
        return h_->ioStatus == 0;
    }

    // The open multipart whose delimiter the line is (the innermost one
    // first: a nested multipart may reuse the boundary of the one around
    // it), -1 for none.
    int delimiterOf(const std::string& line, bool& closing) const
    {
        for (size_t k = frames_.size(); k-- > 0;)
            if (isDelimiter(line, frames_[k].boundary, &closing))
                return static_cast<int>(k);
        return -1;
    }

    // A line the walk passes over: the preamble of a multipart that has
    // shown no delimiter yet is kept, as its body's text.
    int preambleLine(const std::string& line)
    {
        Frame& f = frames_.back();
        if (f.delimited)
            return QF_OK;
        if (!f.preamble) {
            f.preamble.reset(new PartData);
            f.preamble->begin(h_, "");
        }
        if (line.find_first_not_of(" \t") != std::string::npos)
            f.preambleText = true;
        return writeBodyLine(h_, line.data(), line.size(), f.transfer, f.preamble.get(),
                             h_->lineEnded != 0);
    }

    int delimiter(size_t k, bool closing)
    {
        frames_[k].delimited = true;
        frames_[k].preamble.reset();
        int st = endLeaf();
        // Multiparts inside this one that were never closed end here.
        while (st == QF_OK && frames_.size() > k + 1)
            st = closeFrame();
        if (st != QF_OK)
            return st;
        if (closing) {
            st = closeFrame();
            // The rest of the part that held the closed multipart.
            state_ = State::Skip;
            if (frames_.empty())
                done_ = true; // the message's own multipart is closed
            return st;
        }
        head_ = PartHead();
        state_ = State::Header;
        return QF_OK;
    }

    int headerLine(const std::string& line, bool startsLine)
    {
        if (startsLine && line.empty() && h_->lineEnded)
            return beginBody(); // the empty line that ends the block
        if (!startsLine || (line[0] == ' ' || line[0] == '\t')) {
            // A folded line (its white space kept), or the rest of a line
            // too long for one piece.
            if (head_.last)
                appendCapped(*head_.last, line);
            return QF_OK;
        }
        // A line that is no header field ends a block that lacks its empty
        // line; the line is the body's first.
        const size_t colon = line.find(':');
        bool field = colon != std::string::npos && colon > 0;
        for (size_t p = 0; field && p < colon; ++p)
            field = static_cast<unsigned char>(line[p]) > 32 &&
                    static_cast<unsigned char>(line[p]) < 127;
        if (!field) {
            int st = beginBody();
            if (st == QF_OK && state_ == State::Body)
                st = bodyLine(line.data(), line.size());
            return st;
        }
        head_.lines = true;
        head_.last = nullptr;
        // The first of each field counts, as a reader takes it.
        if (fieldNamed(line, "Content-Type:") && head_.type.empty())
            head_.last = &(head_.type = line);
        else if (fieldNamed(line, "Content-Disposition:") && head_.disposition.empty())
            head_.last = &(head_.disposition = line);
        else if (fieldNamed(line, "Content-Transfer-Encoding:") && head_.transfer.empty())
            head_.last = &(head_.transfer = line);
        return QF_OK;
    }

    // A field is held up to kLineCap; the caller hears of a cut.
    void appendCapped(std::string& field, const std::string& piece)
    {
        if (field.size() + piece.size() <= kLineCap) {
            field += piece;
            return;
        }
        field.append(piece, 0, kLineCap - std::min(kLineCap, field.size()));
        reportFieldCut(h_);
    }

    // The innermost alternative the texts of the current level are
    // alternatives of (related parts inside an alternative belong to it),
    // or none.
    Frame* holder()
    {
        for (size_t k = frames_.size(); k-- > 0;) {
            if (frames_[k].kind == kKindAlternative)
                return &frames_[k];
            if (frames_[k].kind != kKindRelated)
                return nullptr;
        }
        return nullptr;
    }

    // Alternatives and related parts hold the texts of a message in other
    // forms and the pictures its HTML shows: only their texts are read.
    bool inAlternativeForms() const
    {
        const int32_t k = frames_.back().kind;
        return k == kKindAlternative || k == kKindRelated;
    }

    int beginBody()
    {
        const int32_t frameKindHere = frames_.back().kind;
        std::string type = head_.type.empty() ? std::string() : mediaTypeOf(head_.type);
        if (type.empty())
            type = frameKindHere == kKindDigest ? "message/rfc822" : "text/plain";
        const std::string boundary = parameter(head_.type, "boundary");
        const bool namedType =
            !head_.type.empty() && (strcasestr(head_.type.c_str(), "name=") != nullptr ||
                                    strcasestr(head_.type.c_str(), "name*") != nullptr);
        const bool namedFile = namesAFile(head_.disposition.c_str());
        const bool attachment = dispositionIsAttachment(head_.disposition.c_str());
        transfer_ =
            head_.transfer.empty()
                ? kXferNone
                : transferOf(head_.transfer.c_str() + std::strlen("Content-Transfer-Encoding:"));
        resetDecoders(h_);
        h_->qpBuf.clear();
        message_ = false;

        Role role = Role::Skip;
        if (startsWithText(type, "multipart/")) {
            role = boundary.empty() ? Role::Skip : Role::Multipart;
        } else if (type == "message/rfc822") {
            role = Role::Attachment;
            message_ = true;
        } else if (attachment || namedFile || namedType) {
            role = Role::Attachment;
        } else if (type == "text/plain" || isReportText(type)) {
            role = Role::Text;
        } else if (type == "text/html" || type == "text/enriched") {
            role = Role::Html;
        } else if (startsWithText(type, "application")) {
            // Data without a name is an attachment as well, stored and
            // named as an attached message.
            role = Role::Attachment;
            message_ = true;
        }
        if (role == Role::Attachment && inAlternativeForms())
            role = Role::Skip;
        if (role == Role::Attachment && startsWithText(type, "application"))
            message_ = true;

        switch (role) {
        case Role::Multipart:
            if (frames_.size() >= static_cast<size_t>(kMaxDepth)) {
                reportDepthCut();
                state_ = State::Skip;
                return QF_OK;
            }
            if (frames_.back().kind == kKindAlternative && frameKind(type) != kKindAlternative &&
                frameKind(type) != kKindRelated)
                frames_.back().formOfParts = true;
            frames_.push_back(Frame());
            frames_.back().boundary = boundary;
            frames_.back().kind = frameKind(type);
            frames_.back().transfer = transfer_;
            frames_.back().charset = parameter(head_.type, "charset");
            state_ = State::Skip; // its preamble
            return QF_OK;
        case Role::Text:
        case Role::Html:
            role_ = role;
            takeCharset(!head_.lines || head_.type.empty(),
                        startsWithText(type, "message/global") ? "UTF-8" : nullptr);
            state_ = State::Body;
            return QF_OK;
        case Role::Attachment:
            role_ = role;
            state_ = State::Body;
            return startAttachment(frameKindHere == kKindDigest && message_);
        case Role::Skip:
            break;
        }
        state_ = State::Skip;
        return QF_OK;
    }

    // The part's charset becomes current; a part without header lines (or
    // without a type) is text/plain in US-ASCII, read as undeclared so that
    // 8-bit bytes are not lost.
    void takeCharset(bool defaulted, const char* typeSet)
    {
        // The internationalised report types are UTF-8 (RFC 6533).
        std::string set = parameter(head_.type, "charset");
        if (set.empty() && typeSet)
            set = typeSet;
        charset_ = set;
        if (!set.empty()) {
            char copy[32] = {};
            copyField(copy, sizeof copy, set.data(), set.size());
            setCurrentCharset(h_, copy);
        } else if (defaulted) {
            readAsUndeclared(h_);
        } else {
            h_->sniffSet = false; // the set last current, as the part declares none
        }
    }

    int startAttachment(bool namedBySubject)
    {
        ++h_->attachCount;
        attachWanted_ = (h_->option1() & kOpt1Attach) != 0;
        // A digest entry is named after its Subject line, which comes with
        // the entry's own header block: its labels wait for it.
        pendingLabels_ = namedBySubject;
        subject_.clear();
        inEntryHead_ = namedBySubject;
        if (attachWanted_)
            file_.beginAttachment(h_, message_ ? ".eml" : "");
        if (namedBySubject)
            return QF_OK;
        return attachmentLabels(h_, head_.disposition, head_.type, message_);
    }

    int bodyLine(const char* line, size_t n)
    {
        switch (role_) {
        case Role::Text:
            if (!file_.exists())
                file_.begin(h_, "");
            return writeBodyLine(h_, line, n, transfer_, &file_, h_->lineEnded != 0);
        case Role::Html:
            if (!file_.exists()) {
                if (n == 0)
                    return QF_OK; // empty lines before the page mean nothing
                int st = openHtml();
                if (st != QF_OK)
                    return st;
            }
            return writeBodyLine(h_, line, n, transfer_, &file_, h_->lineEnded != 0);
        case Role::Attachment:
            if (inEntryHead_) {
                if (n == 0) {
                    inEntryHead_ = false;
                } else if (subject_.empty() && fieldNamed(std::string(line, n), "Subject:")) {
                    subject_.assign(line + 8, n - 8);
                }
                if (pendingLabels_ && (!inEntryHead_ || !subject_.empty())) {
                    pendingLabels_ = false;
                    int st = entryLabels();
                    if (st != QF_OK)
                        return st;
                }
            }
            if (!file_.exists())
                return QF_OK; // not asked for
            return writeBodyLine(h_, line, n, transfer_, &file_, h_->lineEnded != 0);
        default:
            return QF_OK;
        }
    }

    // A text attachment goes to the dispatcher in the set its label names:
    // the plain-text reader there guesses among the few sets it knows,
    // where the label is the sender's word. Types whose text may name its
    // own set (HTML, XML, RTF) are handed over as they are.
    int relabelText()
    {
        if (message_ || head_.type.empty())
            return QF_OK;
        const std::string type = mediaTypeOf(head_.type);
        if (!startsWithText(type, "text/") || type == "text/html" || type == "text/xml" ||
            type == "text/rtf" ||
            (type.size() > 4 && type.compare(type.size() - 4, 4, "+xml") == 0))
            return QF_OK;
        const std::string label = parameter(head_.type, "charset");
        if (label.empty())
            return QF_OK;
        // A label nobody knows leaves the guess to the reader.
        const char* set = VYR_LookupCharsetLabel(label.c_str());
        if (!set)
            return QF_OK;
        int st = finishPartFile(h_, file_);
        if (st != QF_OK)
            return st;
        return relabelToUtf8(h_, file_, set);
    }

    int entryLabels()
    {
        std::string name = subject_.empty() ? std::string("attachment") : subject_;
        name += ".eml";
        return attachmentLabelsNamed(h_, name);
    }

    // The HTML element in front makes the file HTML to format detection
    // whatever elements the part holds (a single DIV is as much HTML as a
    // page); the META element names the set of the part.
    int openHtml()
    {
        file_.begin(h_, ".htm");
        if (utf7OrHz())
            return QF_OK; // declared when the page is handed on in UTF-8
        std::string d = "<HTML><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html;charset=";
        d.append(charset_.data(), std::min<size_t>(charset_.size(), 31));
        d += "\">";
        return file_.write(d.data(), d.size());
    }

    bool utf7OrHz() const
    {
        const char* decoder = VYR_LookupCharsetLabel(charset_.c_str());
        return decoder &&
               (std::strcmp(decoder, "UTF-7") == 0 || std::strcmp(decoder, "HZ-GB-2312") == 0);
    }

    // The end of the part being read: its text, page or attachment goes
    // out, or waits in its alternative.
    int endLeaf()
    {
        const State was = state_;
        state_ = State::Skip;
        if (was != State::Body)
            return QF_OK;
        const Role role = role_;
        role_ = Role::Skip;
        if (role == Role::Attachment) {
            if (pendingLabels_) {
                pendingLabels_ = false;
                int st = entryLabels();
                if (st != QF_OK) {
                    file_.discard();
                    return st;
                }
            }
            inEntryHead_ = false;
            if (!attachWanted_ || !file_.exists())
                return QF_OK;
            int st = relabelText();
            if (st != QF_OK) {
                file_.discard();
                return st;
            }
            return attachmentHandoff(h_, file_);
        }
        if (!file_.exists())
            return QF_OK;
        int st = finishPartFile(h_, file_);
        if (st != QF_OK)
            return st;
        if (role == Role::Html && utf7OrHz()) {
            st = pageInUtf8();
            if (st != QF_OK)
                return st;
        }
        resetDecoders(h_);
        return hold(role == Role::Html, file_);
    }

    // A part's text or page goes out, or waits in the alternative it is a
    // form of.
    int hold(bool html, PartData& part)
    {
        Held held;
        held.file.reset(new PartData);
        held.file->take(part);
        held.charset = h_->curCharset;
        held.undeclared = h_->sniffSet;
        if (Frame* alt = holder()) {
            (html ? alt->html : alt->plain) = std::move(held);
            return QF_OK;
        }
        return html ? emitHtml(held) : emitText(held);
    }

    // UTF-7 and HZ pages are handed over as UTF-8, which every HTML reader
    // knows.
    int pageInUtf8()
    {
        std::string data;
        if (!file_.readAll(data)) {
            file_.discard();
            return QF_ERR_MEMORY;
        }
        file_.discard();
        PartData utf8;
        utf8.begin(h_, ".htm");
        const std::string d =
            "<HTML><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html;charset=utf-8\">";
        int st = utf8.write(d.data(), d.size());
        if (st == QF_OK)
            st = writeTextUtf8(h_, h_->curCharset, data.data(), data.size(), &utf8);
        if (st != QF_OK)
            return st;
        file_.take(utf8);
        return QF_OK;
    }

    int emitText(Held& held)
    {
        copyField(h_->curCharset, sizeof h_->curCharset, held.charset.data(), held.charset.size());
        h_->sniffSet = held.undeclared;
        int st = flushTextFile(h_, *held.file, true);
        held.file.reset();
        return st == QF_ERR_LIMIT ? QF_OK : st;
    }

    int emitHtml(Held& held)
    {
        int st = htmlHandoff(h_, *held.file);
        held.file.reset();
        return st;
    }

    // The innermost multipart ends: an alternative gives its HTML text,
    // else its plain one, to the output or to the alternative it is one
    // form of.
    int closeFrame()
    {
        Frame frame = std::move(frames_.back());
        frames_.pop_back();
        if (!frame.delimited && frame.preamble && frame.preambleText)
            return preambleAsText(frame);
        if (frame.kind != kKindAlternative || frame.formOfParts)
            return QF_OK;
        Held* chosen = frame.html.file ? &frame.html : frame.plain.file ? &frame.plain : nullptr;
        if (!chosen)
            return QF_OK;
        const bool html = chosen == &frame.html;
        if (Frame* outer = holder()) {
            (html ? outer->html : outer->plain) = std::move(*chosen);
            return QF_OK;
        }
        return html ? emitHtml(*chosen) : emitText(*chosen);
    }

    // A multipart whose body held no delimiter line: its body is read as
    // the text of a plain part in the set the multipart names.
    int preambleAsText(Frame& frame)
    {
        int st = finishPartFile(h_, *frame.preamble);
        if (st != QF_OK)
            return st;
        if (!frame.charset.empty()) {
            char copy[32] = {};
            copyField(copy, sizeof copy, frame.charset.data(), frame.charset.size());
            setCurrentCharset(h_, copy);
        } else {
            readAsUndeclared(h_);
        }
        resetDecoders(h_);
        return hold(false, *frame.preamble);
    }

    void reportDepthCut()
    {
        reportCut(h_, depthReported_,
                  "Multipart parts nested deeper than %lld levels were left out; their text is "
                  "missing.",
                  kMaxDepth);
    }

    EmlHobj* h_;
    std::vector<Frame> frames_;
    State state_ = State::Skip;
    PartHead head_;
    Role role_ = Role::Skip;
    int32_t transfer_ = kXferNone;
    std::string charset_;
    bool message_ = false;
    bool attachWanted_ = false;
    bool pendingLabels_ = false;
    bool inEntryHead_ = false;
    std::string subject_;
    PartData file_;
    bool done_ = false;
    bool depthReported_ = false;
};

} // namespace

int mimeWalk(EmlHobj* h)
{
    MimeWalk walk(h);
    return walk.run();
}

} // namespace vyreml

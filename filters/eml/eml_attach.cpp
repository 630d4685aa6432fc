// Attachments and digest entries: each is decoded into a file of its own
// named after the mail file, announced by two label lines and handed to
// the dispatcher, whose filter appends the attachment's text.
#include "eml_internal.h"

#include <strings.h>

namespace vyreml {

namespace {

bool labels(EmlHobj* h)
{
    return (h->option1() & kOpt1Attach) && !(h->option1() & kOpt1NoLabels);
}

int numberLabel(EmlHobj* h)
{
    WriteCRLFToFile(h);
    WriteNum(h);
    std::string label = "Attach";
    label.append(h->numText, static_cast<size_t>(h->numLen));
    label += ":";
    int st = writeText(h, "ISO-8859-1", label.data(), label.size());
    return st == QF_ERR_LIMIT ? QF_OK : st;
}

// An attachment's name: RFC 2047 words in it decoded, or, given the set
// of an RFC 2231 name, its bytes in that set. A plain name of the same part
// stands in for an RFC 2231 name in a set the converter cannot read.
struct AttachName {
    std::string text;
    std::string set;
    std::string plain;
};

int nameLabel(EmlHobj* h, const AttachName& name)
{
    WriteCRLFToFile(h);
    int st = writeText(h, "ISO-8859-1", "attachmemt_name: ", 17);
    if (st != QF_OK && st != QF_ERR_LIMIT)
        return st;
    if (name.set.empty()) {
        st = analyzeSpecialName(h, name.text.c_str(), 1);
    } else {
        char set[32] = {};
        copyField(set, sizeof set, name.set.data(), name.set.size());
        TranType(h, set);
        bool known = false;
        st = writeTextInNamedSet(h, set, name.text.data(), name.text.size(), known);
        // Without a plain name the bytes are read as undeclared 8-bit
        // header text is: a name is never left empty.
        if (!known && !name.plain.empty())
            st = analyzeSpecialName(h, name.plain.c_str(), 1);
        else if (!known)
            st = writeText(h, undeclaredHeaderSet(h, name.text.data(), name.text.size()),
                           name.text.data(), name.text.size());
    }
    h->inHeaderValue = 0;
    if (st != QF_OK && st != QF_ERR_LIMIT)
        return st;
    WriteCRLFToFile(h);
    WriteCRLFToFile(h);
    return QF_OK;
}

// One bad attachment must not keep the message's own text from the caller:
// it is left out, logged, and the caller hears of it once.
void attachmentLeftOut(EmlHobj* h, int code)
{
    vyr_logfprintf(h->ti.Option, h->logHandle,
                   "attachment failed with %d; the message goes on without it\r\n", code);
    qf_ReportError(h->errCallback, h->fen, kEngineTag, code, QF_OK);
}

int attachHandoff(EmlHobj* h, PartData& file)
{
    const int fin = finishPartFile(h, file);
    if (fin != QF_OK)
        return fin;
    const char* path = file.toFile();
    if (!path) {
        file.discard();
        return QF_ERR_OPEN_INPUT;
    }
    h->fen->ChildNo = h->attachCount - 1;
    const uint32_t o1 = h->option1();
    if (o1 & kOpt1Count)
        h->fen->OutBytes = static_cast<int64_t>(h->bytesWritten);
    int st = QF_OK;
    if (!(o1 & kOpt1NoHandoff))
        st = insertChild(h, path, h->ti);
    if (st == QF_ERR_LIMIT)
        h->limitHit = 1;
    if (st == QF_ERR_LIMIT && !(o1 & kOpt1Defer)) {
        file.discard();
        return st;
    }
    if (st != QF_OK) {
        if (o1 & kOpt1Defer)
            h->deferredStatus = st;
        else
            attachmentLeftOut(h, st);
    }
    file.discard();
    // The attachment's text ends its line; a limit reached here ends the
    // reading as it does anywhere else.
    return endPart(h);
}

// A parameter's plain value; empty without one.
std::string plainParameter(const std::string& field, const char* name)
{
    std::string value;
    if (!field.empty())
        paramValue(field.c_str(), name, value);
    return value;
}

// An attachment's name from its header block: the file name of its
// disposition (an RFC 2231 name first, with the plain one beside it for a
// set nobody knows), else the name its type gives, else a name by kind.
AttachName attachmentName(const std::string& disposition, const std::string& type, bool message)
{
    struct Source {
        const std::string* field;
        const char* param;
    };
    const Source sources[] = {{&disposition, "filename"}, {&type, "filename"}, {&type, "name"}};
    for (const Source& src : sources) {
        const std::string& f = *src.field;
        if (f.empty())
            continue;
        AttachName ext;
        const std::string star = std::string(src.param) + "*";
        if (strcasestr(f.c_str(), star.c_str()) &&
            extendedParamValue(f.c_str(), src.param, ext.text, ext.set)) {
            ext.plain = plainParameter(f, src.param);
            if (ext.plain.empty())
                ext.plain = plainParameter(type, "name");
            return ext;
        }
        std::string plain = plainParameter(f, src.param);
        if (!plain.empty())
            return {plain, std::string(), std::string()};
    }
    return {message ? "attachment.eml" : "attachment", std::string(), std::string()};
}

} // namespace

int attachmentLabels(EmlHobj* h, const std::string& disposition, const std::string& type,
                     bool message)
{
    if (!labels(h))
        return QF_OK;
    int st = numberLabel(h);
    if (st != QF_OK)
        return st;
    return nameLabel(h, attachmentName(disposition, type, message));
}

int attachmentLabelsNamed(EmlHobj* h, const std::string& name)
{
    if (!labels(h))
        return QF_OK;
    int st = numberLabel(h);
    if (st != QF_OK)
        return st;
    return nameLabel(h, {name, std::string(), std::string()});
}

int attachmentHandoff(EmlHobj* h, PartData& file)
{
    return attachHandoff(h, file);
}

void WriteNum(EmlHobj* h)
{
    std::memset(h->numText, 0, sizeof h->numText);
    h->numLen = 0;
    if (h->attachCount < 0 || h->attachCount > 9999)
        return;
    h->numLen = std::snprintf(h->numText, sizeof h->numText, "%d", h->attachCount);
}

} // namespace vyreml

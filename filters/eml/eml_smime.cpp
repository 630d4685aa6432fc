// A single body that is no text: an opaque signed message (RFC 8551
// 3.5.2), whose content is read as the message's body, or any other
// part of its own, listed as an attachment.
#include "eml_internal.h"

namespace vyreml {

namespace {

// A signed message is held whole while its content is looked for; a larger
// one is listed as an attachment, and the caller hears that its text was
// not read.
constexpr uint64_t kMaxSignedBytes = uint64_t(64) << 20;
// Signed messages inside signed messages (a message signed, then signed
// again by a gateway): deeper ones are listed as attachments.
constexpr int kMaxInnerDepth = 4;

bool isPkcs7Mime(const std::string& typeField)
{
    const std::string type = mediaTypeOf(typeField);
    return type == "application/pkcs7-mime" || type == "application/x-pkcs7-mime";
}

// The message's header values while a content inside it is read.
struct OuterMessage {
    FILE* inFile;
    int64_t fileSize;
    std::vector<char> buff;
    char boundary[80];
    int32_t contentKind;
    char charset[32];
    int32_t transferEnc;
    std::string fullBoundary;
    bool headerAtDelimiter;
    std::string messageType;
    std::string messageDisposition;

    explicit OuterMessage(EmlHobj* h)
        : inFile(h->inFile), fileSize(h->fileSize), contentKind(h->contentKind),
          transferEnc(h->transferEnc), headerAtDelimiter(h->headerAtDelimiter)
    {
        buff.swap(h->buff);
        std::memcpy(boundary, h->boundary, sizeof boundary);
        std::memcpy(charset, h->charset, sizeof charset);
        fullBoundary.swap(h->fullBoundary);
        messageType.swap(h->messageType);
        messageDisposition.swap(h->messageDisposition);
        std::memset(h->boundary, 0, sizeof h->boundary);
        std::memset(h->charset, 0, sizeof h->charset);
        h->contentKind = kKindNone;
        h->transferEnc = kXferNone;
        h->headerAtDelimiter = false;
    }

    // The message is read to its end: the window stands behind it.
    void restore(EmlHobj* h)
    {
        h->inFile = inFile;
        h->fileSize = fileSize;
        h->buff.swap(buff);
        std::memcpy(h->boundary, boundary, sizeof boundary);
        std::memcpy(h->charset, charset, sizeof charset);
        h->contentKind = contentKind;
        h->transferEnc = transferEnc;
        h->fullBoundary.swap(fullBoundary);
        h->headerAtDelimiter = headerAtDelimiter;
        h->messageType.swap(messageType);
        h->messageDisposition.swap(messageDisposition);
        h->winBase = fileSize;
        h->winPos = 0;
        h->winLen = 0;
        h->lastWindow = 1;
    }
};

// The signed content read as the message's body: its header block gives
// its media type, boundary, charset and transfer encoding, and the body
// walk reads it from a file of its own as it reads a message's body.
int readSignedContent(EmlHobj* h, const std::string& entity)
{
    qfmail::TempFile file;
    if (!file.create((h->option1() & kOpt1TmpFromFen) ? h->fen : nullptr, ".eml"))
        return QF_ERR_OPEN_INPUT;
    if (!entity.empty() &&
        std::fwrite(entity.data(), 1, entity.size(), file.file()) != entity.size())
        return QF_ERR_WRITE;
    if (file.close() != 0 || !file.reopen("rb"))
        return QF_ERR_OPEN_INPUT;
    OuterMessage outer(h);
    h->inFile = file.file();
    h->fileSize = static_cast<int64_t>(entity.size());
    h->lastWindow = 0;
    ++h->innerDepth;
    int st = loadWindow(h, 0);
    if (st == QF_OK && h->ioStatus == 0)
        st = readEntityHeader(h);
    if (st == QF_OK) {
        resetDecoders(h);
        h->qpBuf.clear();
        st = readBody(h);
    }
    --h->innerDepth;
    outer.restore(h);
    return st;
}

} // namespace

bool singlePartWanted(EmlHobj* h)
{
    return (h->option1() & kOpt1Attach) || isPkcs7Mime(h->messageType);
}

int singlePartBody(EmlHobj* h, bool application)
{
    PartData& part = h->pendingPart;
    if (!part.exists())
        return endPart(h);
    int st = finishPartFile(h, part);
    if (st != QF_OK)
        return st;
    if (isPkcs7Mime(h->messageType) && h->innerDepth < kMaxInnerDepth) {
        if (part.size() > kMaxSignedBytes) {
            reportCut(h, h->signedCutReported,
                      "A signed message larger than %lld bytes was not read for its content; it "
                      "is listed as an attachment.",
                      static_cast<long long>(kMaxSignedBytes));
        } else {
            std::string ber, entity;
            if (!part.readAll(ber)) {
                part.discard();
                return QF_ERR_MEMORY;
            }
            if (signedContentOf(ber, entity)) {
                part.discard();
                std::string().swap(ber);
                return readSignedContent(h, entity);
            }
        }
    }
    // Any other body, and a signed one whose content cannot be read
    // (encrypted, compressed, damaged): the part is listed as an
    // attachment.
    if (!(h->option1() & kOpt1Attach)) {
        part.discard();
        return endPart(h);
    }
    ++h->attachCount;
    st = attachmentLabels(h, h->messageDisposition, h->messageType, application);
    if (st != QF_OK) {
        part.discard();
        return st;
    }
    return attachmentHandoff(h, part);
}

} // namespace vyreml

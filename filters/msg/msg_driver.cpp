// The driver GetTextzqz: the header lines and the body collected in a text
// file, copied into the output, then the attachments walked. An attached
// message runs the driver again, so its header, body and attachments
// follow in the same output.
#include "msg_internal.h"
#include "vyr_oscomm.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace vyrmsg {

namespace {

void logText(MsgCtx* c, const char* text)
{
    vyr_logfprintf(c->ti.Option, c->fen ? c->fen->LogHandle : nullptr, "%s", text);
}

std::string WriteNum(int value)
{
    if (value < 0 || value > 9999)
        return std::string();
    return std::to_string(value);
}

// The label line of an attachment: "\rAttach<n>:\r attachmemt_name:" and
// the name, counted when written into a temporary file, then copied into
// the output with one line end.
void mainFileAppend(MsgCtx* c, Stream& name, int ordinal, FILE* out, char* buf, TextKind kind)
{
    qfmail::TempFile t1;
    if (!createTemp(c, t1, ""))
        return;
    std::string label = "\rAttach" + WriteNum(ordinal) + ":\r attachmemt_name:";
    writeLabel(c, label.c_str(), t1.file());
    std::memset(buf, 0, 2048 + 2);
    int got = name ? name.read(buf, 2048) : 0;
    if (got > 0)
        WriteStrToFile(c, buf, static_cast<size_t>(got), t1.file(), 0, kind == kUtf16);
    if (t1.close() != 0 || !t1.reopen("rb"))
        return;
    iXchgFile(c, t1.file(), out, 0x3FFFFFFF, false);
}

std::string baseNameOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The file an attachment's data goes into: the message file's name in the
// directory of the temporary files, made unique by a number.
bool createAttachFile(MsgCtx* c, qfmail::TempFile& f)
{
    char tmp[1024] = {};
    bool fromFen = (c->option1() & kOpt1TmpFromFen) && c->fen;
    if (!(fromFen ? VYR_ASC_tmpnam1(c->fen, tmp) : VYR_ASC_tmpnam(tmp)))
        return false;
    std::string dir(tmp);
    VYR_ASC_remove(tmp);
    dir.resize(dir.rfind('/') + 1);
    std::string name = baseNameOf(c->srcPath[0] ? c->srcPath : (c->fen ? c->fen->OutPath : ""));
    if (name.empty())
        name = "attach";
    return f.createNumbered(dir + name, true, "");
}

// A child that writes an output of its own names it by the number in its
// parent's record: numbered in the order the attachments are handed on,
// their files list in that order too. The number of the label line alone
// missed attachments without a label, so that one name was claimed twice
// and the second ("-0-1") sorted before the first ("-0"); attached
// messages count on from their parent's attachments for the same reason.
void numberChild(MsgCtx* c)
{
    c->fen->ChildNo = c->childrenHanded++;
}

int handOverFile(MsgCtx* c, const char* path, FILE* out)
{
    FEN* fen = c->fen;
    numberChild(c);
    fen->OutBytes = static_cast<int64_t>(c->bytesWritten);
    int st;
    if (c->streamMode) {
        st = VYR_GetInsertFileTextStreamWithErrCallback(path, c->outStream, &c->ti, fen,
                                                        c->errCallback);
    } else {
        FILE* target = (c->option1() & kOpt1Count) ? out : nullptr;
        if (target)
            std::fflush(target);
        st = VYR_GetInsertFileTextWithErrCallback(path, target, &c->ti, fen, c->errCallback);
    }
    c->lastChild = st;
    if (fen->OutBytes >= 0)
        c->bytesWritten = static_cast<uint64_t>(fen->OutBytes);
    return st;
}

int handOverStorage(MsgCtx* c, tag_VYR_STORAGE* obj, FILE* out)
{
    FEN* fen = c->fen;
    numberChild(c);
    fen->OutBytes = static_cast<int64_t>(c->bytesWritten);
    int st;
    if (c->streamMode) {
        st = VYR_GetOleTextStreamWithErrCallback(obj, c->outStream, &c->ti, fen, c->errCallback);
    } else {
        if (out)
            std::fflush(out);
        st = VYR_GetOleTextWithErrCallback(obj, out, &c->ti, fen, c->errCallback);
    }
    c->lastChild = st;
    if (fen->OutBytes >= 0)
        c->bytesWritten = static_cast<uint64_t>(fen->OutBytes);
    return st;
}

// One bad attachment or object must not keep the message's own text from
// the caller: it is left out, logged, and the caller hears of it once.
void partLeftOut(MsgCtx* c, int code)
{
    vyr_logfprintf(c->ti.Option, c->fen ? c->fen->LogHandle : nullptr,
                   "attachment failed with %d; the message goes on without it\r\n", code);
    qf_ReportError(c->errCallback, c->fen, kEngineTag, code, QF_OK);
}

int copyStream(Stream& s, qfmail::TempFile& f, char* buf)
{
    s.rewind();
    for (;;) {
        int got = s.read(buf, 512);
        if (got > 0 &&
            std::fwrite(buf, 1, static_cast<size_t>(got), f.file()) != static_cast<size_t>(got))
            return QF_ERR_WRITE;
        if (got < 512)
            break;
    }
    return f.close() == 0 ? QF_OK : QF_ERR_WRITE;
}

} // namespace

bool createTemp(MsgCtx* c, qfmail::TempFile& f, const char* ext)
{
    bool fromFen = (c->option1() & kOpt1TmpFromFen) && c->fen;
    return f.create(fromFen ? c->fen : nullptr, ext);
}

std::vector<std::pair<uint32_t, std::string>> numberedStorages(tag_VYR_STORAGE* st,
                                                               const char* prefix)
{
    // Every storage named prefix and eight hexadecimal digits, in the order
    // of their numbers, gaps and large numbers included.
    const size_t plen = std::strlen(prefix);
    std::vector<std::pair<uint32_t, std::string>> found;
    char name[256];
    for (int i = 0; i < 1000000; ++i) {
        int type = 0;
        if (!VYR_2OLEenumChild(st, i, name, sizeof name, &type))
            break;
        if (type != 1 || std::strncmp(name, prefix, plen) != 0 || std::strlen(name) != plen + 8)
            continue;
        bool hex = true;
        for (size_t k = plen; k < plen + 8 && hex; ++k)
            hex = std::isxdigit(static_cast<unsigned char>(name[k])) != 0;
        if (hex)
            found.emplace_back(static_cast<uint32_t>(std::strtoul(name + plen, nullptr, 16)), name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::pair<uint32_t, std::string>> attachmentStorages(tag_VYR_STORAGE* st)
{
    return numberedStorages(st, "__attach_version1.0_#");
}

int iXchgFile(MsgCtx* c, FILE* in, FILE* out, uint64_t limit, bool noCut)
{
    if (std::fseek(in, 0, SEEK_END) != 0)
        return QF_ERR_OPEN_INPUT;
    const long end = std::ftell(in);
    const uint64_t size = end > 0 ? static_cast<uint64_t>(end) : 0;
    uint64_t n = size;
    int st = QF_OK;
    std::string data;
    try {
        data.resize(static_cast<size_t>(size));
    } catch (...) {
        return QF_ERR_MEMORY;
    }
    std::rewind(in);
    if (size && std::fread(&data[0], 1, data.size(), in) != data.size())
        return QF_ERR_OPEN_INPUT;
    if (!noCut && size > limit) {
        // Two bytes stay for the line end; the cut falls between characters.
        const uint64_t room = limit >= 2 ? limit - 2 : 0;
        n = static_cast<uint64_t>(
            std::max(0, CutStr(data.data(), static_cast<int>(std::min<uint64_t>(size, room + 16)),
                               static_cast<int>(std::min<uint64_t>(room, INT_MAX - 64)), &c->ti)));
        st = QF_ERR_LIMIT;
    }
    // The bytes were converted and counted when they were written into the
    // temporary file: they go out unchanged and are not counted again.
    if (c->streamMode) {
        for (uint64_t p = 0; p < n;) {
            uint32_t k = static_cast<uint32_t>(std::min<uint64_t>(n - p, 1u << 30));
            if (VYR_WriteStream(c->outStream, k, data.data() + p) != 0) {
                st = QF_ERR_WRITE;
                c->writeFailed = QF_ERR_WRITE;
                break;
            }
            p += k;
        }
    } else if (n && (!out || std::fwrite(data.data(), 1, static_cast<size_t>(n), out) != n)) {
        st = QF_ERR_WRITE;
        c->writeFailed = QF_ERR_WRITE;
    }
    WriteCRLFToFile(c, out, 1);
    return st;
}

int collectMessage(MsgCtx* c, tag_VYR_STORAGE* st, qfmail::TempFile& text, char* buf,
                   bool wholeName)
{
    const TextKind kind = Stream(st, "__substg1.0_001A001E") ? kEightBit : kUtf16;
    chooseSourceCharset(c, st, kind, wholeName);
    dealWithFileHead_2(c, st, text.file(), buf, kind);
    std::memset(buf, 0, kWorkBuffer);
    int status = dealWithFileBody(c, st, text.file(), buf, kind);
    if (!c->srcCharset[0]) {
        std::memcpy(c->srcCharset, c->ti.GroupName, sizeof c->srcCharset - 1);
        c->srcCharset[sizeof c->srcCharset - 1] = '\0';
    }
    return status;
}

int GetTextzqz(MsgCtx* c, tag_VYR_STORAGE* st, FILE* out)
{
    logText(c, "open file");
    qfmail::TempFile text;
    if (!createTemp(c, text, ""))
        return QF_ERR_OPEN_INPUT;
    logText(c, "alloc buffer");
    std::vector<char> buf(kWorkBuffer, '\0');
    const bool limited = (c->ti.Option & 0x400000) != 0;
    const uint64_t limit = limited && c->ti.Size > 0 ? static_cast<uint64_t>(c->ti.Size) : 0;
    const TextKind kind = Stream(st, "__substg1.0_001A001E") ? kEightBit : kUtf16;
    int status = collectMessage(c, st, text, buf.data(), false);
    if (text.close() != 0)
        status = QF_ERR_WRITE;
    if (status != QF_OK && status != QF_ERR_LIMIT)
        return status; // nothing of the message reaches the output
    if (!text.reopen("rb"))
        return QF_ERR_OPEN_INPUT;
    int copied = iXchgFile(c, text.file(), out, limit, !limited);
    text.discard();
    logText(c, "close file");
    std::memset(buf.data(), 0, buf.size());
    int attachments = dealWithAttachFile(c, st, buf.data(), out, kind);
    logText(c, "free buffer");
    return attachments != QF_OK ? attachments : copied;
}

int dealWithAttachFile(MsgCtx* c, tag_VYR_STORAGE* st, char* buf, FILE* out, TextKind kind)
{
    const uint32_t o1 = c->option1();
    const bool labels = (o1 & (kOpt1Attach | kOpt1NoLabels)) == kOpt1Attach;
    int ordinal = 0;
    for (const auto& entry : attachmentStorages(st)) {
        Storage att(st, entry.second.c_str());
        if (!att)
            continue;
        bool longName = true;
        Stream name = openProp(att.get(), "3707", kind);
        if (!name) {
            longName = false;
            name = openProp(att.get(), "3001", kind);
        }
        // A storage without any name is no attachment this filter reads.
        if (!name)
            continue;
        ++ordinal;
        if (longName && labels) {
            c->fen->ChildNo = ordinal - 1;
            mainFileAppend(c, name, ordinal, out, buf, kind);
        }
        name.close();
        if (!(o1 & kOpt1Attach) && !(c->ti.Option & 0x1000))
            continue;
        std::snprintf(c->fen->EmbedLabel, sizeof c->fen->EmbedLabel, "%s", "attach");

        Stream data(att.get(), "__substg1.0_37010102");
        if (data) {
            if (!(o1 & kOpt1Attach))
                continue;
            qfmail::TempFile file;
            if (!createAttachFile(c, file))
                return QF_ERR_OPEN_INPUT;
            int w = copyStream(data, file, buf);
            if (w != QF_OK)
                return w;
            data.close();
            att.close();
            int s = handOverFile(c, file.path(), out);
            if (s == QF_ERR_LIMIT && !(o1 & kOpt1Defer))
                return s;
            if (s != QF_OK && !(o1 & kOpt1Defer))
                partLeftOut(c, s);
            continue;
        }
        Storage obj(att.get(), "__substg1.0_3701000D");
        if (!obj)
            continue;
        if (Stream(obj.get(), "__substg1.0_10090102")) {
            // An attached message: its text follows at its place in the walk.
            if (!(o1 & kOpt1Attach))
                continue;
            Stream display(att.get(), "__substg1.0_3001001E");
            if (!display)
                display = Stream(att.get(), "__substg1.0_3001001F");
            if (labels) {
                c->fen->ChildNo = ordinal - 1;
                mainFileAppend(c, display, ordinal, out, buf, kind);
            }
            if (display) {
                if (c->depth >= kMaxAttachedDepth) {
                    c->lastChild = QF_ERR_WALK_LIMIT;
                    continue;
                }
                ++c->depth;
                c->lastChild = GetTextzqz(c, obj.get(), out);
                --c->depth;
            }
            continue;
        }
        if (!(c->ti.Option & 0x1000))
            continue;
        int s = handOverStorage(c, obj.get(), out);
        if (s == QF_ERR_LIMIT)
            c->limitHit = 1;
        else if (s != QF_OK && !(o1 & kOpt1GoOnObjects))
            partLeftOut(c, s);
    }
    return QF_OK;
}

} // namespace vyrmsg

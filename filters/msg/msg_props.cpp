// The lines that precede and frame a message's body: "From:", "To:",
// "Cc:", "Bcc:", the "Date:" line, "Subject:" and the "Content:" label.
#include "msg_internal.h"

namespace vyrmsg {

namespace {

// Writes the text of a property that was read into buf: 8-bit text up to
// its first NUL, UTF-16LE text up to its first zero unit.
void writeBufText(MsgCtx* c, const char* buf, size_t got, FILE* out, TextKind kind)
{
    if (kind == kEightBit)
        WriteStrToFile(c, buf, strnlen(buf, got), out, 0, 0);
    else
        WriteStrToFile(c, buf, 2 * strlenWord(buf, got / 2), out, 0, 1);
}

int readInto(Stream& s, char* buf, size_t n)
{
    std::memset(buf, 0, n + 2);
    return s.read(buf, static_cast<long>(n));
}

void getAddressFromRecip(MsgCtx* c, tag_VYR_STORAGE* st, FILE* out, char* buf, TextKind kind, int j)
{
    Storage recip(st, ("__recip_version1.0_#" + itoch(static_cast<uint32_t>(j))).c_str());
    if (!recip)
        return;
    Stream addr = openProp(recip.get(), "3003", kind);
    if (!addr)
        return;
    int got = readInto(addr, buf, 512);
    if (got > 0)
        WriteStrToFile(c, buf, static_cast<size_t>(got), out, 0, kind == kUtf16);
}

} // namespace

void dealWithFileHead_2(MsgCtx* c, tag_VYR_STORAGE* st, FILE* out, char* buf, TextKind kind)
{
    {
        Stream name = openProp(st, "0042", kind);
        writeLabel(c, "From:", out);
        if (name && readInto(name, buf, 512) > 1) {
            writeLabel(c, " \"", out);
            writeStream2File(c, out, name, buf, kind);
            writeLabel(c, "\"  ", out);
        }
    }
    {
        Stream addr = openProp(st, "0065", kind);
        if (addr && readInto(addr, buf, 512) > 1) {
            writeLabel(c, "<", out);
            writeStream2File(c, out, addr, buf, kind);
            writeLabel(c, ">", out);
        }
    }
    writeLabel(c, "\r\nTo: ", out);
    Stream to = openProp(st, "0E04", kind);
    if (!to)
        return;
    int got = readInto(to, buf, 512);
    if (got > 1) {
        writeLabel(c, "\"", out);
        writeBufText(c, buf, static_cast<size_t>(got), out, kind);
        writeLabel(c, "\"", out);
    }
    to.close();
    // One address per display name: recipient storages 0 to the number of
    // ";" separators, whatever they hold.
    const int separators = got > 0 ? countSeparators(buf, kind, static_cast<size_t>(got)) : 0;
    std::vector<char> addrBuf(kWorkBuffer, '\0');
    writeLabel(c, "<", out);
    for (int j = 0; j <= separators; ++j) {
        getAddressFromRecip(c, st, out, addrBuf.data(), kind, j);
        if (j < separators)
            writeLabel(c, "; ", out);
    }
    writeLabel(c, ">", out);
}

void dealWithDate(MsgCtx* c, tag_VYR_STORAGE* st, FILE* out, char* buf, TextKind kind)
{
    Stream headers = openProp(st, "007D", kind);
    if (!headers) {
        writeLabel(c, "\r\nDate:", out);
        return;
    }
    writeLabel(c, "\r\n", out);
    int got = readInto(headers, buf, 2048);
    const size_t have = got > 0 ? static_cast<size_t>(got) : 0;
    if (kind == kEightBit) {
        char line[512] = {};
        size_t n = GetLineOfSubStr(buf, have, "Date:", kEightBit, line, sizeof line);
        if (n != SIZE_MAX)
            WriteStrToFile(c, line, n, out, 0, 0);
        else
            writeLabel(c, "Date:", out);
    } else {
        char line[256] = {};
        size_t n = GetLineOfSubStr(buf, have, "Date:", kUtf16, line, sizeof line);
        if (n != SIZE_MAX)
            WriteStrToFile(c, line, 2 * n, out, 0, 1);
    }
}

int dealWithFileBody(MsgCtx* c, tag_VYR_STORAGE* st, FILE* out, char* buf, TextKind kind)
{
    struct Item {
        const char* label;
        const char* tag;
    };
    const Item items[] = {{"\r\nCc:", "0E03"}, {"\r\nBcc:", "0E02"}, {"\r\nSubject:", "0037"}};
    for (const Item& item : items) {
        if (std::strcmp(item.tag, "0037") == 0)
            dealWithDate(c, st, out, buf, kind);
        writeLabel(c, item.label, out);
        Stream s = openProp(st, item.tag, kind);
        if (!s)
            continue;
#if QF_MSG_SECOND_BUILD
        writeStream2File(c, out, s, buf, kind);
#else
        int got = readInto(s, buf, 512);
        if (got > 0)
            writeBufText(c, buf, static_cast<size_t>(got), out, kind);
#endif
    }
    writeLabel(c, "\r\nContent:\r\n", out);
    return writeBody(c, st, out, buf, kind);
}

} // namespace vyrmsg

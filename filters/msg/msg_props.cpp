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

// The address of a recipient storage: its e-mail address, else (for a
// recipient of the "To:" line, whose address another recipient must never
// stand in for) its display name when asked; empty when it has neither.
std::string recipientText(tag_VYR_STORAGE* recip, char* buf, TextKind kind, bool orDisplayName)
{
    for (const char* tag : {"3003", "3001"}) {
        if (std::strcmp(tag, "3001") == 0 && !orDisplayName)
            break;
        Stream s = openProp(recip, tag, kind);
        if (!s)
            continue;
        int got = readInto(s, buf, 512);
        // A property of NUL characters only is no text either.
        const size_t n = got > 0 ? static_cast<size_t>(got) : 0;
        const bool text = kind == kEightBit ? strnlen(buf, n) > 0 : strlenWord(buf, n / 2) > 0;
        if (text)
            return std::string(buf, n);
    }
    return std::string();
}

// The recipients' addresses, "; " between two of them and none beside a
// recipient that gives nothing.
class RecipientList
{
public:
    RecipientList(MsgCtx* c, FILE* out, TextKind kind) : c_(c), out_(out), kind_(kind) {}
    void add(const std::string& text)
    {
        if (text.empty())
            return;
        if (any_)
            writeLabel(c_, "; ", out_);
        any_ = true;
        WriteStrToFile(c_, text.data(), text.size(), out_, 0, kind_ == kUtf16);
    }

private:
    MsgCtx* c_;
    FILE* out_;
    TextKind kind_;
    bool any_ = false;
};

// The recipient type (0x0C15: 1 To, 2 Cc, 3 Bcc) from a recipient's
// property stream (an 8-byte header, then 16-byte entries of type, id,
// flags and value); -1 when the recipient has none.
int recipientType(tag_VYR_STORAGE* recip)
{
    Stream p(recip, "__properties_version1.0");
    if (!p)
        return -1;
    // A recipient holds a few dozen fixed-size properties.
    const std::string data = p.readUpTo(8 + 16 * 4096);
    for (size_t at = 8; at + 16 <= data.size(); at += 16) {
        auto at8 = [&](size_t k) {
            return static_cast<uint32_t>(static_cast<uint8_t>(data[at + k]));
        };
        const uint32_t type = at8(0) | at8(1) << 8, id = at8(2) | at8(3) << 8;
        if (id == 0x0C15 && type == 0x0003)
            return static_cast<int>((at8(8) | at8(9) << 8 | at8(10) << 16 | at8(11) << 24) & 0xFF);
    }
    return -1;
}

enum { kRecipientTo = 1 };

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
    writeLabel(c, "<", out);
    std::vector<char> addrBuf(kWorkBuffer, '\0');
    // The addresses are those of the recipients of type To, in the order of
    // their storages: the recipient table lists To, Cc and Bcc recipients
    // in any order. A message whose recipients carry no type keeps one
    // place per display name, recipient storages 0 to the number of ";"
    // separators.
    std::vector<std::pair<uint32_t, int>> typed;
    bool anyTyped = false;
    for (const auto& entry : numberedStorages(st, "__recip_version1.0_#")) {
        Storage recip(st, entry.second.c_str());
        const int type = recip ? recipientType(recip.get()) : -1;
        anyTyped = anyTyped || type >= 0;
        typed.emplace_back(entry.first, type);
    }
    RecipientList list(c, out, kind);
    if (anyTyped) {
        for (const auto& r : typed) {
            if (r.second != kRecipientTo)
                continue;
            Storage recip(st, ("__recip_version1.0_#" + itoch(r.first)).c_str());
            if (recip)
                list.add(recipientText(recip.get(), addrBuf.data(), kind, true));
        }
        writeLabel(c, ">", out);
        return;
    }
    const int separators = got > 0 ? countSeparators(buf, kind, static_cast<size_t>(got)) : 0;
    for (int j = 0; j <= separators; ++j) {
        Storage recip(st, ("__recip_version1.0_#" + itoch(static_cast<uint32_t>(j))).c_str());
        if (recip)
            list.add(recipientText(recip.get(), addrBuf.data(), kind, false));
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

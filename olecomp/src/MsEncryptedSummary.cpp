/*
 * Reads a container stream in which several streams are stored encrypted, and decrypts single ones
 * by kind or by name. setup binds the file, key and cipher and has to come first; parse then
 * decrypts the 8-byte head, finds the descriptor array through it and indexes the entries. The
 * decrypt methods look up an entry, reopen the container and decrypt just that entry's bytes with
 * the key of its block number. Missing or damaged data shows as false or null.
 */
#include "MsEncryptedSummary.h"

#include <memory>

namespace MsOleCompNS {

namespace {

// The descriptor array is read whole into memory: a count or size beyond
// the stream was refused before, and this bounds what one entry may claim.
constexpr int64_t kEntryFixedSize = 16;

uint32_t le32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

struct StreamCloser {
    const MsOleCompFile* file;
    ZtOleCompStream* stream;
    ~StreamCloser()
    {
        // Both pointers may be null, as after a failed open; then there is nothing to close.
        if (file && stream)
            file->OLEcloseStream(stream);
    }
};

} // namespace

EncryptedSummaryDecryptor::EncryptedSummaryDecryptor()
    : file(nullptr), path{0, {nullptr, nullptr, nullptr, nullptr}}, cipher(nullptr),
      StreamDescriptorArrayOffset(0), StreamDescriptorArraySize(0)
{}

EncryptedSummaryDecryptor::EncryptedSummaryDecryptor(MsOleCompFile* f, MSO_DIRTYPE kind,
                                                     const std::vector<unsigned char>& key,
                                                     RC4CryptoAPI* c)
    : EncryptedSummaryDecryptor()
{
    setup(f, kind, key, c);
}

void EncryptedSummaryDecryptor::setup(MsOleCompFile* f, MSO_DIRTYPE kind,
                                      const std::vector<unsigned char>& key, RC4CryptoAPI* c)
{
    file = f;
    preKey = key;
    cipher = c;
    setPath(kind);
    // Old entries belong to the previous file and key, so they are dropped and parse must run
    // again before a lookup can succeed.
    descriptors.clear();
    byKind.clear();
    byName.clear();
    StreamDescriptorArrayOffset = StreamDescriptorArraySize = 0;
}

void EncryptedSummaryDecryptor::setPath(MSO_DIRTYPE kind)
{
    // path stores a pointer into name, so name is set first and must not change while path is in
    // use.
    name = MsOleCompUtil::getDirName(kind);
    path = ZtOleDirPath{1, {name.c_str(), nullptr, nullptr, nullptr}};
}

// Uses cipher without a check; parse and decryptStreamDesccriptor test it before they call this.
std::vector<unsigned char> EncryptedSummaryDecryptor::generateKey(int block) const
{
    return cipher->GeneratePostKey(preKey, block);
}

bool EncryptedSummaryDecryptor::parse()
{
    descriptors.clear();
    byKind.clear();
    byName.clear();
    if (!file || !cipher)
        return false;
    StreamCloser s{file, file->openPlainStream(&path)};
    if (!s.stream)
        return false;
    const int64_t streamSize = s.stream->GetStreamSize();

    unsigned char head[8];
    if (s.stream->OLEseek(0, 0) != 0 || s.stream->OLEread(head, 8) != 8)
        return false;
    const std::vector<unsigned char> key0 = generateKey(0);
    // The head and the descriptor array are decrypted in separate calls, both with the key of
    // block 0.
    cipher->decrypt(head, head, 8, key0.data(), static_cast<int>(key0.size()));
    StreamDescriptorArrayOffset = le32(head);
    StreamDescriptorArraySize = le32(head + 4);
    // The sum is formed in 64 bits because two 32-bit values from the file could wrap around and
    // appear to fit.
    if (int64_t(StreamDescriptorArrayOffset) + StreamDescriptorArraySize > streamSize ||
        !MsOleCompUtil::canRead(s.stream, StreamDescriptorArrayOffset, StreamDescriptorArraySize))
        return false;
    if (s.stream->OLEseek(static_cast<int>(StreamDescriptorArrayOffset), 0) !=
        static_cast<int64_t>(StreamDescriptorArrayOffset))
        return false;
    std::vector<unsigned char> array(StreamDescriptorArraySize);
    if (!array.empty() && s.stream->OLEread(array.data(), StreamDescriptorArraySize) !=
                              static_cast<int>(StreamDescriptorArraySize))
        return false;
    cipher->decrypt(array, array, key0);

    const int64_t arraySize = static_cast<int64_t>(array.size());
    if (arraySize < 4)
        return true; // no count: nothing indexed
    const uint32_t count = le32(array.data());
    // Every entry takes at least 18 bytes: a count beyond what the array
    // can hold only gets the entries that fit.
    const int64_t possible = (arraySize - 4) / (kEntryFixedSize + 2);
    // The array size limits the slots, whatever count says: 40 bytes leave (40 - 4) / 18 = 2
    // possible entries, so a count of 1000 gives three slots. A slot that no entry fills stays
    // invalid.
    descriptors.resize(static_cast<size_t>(std::min<int64_t>(count, possible + 1)));
    int64_t pos = 4;
    for (size_t i = 0; i < descriptors.size(); ++i) {
        if (pos + kEntryFixedSize > arraySize)
            break; // this entry and all after it stay empty
        // Fixed part of an entry: offset at 0, size at 4, block at 8, name length at 10 and flags
        // at 11. The UTF-16 name starts at 16.
        const unsigned char* e = array.data() + pos;
        StreamDescriptor d;
        d.offset = le32(e);
        d.size = le32(e + 4);
        d.block = static_cast<uint16_t>(e[8] | (e[9] << 8));
        const unsigned nameSize = e[10];
        d.isStream = (e[11] & 0x01) != 0;
        const int64_t nameBytes = arraySize - pos - kEntryFixedSize;
        const bool ended = MsOleCompUtil::getString(
            e + kEntryFixedSize, static_cast<int>(std::min<int64_t>(nameBytes, 0x7FFFFFFF)),
            d.name);
        // The step uses the stored name length, not the length of the string found: a length of 5
        // gives 16 + 10 + 2 = 28 bytes. So an entry with an unterminated name can be skipped and
        // the next one still be located.
        pos += kEntryFixedSize + 2 * int64_t(nameSize) + 2;
        if (!ended)
            continue;
        d.valid = true;
        descriptors[i] = d;
        // The indexes hold positions in descriptors rather than pointers, and only entries with a
        // terminated name get in.
        byName.emplace(d.name, i);
        std::string utf8;
        d.name.toUTF8String(utf8);
        MSO_DIRTYPE kind = MsOleCompUtil::getDirType(utf8.c_str());
        if (kind != MSO_DIR_UNKNOWN)
            byKind.emplace(kind, i);
    }
    return true;
}

// The pointer leads into descriptors and is good only until the next setup or parse.
const StreamDescriptor* EncryptedSummaryDecryptor::getDescriptor(MSO_DIRTYPE kind) const
{
    auto it = byKind.find(kind);
    return it == byKind.end() ? nullptr : &descriptors[it->second];
}

const StreamDescriptor* EncryptedSummaryDecryptor::getDescriptor(const UnicodeString& n) const
{
    auto it = byName.find(n);
    return it == byName.end() ? nullptr : &descriptors[it->second];
}

MsOleBufferdStream* EncryptedSummaryDecryptor::decryptStream(MSO_DIRTYPE kind)
{
    return decryptStreamDesccriptor(getDescriptor(kind));
}

MsOleBufferdStream* EncryptedSummaryDecryptor::decryptStorage(const ZtOleDirPath& p)
{
    // Only the last name of the path takes part in the lookup; the storages before it are ignored.
    if (p.count < 1 || p.count > 4 || !p.names[p.count - 1])
        return nullptr;
    return decryptStreamDesccriptor(getDescriptor(UnicodeString::fromUTF8(p.names[p.count - 1])));
}

MsOleBufferdStream* EncryptedSummaryDecryptor::decryptStreamDesccriptor(const StreamDescriptor* d)
{
    if (!d || !d->valid || !file || !cipher)
        return nullptr;
    // The container is opened anew for each entry, so no stream stays open between calls.
    StreamCloser s{file, file->openPlainStream(&path)};
    if (!s.stream)
        return nullptr;
    // The streams lie before the descriptor array.
    if (int64_t(d->offset) + d->size > int64_t(StreamDescriptorArrayOffset) ||
        !MsOleCompUtil::canRead(s.stream, d->offset, d->size))
        return nullptr;
    // Offsets count from the start of the container, not from the end of the head.
    if (s.stream->OLEseek(static_cast<int>(d->offset), 0) != static_cast<int64_t>(d->offset))
        return nullptr;
    std::vector<unsigned char> bytes(d->size);
    if (!bytes.empty() && s.stream->OLEread(bytes.data(), d->size) != static_cast<int>(d->size))
        return nullptr;
    std::unique_ptr<MsOleBufferdStream> out(new MsOleBufferdStream);
    cipher->decrypt(bytes, out->getData(), generateKey(d->block));
    // decrypt filled the buffer directly; the seek updates the stream's size and rewinds it for
    // the caller, who then owns it.
    out->OLEseek(0, 0);
    return out.release();
}

} // namespace MsOleCompNS

/*
 * Reads the records that tell whether a presentation is encrypted, with what parameters, and where
 * its objects lie. PptEncInfo::parse drives the work: the current user atom gives the offset of
 * the newest edit, the chain of edits fills one persist directory, and that directory locates the
 * crypt session record. On the way the extents of the document stream can be collected for the
 * decrypting side. Problems are reported in two ways: false or 0 when a record cannot be located
 * or accepted, and an INVALID_RECORD exception when its body is malformed.
 */
#include "MsPptRecords.h"

#include <climits>
#include <memory>
#include <unordered_set>

namespace MsOleCompNS {

namespace {

// Lies above INT_MAX, so parseRecord refuses it as an offset and an unknown id needs no test of
// its own.
constexpr uint32_t kNoPersist = 0xFFFFFFFFu;
constexpr uint32_t kNoEncryptSession = 0xFFFF;

// Closes a stream of the file on every path out.
struct StreamHolder {
    const MsOleCompFile* file;
    ZtOleCompStream* stream;
    ~StreamHolder()
    {
        // The pointer is null when the open failed, and then there is nothing to close.
        if (stream)
            file->OLEcloseStream(stream);
    }
};

} // namespace

// ---- PptRecord ------------------------------------------------------------------

void PptRecord::fail() const
{
    // Does not return, so the parse methods can go on after a call to it as if their fields were
    // read.
    throw MsOleCompError(MsOleCompError::INVALID_RECORD, UnicodeString(recordName(), -1, US_INV));
}

// Prints the part common to the records; the overrides call it first and then add their own
// fields.
void PptRecord::dump(DumpUtil& out) const
{
    out.putMarker();
    out.putText("[");
    out.putText(recordName());
    out.putText("]");
    out.endLine();
    out.putText("recType: ");
    out.putWord(header.getRecType(), true);
    out.putText(" recLen: ");
    out.putLong(header.getRecLen(), false);
    out.endLine();
}

// ---- PptCurrentUserAtom ---------------------------------------------------------

PptCurrentUserAtom::PptCurrentUserAtom()
    : PptRecord(MSORecordHeader(0x0FF6)), size(0), headerToken(0), offsetToCurrentEdit(0),
      lenUserName(0), docFileVersion(0), allowEncryptedToken(false)
{}

PptCurrentUserAtom::PptCurrentUserAtom(bool allow, unsigned short type, unsigned short ver,
                                       unsigned short instance, uint32_t len)
    : PptRecord(MSORecordHeader(type, ver, instance, len)), size(0), headerToken(0),
      offsetToCurrentEdit(0), lenUserName(0), docFileVersion(0), allowEncryptedToken(allow)
{}

// The token for encrypted documents is accepted only on request, so a caller that cannot deal with
// encryption gets a failure instead of unreadable data.
bool PptCurrentUserAtom::isValidHeaderToken(bool allowEncrypted) const
{
    return headerToken == m_headerToken || (allowEncrypted && headerToken == m_headerToken_Encrypt);
}

// Gives 0 when the base class does not accept the record, and throws when the body is too short or
// holds bad values.
int PptCurrentUserAtom::parse(MSORecParseContext* context)
{
    if (!MSORecord::parse(context))
        return 0;
    // Offsets count from the start of the body, after the 8-byte header. The token at 4 is
    // therefore at byte 12 of the stream, where the decrypting stream replaces it.
    if (!context->getLong(size, 0) || !context->getLong(headerToken, 4) ||
        !context->getLong(offsetToCurrentEdit, 8) || !context->getWord(lenUserName, 12) ||
        !context->getWord(docFileVersion, 14) || context->getDataLength() < 20)
        fail();
    if (!isValidHeaderToken(allowEncryptedToken) || lenUserName > 255)
        fail();
    return 1;
}

void PptCurrentUserAtom::dump(DumpUtil& out) const
{
    PptRecord::dump(out);
    out.putText("headerToken: ");
    out.putLong(headerToken, true);
    out.endLine();
    out.putText("offsetToCurrentEdit: ");
    out.putLong(offsetToCurrentEdit, false);
    out.endLine();
}

// ---- PptUserEditAtom ------------------------------------------------------------

PptUserEditAtom::PptUserEditAtom() : PptUserEditAtom(false) {}

// readSession decides whether parse looks for the reference to the crypt session; without it the
// document appears to have none.
PptUserEditAtom::PptUserEditAtom(bool readSession, unsigned short type, unsigned short ver,
                                 unsigned short instance, uint32_t len)
    : PptRecord(MSORecordHeader(type, ver, instance, len)), lastSlideIdRef(0), version(0),
      offsetLastEdit(0), offsetPersistDirectory(0), docPersistIdRef(0), persistIdSeed(0),
      lastView(0), encryptSessionPersistIdRef(kNoEncryptSession), readEncryptSession(readSession)
{}

int PptUserEditAtom::parse(MSORecParseContext* context)
{
    if (!MSORecord::parse(context))
        return 0;
    if (!context->getLong(lastSlideIdRef, 0) || !context->getLong(version, 4) ||
        !context->getLong(offsetLastEdit, 8) || !context->getLong(offsetPersistDirectory, 12) ||
        !context->getLong(docPersistIdRef, 16) || !context->getLong(persistIdSeed, 20) ||
        !context->getWord(lastView, 24))
        fail();
    // The same atom is reused for several edits, so a value from the last one must not survive.
    // The field takes bytes 28 to 31 of the body, hence the minimum length of 32.
    encryptSessionPersistIdRef = kNoEncryptSession;
    if (readEncryptSession && header.getRecLen() >= 32)
        context->getLong(encryptSessionPersistIdRef, 28);
    return 1;
}

void PptUserEditAtom::dump(DumpUtil& out) const
{
    PptRecord::dump(out);
    out.putText("offsetLastEdit: ");
    out.putLong(offsetLastEdit, false);
    out.endLine();
    out.putText("offsetPersistDirectory: ");
    out.putLong(offsetPersistDirectory, false);
    out.endLine();
    out.putText("encryptSessionPersistIdRef: ");
    out.putLong(encryptSessionPersistIdRef, false);
    out.endLine();
}

// ---- PptPersistDirectory --------------------------------------------------------

PptPersistDirectory::PptPersistDirectory() : PptRecord(MSORecordHeader(0x1772)) {}

// Adds to the entries already present and does not clear them, which lets one directory gather the
// tables of a whole chain of edits.
int PptPersistDirectory::parse(MSORecParseContext* context)
{
    if (!MSORecord::parse(context))
        return 0;
    const int length = context->getDataLength();
    int pos = 0;
    while (pos < length) {
        unsigned word;
        if (!context->getLong(word, pos))
            fail();
        pos += 4;
        // The word packs the first id in its low 20 bits and the number of offsets in the high 12.
        // For example 0x00300005 says that three offsets follow, for ids 5, 6 and 7.
        const unsigned persistId = word & 0xFFFFF;
        const unsigned count = word >> 20;
        // Checked for the whole run before the loop, so the reads in it stay inside the body.
        if (int64_t(pos) + 4 * int64_t(count) > length)
            fail();
        for (unsigned k = 0; k < count; ++k) {
            unsigned offset;
            context->getLong(offset, pos);
            pos += 4;
            // An id that is already present keeps its offset. The edits are read from newest to
            // oldest, so the newest place of an object wins.
            entries.emplace(static_cast<int>(persistId + k), offset);
        }
    }
    return 1;
}

uint32_t PptPersistDirectory::getPersistObjStreamPos(unsigned persistId) const
{
    // The keys are ints; a larger id would turn negative in the cast and could not be looked up
    // properly.
    if (persistId > static_cast<unsigned>(INT_MAX))
        return kNoPersist;
    auto it = entries.find(static_cast<int>(persistId));
    return it == entries.end() ? kNoPersist : it->second;
}

void PptPersistDirectory::dump(DumpUtil& out) const
{
    PptRecord::dump(out);
    for (const auto& e : entries) {
        out.putLong(e.first, false, 8);
        out.putText(" ");
        out.putLong(e.second, false, 10);
        out.endLine();
    }
}

// ---- PptCryptSession10Container -------------------------------------------------

PptCryptSession10Container::PptCryptSession10Container()
    : PptRecord(MSORecordHeader(0x2F14, 0xF)), versionInfo(0), flags(0), headerSize(0), keySize(0)
{}

// The fixed fields end at 44, where the provider name starts. The verifier data follows the name,
// so its place depends on the length of the name.
int PptCryptSession10Container::parse(MSORecParseContext* context)
{
    if (!MSORecord::parse(context))
        return 0;
    if (!context->getLong(versionInfo, 0) || !context->getLong(flags, 4) ||
        !context->getLong(headerSize, 8) || !context->getLong(header.Flags, 12) ||
        !context->getLong(header.SizeExtra, 16) || !context->getLong(header.AlgID, 20) ||
        !context->getLong(header.AlgIDHash, 24) || !context->getLong(header.KeySize, 28) ||
        !context->getLong(header.ProviderType, 32) || !context->getLong(header.Reserved1, 36) ||
        !context->getLong(header.Reserved2, 40))
        fail();
    const int length = context->getDataLength();
    if (!MsOleCompUtil::getString(context->getData() + 44, length - 44, header.CSPName))
        fail();
    // Two bytes per character plus two for the terminator. A name of 10 characters gives v = 66,
    // with the salt at 70, the verifier at 86 and its hash at 106.
    const int v = 44 + 2 * (header.CSPName.length() + 1);
    std::vector<unsigned char> salt(16), encVerifier(16), encHash(20);
    if (!context->readByte(salt.data(), 16, v + 4) ||
        !context->readByte(encVerifier.data(), 16, v + 20) ||
        !context->readByte(encHash.data(), 20, v + 40))
        fail();
    verifier.salt = salt;
    verifier.encryptedVerifier = encVerifier;
    verifier.encryptedVerifierHash = encHash;
    uint32_t bits = header.KeySize;
    // A stored size of 0 means that the provider's default applies, so it is looked up by name
    // before the size is checked.
    if (bits == 0)
        bits = static_cast<uint32_t>(MsOleCompUtil::getDefKeySize(header.CSPName));
    keySize = RC4CryptoAPI::checkKeySize(bits);
    return 1;
}

void PptCryptSession10Container::dump(DumpUtil& out) const
{
    PptRecord::dump(out);
    out.putText("KeySize: ");
    out.putLong(header.KeySize, false);
    out.endLine();
    out.putText("CSPName: ");
    out.putUniStr(header.CSPName);
    out.endLine();
}

// ---- PptUtil --------------------------------------------------------------------

bool PptUtil::parseRecord(ZtOleCompStream* stream, MSORecord& record, int64_t offset,
                          PptExtentSet* extents, MSORecParseContext* context, bool skipContainer)
{
    // An offset comes from the file and may be anything. It has to fit the int used for seeking
    // and leave room for the 8-byte header; the 64-bit sum cannot overflow here.
    if (!stream || offset < 0 || offset > INT_MAX || offset + 8 > stream->GetStreamSize())
        return false;
    std::unique_ptr<MSORecParseContext> own;
    // Without a context from the caller a temporary one is made, which own destroys on return.
    if (!context) {
        own.reset(new MSORecParseContext(stream, static_cast<int>(offset)));
        context = own.get();
    } else {
        context->setOffset(static_cast<int>(offset));
    }
    // Confirms that the stream really stands at the offset; otherwise the header would be read
    // from some other place.
    if (stream->OLEtell() != offset)
        return false;
    MSORecordHeader h;
    if (!h.parse(context))
        return false;
    // With skipContainer a container counts as success but leaves record unchanged, so true does
    // not prove that record was filled.
    if (!(skipContainer && h.isContainer())) {
        // The header must be set before parse, since PptUserEditAtom for one takes the record
        // length from it.
        record.setHeader(h);
        if (!record.parse(context))
            return false;
    }
    // The id of -1 marks the record as stored in plain form. At offset 1000 with a length of 32
    // the extent is 1000-1040.
    if (extents)
        extents->insert(PptExtentCnvInf(offset, offset + 8 + int64_t(h.getRecLen()), -1));
    return true;
}

// Prefers the stream inside the dual storage and falls back to the root. inDualStorage tells the
// caller which was found, because the document stream has to be taken from the same place.
bool PptUtil::getCurrentUser(MsOleCompFile* file, PptCurrentUserAtom& atom, bool& inDualStorage)
{
    const char* dual = MsOleCompUtil::getDirName(MSO_DIR_PP97_DUALSTORAGE);
    const char* cu = MsOleCompUtil::getDirName(MSO_DIR_CURRENT_USER);
    ZtOleDirPath inDual = {2, {dual, cu, nullptr, nullptr}};
    ZtOleDirPath atRoot = {1, {cu, nullptr, nullptr, nullptr}};
    StreamHolder s{file, file->openPlainStream(&inDual)};
    inDualStorage = s.stream != nullptr;
    if (!s.stream)
        s.stream = file->openPlainStream(&atRoot);
    if (!s.stream)
        return false;
    return parseRecord(s.stream, atom, 0, nullptr, nullptr, false);
}

// Walks the chain from the newest edit to the oldest. lastEdit receives the newest one, and
// directory ends up with the objects of the whole chain.
bool PptUtil::getPersistDirectory(ZtOleCompStream* stream, PptUserEditAtom& lastEdit,
                                  int64_t offset, PptPersistDirectory& directory,
                                  PptExtentSet* extents)
{
    PptUserEditAtom scratch(true);
    PptUserEditAtom* edit = &lastEdit;
    // Each edit is read once: a chain that comes back to an atom ends there
    // (every offset is also below the stream size, so the walk is bounded).
    std::unordered_set<int64_t> visited;
    // An offset of 0 marks the end of the chain. If the first offset is 0 the loop is skipped and
    // the result is true with an empty directory.
    while (offset > 0 && visited.insert(offset).second) {
        if (!parseRecord(stream, *edit, offset, extents, nullptr, false))
            return false;
        if (!parseRecord(stream, directory, edit->offsetPersistDirectory, extents, nullptr, true))
            return false;
        offset = edit->offsetLastEdit;
        // Older edits go to the scratch atom, so the caller's lastEdit keeps the session reference
        // of the newest one.
        edit = &scratch;
    }
    // Done after the walk, when the directory is complete; adding objects earlier would record
    // places that a full directory has to settle first.
    if (extents) {
        for (const auto& e : directory.getEntries()) {
            // The crypt session record has to be readable before there is a key, so it is marked
            // plain with -1. Other objects carry their persist id, which later selects their key.
            const int id =
                e.first == static_cast<int>(lastEdit.encryptSessionPersistIdRef) ? -1 : e.first;
            // The length is not known here, so the end is -1; the document stream takes the next
            // start instead.
            extents->insert(PptExtentCnvInf(e.second, -1, id));
        }
    }
    return true;
}

// ---- PptEncInfo -----------------------------------------------------------------

bool PptEncInfo::parse(MsOleCompFile* file, PptExtentSet* extents)
{
    isEncrypted = false;
    // The atom must accept the encrypted token, or an encrypted document would fail before its
    // session is found.
    PptCurrentUserAtom atom(true);
    bool dual = false;
    if (!file || !PptUtil::getCurrentUser(file, atom, dual))
        return false;
    const char* doc = MsOleCompUtil::getDirName(MSO_DIR_POWERPOINT_DOCUMENT);
    ZtOleDirPath path = dual ? ZtOleDirPath{2,
                                            {MsOleCompUtil::getDirName(MSO_DIR_PP97_DUALSTORAGE),
                                             doc, nullptr, nullptr}}
                             : ZtOleDirPath{1, {doc, nullptr, nullptr, nullptr}};
    StreamHolder s{file, file->openPlainStream(&path)};
    if (!s.stream)
        return false;
    PptUserEditAtom lastEdit(true);
    PptPersistDirectory directory;
    if (!PptUtil::getPersistDirectory(s.stream, lastEdit, atom.offsetToCurrentEdit, directory,
                                      extents))
        return false;
    // No session reference means a plain document, which is a success with isEncrypted still
    // false.
    if (lastEdit.encryptSessionPersistIdRef == kNoEncryptSession)
        return true;
    PptCryptSession10Container session;
    if (!PptUtil::parseRecord(s.stream, session,
                              directory.getPersistObjStreamPos(lastEdit.encryptSessionPersistIdRef),
                              nullptr, nullptr, false))
        return false;
    verifier = session.getEncryptionVerifier();
    keySize = session.getKeySize();
    // Set after the session has been parsed, so a true flag implies that the verifier and key size
    // are filled.
    isEncrypted = true;
    return true;
}

void PptEncInfo::setVerifierInfo(VerifierInfo& out) const
{
    out.fileType = MS_FILE_POWERPOINT;
    out.cipherType = AbsCipher::RC4_CRYPTOAPI;
    // Hands out a pointer to a member, so this object must outlive the use of out.
    out.verifierData = &verifier;
}

} // namespace MsOleCompNS

// Stream access by scheme and the process-wide URI services: the redirect
// registry, the HTTP settings, file and gzip streams and shared modules.

#include "ZtUri.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <streambuf>

#include "ZtDataUri.h"
#include "ZtInitOrder.h"
#include "ZtMemStream.h"
#include "ZtStreamBuf.h"
#include "ZtString.h"
#include "ZtUriStream.h"
#include "ZtUtil.h"
#include "ZtZipFile.h"

namespace ZtCommonNS {

// Null means that no resolver is installed. The object is not owned here: replacing it deletes
// nothing.
ZtUriReferenceResolver2* ZtUri::s_resolver2 = nullptr;

ZtUriReferenceResolver2::~ZtUriReferenceResolver2() {}

// -1 stands for not set or not known; openHttp() takes over retries and backoff only from 0 up.
ZtUri::ContentInfo::ContentInfo()
    : contentLength(-1), connectTimeout(-1), connectRetries(-1), connectBackoff(-1), flags(0)
{}

namespace {

constexpr unsigned long kChunk = 8192;
// "jar:" inside "jar:" opens one archive per level; deeper texts are
// refused instead of recursing without end.
constexpr int kMaxJarDepth = 16;
// A nested archive is read into memory whole (its directory is at its
// end); larger ones are cut, so that a small archive cannot inflate into
// unbounded memory. A cut archive has no directory and so no members.
constexpr uint64_t kMaxNestedArchive = uint64_t(256) << 20;
// The redirect registry stops growing here; later URIs are asked again.
constexpr size_t kMaxRedirectEntries = 4096;

ZtLock s_redirectLock ZT_INIT_LOCKS;
std::map<UnicodeString, UnicodeString>* s_redirectUriMap = nullptr; // under s_redirectLock

struct RedirectMapFree {
    // Frees the registry when the static objects are destroyed. Clearing the pointer makes code
    // that still runs afterwards see an empty registry instead of freed memory.
    ~RedirectMapFree()
    {
        delete s_redirectUriMap;
        s_redirectUriMap = nullptr;
    }
} s_redirectMapFree;

// Reads at most a given number of bytes of a stream it owns.
class LimitedIStreamBuf : public std::streambuf
{
public:
    LimitedIStreamBuf(std::istream* in, uint64_t limit) : m_in(in), m_left(limit) {}
    // The source belongs to this buffer from construction on, so a caller passes it with
    // release().
    ~LimitedIStreamBuf() override { delete m_in; }

protected:
    int_type underflow() override
    {
        // A used-up limit looks like the normal end of the data; the reader is not told that
        // something was cut.
        if (m_left == 0 || !m_in)
            return traits_type::eof();
        // With a limit of 10000 the first call asks for 8192 bytes and the second for the
        // remaining 1808.
        std::streamsize want =
            static_cast<std::streamsize>(std::min<uint64_t>(sizeof m_buffer, m_left));
        m_in->read(m_buffer, want);
        // The last block is usually short and puts the source into a failed state, so the count
        // and not the stream state tells whether there is data.
        std::streamsize got = m_in->gcount();
        if (got <= 0)
            return traits_type::eof();
        m_left -= static_cast<uint64_t>(got);
        setg(m_buffer, m_buffer, m_buffer + got);
        // The conversion keeps a byte of 0xFF from being mistaken for the end of the stream.
        return traits_type::to_int_type(*gptr());
    }

private:
    std::istream* m_in;
    uint64_t m_left;
    char m_buffer[8192];
};

class LimitedIStream : public std::istream
{
public:
    // The base class is built before m_buf exists, so it starts with no buffer and init() attaches
    // the real one afterwards.
    LimitedIStream(std::istream* in, uint64_t limit) : std::istream(nullptr), m_buf(in, limit)
    {
        init(&m_buf);
    }

private:
    LimitedIStreamBuf m_buf;
};

bool isLocalFileUri(const UnicodeString& text)
{
    return !text.isEmpty() && (ZtUriSub::isFileScheme(text) || ZtUriSub::checkScheme(text) < 0);
}

std::string localPathOf(const UnicodeString& uri)
{
    ZtUtfStr path(ZtUriSub::makeLocalPathFromUri(uri));
    return path.getMBString("UTF-8");
}

// Forgets what opening the outer archive reported, since it does not describe the member. The
// request settings in info are left alone.
void clearContent(ZtUri::ContentInfo* info)
{
    if (!info)
        return;
    info->contentType.remove();
    info->charset.remove();
    info->contentLanguage.remove();
    info->contentLength = -1;
}

// Splits text at its first "!/" into what stands before and after.
void splitAtBang(const UnicodeString& text, UnicodeString& head, UnicodeString& rest)
{
    // "a.zip!/b.zip!/c" splits into "a.zip" and "b.zip!/c". The text must not be the same object
    // as head or rest, because it is still read after head is written.
    int32_t bang = text.indexOf(UnicodeString(u"!/"));
    if (bang < 0) {
        head = text;
        rest.remove();
    } else {
        head.setTo(text, 0, bang);
        rest.setTo(text, bang + 2);
    }
}

} // namespace

// ---- Opening for reading -------------------------------------------------------

std::istream* ZtUri::getIStream(ContentInfo* info, UnicodeString* message) const
{
    return openStream(info, message, 0);
}

// Tries the resolver first and then chooses by the form of the URI, with null for a scheme it does
// not know. The caller owns the returned stream. depth counts the "jar:" levels already entered.
std::istream* ZtUri::openStream(ContentInfo* info, UnicodeString* message, int depth) const
{
    if (s_resolver2) {
        // A resolver that declines is no failure; the built-in access below still gets its turn.
        if (std::istream* in = getStreamFromResolver())
            return in;
    }
    if (isFile()) {
        // Regular files only: a FIFO would block the caller and a device
        // could deliver without end.
        std::string path = localPathOf(m_uri);
        // stat() follows symbolic links, so a link to a regular file is accepted.
        struct stat st;
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return nullptr;
        std::unique_ptr<std::ifstream> in(
            new std::ifstream(path, std::ios_base::in | std::ios_base::binary));
        return in->is_open() ? in.release() : nullptr;
    }
    if (isDataScheme()) {
        ZtDataUri data(m_uri, URISTR_AUTO);
        std::unique_ptr<ZtMemStream> out(new ZtMemStream(nullptr, kChunk, false));
        // A header that does not parse gives no data at all.
        if (data.m_dataStart >= 0) {
            // init() has already unescaped this part, so it goes to the decoder or the output as
            // it is.
            UnicodeString text(data.m_uri, data.m_dataStart);
            if (data.m_base64) {
                ZtUtil::decodeBase64(text.getBuffer(), text.length(), *out);
            } else {
                std::string bytes;
                // Text that is not base64 is delivered as its UTF-8 bytes.
                text.toUTF8String(bytes);
                out->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            }
        }
        out->begin();
        if (info) {
            info->contentType = data.m_mediaType;
            info->charset.remove();
            info->contentLanguage.remove();
            info->contentLength = -1;
        }
        return out.release();
    }
    if (isJarScheme())
        return openJar(info, message, depth);
    if (isHttpScheme())
        return openHttp(info, message);
    return nullptr;
}

// Works from the outside in: for "jar:/x/a.zip!/b.zip!/c" it opens a.zip, takes b.zip out of it,
// then loads that into memory to take out c. Every missing member or unreadable archive ends in
// null.
std::istream* ZtUri::openJar(ContentInfo* info, UnicodeString* message, int depth) const
{
    // The outermost call has depth 0, so sixteen levels can be opened and the seventeenth is
    // refused.
    if (depth >= kMaxJarDepth)
        return nullptr;
    UnicodeString archiveText;
    UnicodeString members;
    splitAtBang(UnicodeString(m_uri, 4), archiveText, members);
    ZtUri archive(archiveText, URISTR_AUTO);
    std::unique_ptr<std::istream> current(archive.openStream(info, message, depth + 1));
    if (!current)
        return nullptr;
    // Without a "!/" the result is the stream of the archive itself, and info keeps what opening
    // it reported.
    if (members.isEmpty())
        return current.release();

    UnicodeString name;
    UnicodeString rest;
    if (archive.isFile()) {
        // A local archive is read in place; only its member is copied.
        if (!ZtZipFile::isZipFile(current.get()))
            return nullptr;
        splitAtBang(members, name, rest);
        ZtZipFile zip;
        // zip goes out of scope at the end of this block while current lives on, so the member's
        // stream must be able to stand without it.
        zip.open(current.release(), true);
        ZtZipFileEntry* entry = zip.getFileEntry(name);
        if (!entry)
            return nullptr;
        current.reset(entry->getUncompressedStream(true));
        if (!current)
            return nullptr;
        members = rest;
    }
    // Each pass takes one name off members, and what it extracts is the source of the next pass.
    // An archive that is not a local file has all its members handled here.
    while (!members.isEmpty()) {
        // The member is itself an archive: read it into memory (up to a
        // limit) so that its directory can be found.
        std::unique_ptr<ZtMemStream> memory(new ZtMemStream(
            new LimitedIStream(current.release(), kMaxNestedArchive), kChunk, true));
        if (!ZtZipFile::isZipFile(memory.get()))
            return nullptr;
        splitAtBang(members, name, rest);
        ZtZipFile zip;
        // memory keeps the ownership this time. It is declared before zip, so zip is destroyed
        // first and never outlives the bytes it reads.
        zip.open(memory.get(), false);
        ZtZipFileEntry* entry = zip.getFileEntry(name);
        if (!entry)
            return nullptr;
        current.reset(entry->getUncompressedStream(true));
        if (!current)
            return nullptr;
        members = rest;
    }
    clearContent(info);
    return current.release();
}

std::istream* ZtUri::openHttp(ContentInfo* info, UnicodeString* message) const
{
    ZtUriStreamParam param;
    UnicodeString referer;
    if (info) {
        param.m_connectTimeout = info->connectTimeout;
        // A negative value leaves the setting that param was created with.
        if (info->connectRetries >= 0)
            param.m_connectRetries = info->connectRetries;
        if (info->connectBackoff >= 0)
            param.m_connectBackoff = info->connectBackoff;
        referer = info->referer;
    }
    std::unique_ptr<ZtUriStream> stream(new ZtUriStream(m_uri, referer, param));
    ZtUriStreamBuf* buf = stream->rdbuf();
    // Copied before the test for success, so that the caller also gets the message of a failed
    // connection.
    if (message)
        *message = buf->m_message;
    if (!stream->is_open())
        return nullptr;
    if (info) {
        info->contentType = buf->m_contentType;
        info->charset = buf->m_charset;
        info->contentLanguage = buf->m_contentLanguage;
        info->contentLength = buf->m_contentLength;
    }
    // Has to run before m_uri may change below, or the target would be stored under its own name.
    // An empty final URI is recorded too and spares checkRedirection() a request.
    insertRedirectedUri(m_uri, buf->m_finalUri);
    // Only on request does the object itself move to the final URI, although the method is const.
    if (info && (info->flags & ContentInfo::CI_UPDATE_URI) && !buf->m_finalUri.isEmpty())
        m_uri = buf->m_finalUri;
    return stream.release();
}

std::istream* ZtUri::getStreamFromResolver() const
{
    ZtUriReferenceResolver2* resolver = s_resolver2;
    if (!resolver)
        return nullptr;
    std::unique_ptr<ZtMemStream> stream(new ZtMemStream(nullptr, kChunk, false));
    UnicodeString text(m_uri);
    // The resolver delivers through read_data_to_stream(), with the stream as its context. If it
    // reports failure, whatever it has written is thrown away.
    if (!resolver->resolve(text.getTerminatedBuffer(), read_data_to_stream, stream.get()))
        return nullptr;
    stream->begin();
    return stream.release();
}

// Returns the one installed before, so that a caller can put it back or dispose of it.
ZtUriReferenceResolver2* ZtUri::setUriReferenceResolver2(ZtUriReferenceResolver2* resolver)
{
    ZtUriReferenceResolver2* previous = s_resolver2;
    s_resolver2 = resolver;
    return previous;
}

int read_data_to_stream(int length, const char* data, void* context)
{
    // The context arrives without a type, so it must really be a ZtMemStream.
    ZtMemStream* stream = static_cast<ZtMemStream*>(context);
    if (!stream || !data || length <= 0)
        return 0;
    stream->write(data, length);
    // Returning 0 instead of the length tells the sender that the block was not taken.
    return stream->good() ? length : 0;
}

// ---- Output, gzip ---------------------------------------------------------------

std::ostream* ZtUri::getOStream(bool truncate) const
{
    if (!isLocalFileUri(m_uri))
        return nullptr;
    std::ios_base::openmode mode = std::ios_base::out | std::ios_base::binary;
    if (truncate)
        mode |= std::ios_base::trunc;
    std::unique_ptr<std::ofstream> out(new std::ofstream(localPathOf(m_uri), mode));
    return out->is_open() ? out.release() : nullptr;
}

std::fstream* ZtUri::getFStream() const
{
    if (!isLocalFileUri(m_uri))
        return nullptr;
    // Opening for both reading and writing does not create a file, so a missing one gives null.
    std::unique_ptr<std::fstream> io(new std::fstream(
        localPathOf(m_uri), std::ios_base::in | std::ios_base::out | std::ios_base::binary));
    return io->is_open() ? io.release() : nullptr;
}

std::istream* ZtUri::getGzipStream() const
{
    std::unique_ptr<ZtGzipIStream> in(new ZtGzipIStream(getLocalPath()));
    return in->is_open() ? in.release() : nullptr;
}

std::istream* ZtUri::getGzipStream(std::istream& in)
{
    // The state is cleared first, because seekg() does nothing on a stream marked as failed.
    in.clear();
    in.seekg(0);
    return new ZtGzipIStream(in);
}

bool ZtUri::isGzip(std::istream& in)
{
    in.seekg(0);
    if (in.eof())
        return false;
    unsigned char magic[2] = {0, 0};
    in.read(reinterpret_cast<char*>(magic), 2);
    // The count rules out streams shorter than the two bytes that open every gzip file. The stream
    // is left behind them, and getGzipStream() rewinds it.
    return in.gcount() == 2 && magic[0] == 0x1F && magic[1] == 0x8B;
}

bool ZtUri::isGzip() const
{
    // Opens a stream of its own for the test, which for an HTTP address means a separate request.
    std::unique_ptr<std::istream> in(getIStream(nullptr, nullptr));
    if (!in || in->eof())
        return false;
    return isGzip(*in);
}

// ---- Redirects ---------------------------------------------------------------------

void insertRedirectedUri(const UnicodeString& from, const UnicodeString& to)
{
    ZtMutex guard(&s_redirectLock);
    if (!s_redirectUriMap)
        s_redirectUriMap = new std::map<UnicodeString, UnicodeString>();
    // Tested once for up to two new entries: starting from 4095 the map can reach 4097.
    if (s_redirectUriMap->size() >= kMaxRedirectEntries)
        return;
    // An address that is already known keeps its first answer, as emplace() does not overwrite.
    s_redirectUriMap->emplace(from, to);
    // The target is entered as not redirected, so asking about it later needs no request.
    if (!to.isEmpty())
        s_redirectUriMap->emplace(to, UnicodeString());
}

bool ZtUri::checkRedirection()
{
    if (!isHttpScheme())
        return false;
    {
        // The block ends the lock before the network is used; other threads do not wait for the
        // probe, and insertRedirectedUri() can take the lock itself.
        ZtMutex guard(&s_redirectLock);
        if (s_redirectUriMap) {
            auto it = s_redirectUriMap->find(m_uri);
            if (it != s_redirectUriMap->end()) {
                // An empty entry means that the address was asked before and leads nowhere else,
                // which differs from having no entry.
                if (it->second.isEmpty())
                    return false;
                m_uri = it->second;
                return true;
            }
        }
    }
    UnicodeString finalUri;
    {
        ZtUriStreamParam param;
        param.m_redirectCheckOnly = true;
        ZtUriStream probe(m_uri, UnicodeString(), param);
        // Copied out because the probe and its buffer are gone after this block.
        finalUri = probe.rdbuf()->m_finalUri;
    }
    insertRedirectedUri(m_uri, finalUri);
    if (finalUri.isEmpty())
        return false;
    m_uri = finalUri;
    return true;
}

// ---- Settings --------------------------------------------------------------------------

void ZtUri::setUserAgent(const UnicodeString& userAgent)
{
    ZtMutex guard;
    delete ZtUriStreamParam::s_userAgent;
    ZtUriStreamParam::s_userAgent = new UnicodeString(userAgent);
}

const UnicodeString& ZtUri::getUserAgent()
{
    // The reference points to the shared string and holds only until setUserAgent() or cleanup()
    // deletes it.
    if (ZtUriStreamParam::s_userAgent)
        return *ZtUriStreamParam::s_userAgent;
    return ZtEmptyString::EMPTY_VALUE;
}

void ZtUri::setInternetConnectTimeout(int milliseconds)
{
    ZtUriStreamParam::s_connectTimeout = milliseconds;
}

void ZtUri::setInternetConnectRetries(int retries)
{
    ZtUriStreamParam::s_connectRetries = retries;
}

void ZtUri::setInternetConnectBackoff(int backoff)
{
    ZtUriStreamParam::s_connectBackoff = backoff;
}

void ZtUri::setInternetReadTimeout(int milliseconds)
{
    ZtUriStreamParam::s_readTimeout = milliseconds;
}

// ---- Shared modules ----------------------------------------------------------------------

ZtUri ZtUri::getModuleUri(const char* reserved, const char* moduleName, const char* envName)
{
    // The directory comes from the environment variable if that names an existing local file or
    // directory, and otherwise from the fallbacks below.
    UnicodeString dir;
    if (envName && *envName) {
        ZtMutex guard;
        const char* value = std::getenv(envName);
        if (value) {
            ZtUri fromEnv(UnicodeString(value), URISTR_AUTO);
            if (fromEnv.isFile() && fromEnv.isFileExists())
                dir = fromEnv.getLocalPath();
        }
    }
    size_t nameLength = moduleName ? std::strlen(moduleName) : 0;
    if (dir.isEmpty()) {
        // A complete library name without a directory is passed on bare, so that dlopen() looks
        // for it along its own search path instead of in the working directory.
        if (nameLength >= 3 && std::strcmp(moduleName + nameLength - 3, ".so") == 0)
            return ZtUri(UnicodeString(moduleName), URISTR_AUTO);
        dir = UnicodeString(u"./");
    }
    if (nameLength == 0) {
        // With no module name the directory itself is the answer, without its final slash: "./"
        // becomes ".".
        if (dir.endsWith(UnicodeString(static_cast<UChar>(u'/'))))
            dir.truncate(dir.length() - 1);
        return ZtUri(dir, URISTR_AUTO);
    }
    // Without the final slash the merge would treat the last directory as a file name: "m" against
    // "/opt/x" would give "/opt/m".
    toDirectory(dir, u'/');
    return ZtUri(ZtUri(dir, URISTR_AUTO), UnicodeString(moduleName), URISTR_AUTO);
}

void* ZtUri::loadLibrary() const
{
    // Gives null on failure. Functions are bound at their first call, so a missing one may go
    // unnoticed until then. dlopen() counts its users, so each success needs its own
    // freeLibrary().
    return ::dlopen(localPathOf(m_uri).c_str(), RTLD_LAZY);
}

void* ZtUri::getProcAddress(void* module, const char* name)
{
    return ::dlsym(module, name);
}

void ZtUri::freeLibrary(void* module)
{
    // The test lets a caller pass on the null of a failed loadLibrary().
    if (module)
        ::dlclose(module);
}

} // namespace ZtCommonNS

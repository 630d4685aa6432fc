// The natives of QuillframeV4 and QuillframeV5: each turns its Java
// arguments into the arguments of one public entry of the dispatcher,
// calls it through the entry table and turns the status into a Java
// result, a filled object or an exception.
//
// Every argument is checked: a null array or object throws
// NullPointerException and no entry is called (the JVM must never crash
// on a caller's mistake). A native that returns with an exception pending
// returns 21 or null, which Java never sees.
#include "jniOstream.h"
#include "jniVYRProperty.h"
#include "jniVYRTextInfo.h"
#include "vyr_txif.h"

#include "jp_co_tarnwick_vyr_v4_QuillframeV4.h"
#include "jp_co_tarnwick_vyr_v5_QuillframeV5.h"

#include <cstring>
#include <new>
#include <string.h> // explicit_bzero

// The dispatcher's public entries in the order the binding knows them.
struct TxIFCall {
    TxIFCall();

    decltype(&VYR_GetFileInfo_V4) GetFileInfo_V4;
    decltype(&VYR_GetText_V4) GetText_V4;
    decltype(&VYR_GetPageText_V4) GetPageText_V4;
    decltype(&VYR_GetProperty_V4) GetProperty_V4;
    decltype(&VYR_GetPwdText_V4) GetPwdText_V4;
    decltype(&VYR_GetPwdPageText_V4) GetPwdPageText_V4;
    decltype(&VYR_GetPwdProperty_V4) GetPwdProperty_V4;
    decltype(&VYR_GetTextStream_V4) GetTextStream_V4;
    decltype(&VYR_GetPageTextStream_V4) GetPageTextStream_V4;
    decltype(&VYR_GetFileInfo_V5) GetFileInfo_V5;
    decltype(&VYR_GetProperty_V5) GetProperty_V5;
    decltype(&VYR_GetText_V5) GetText_V5;
    decltype(&VYR_GetPageText_V5) GetPageText_V5;
    decltype(&VYR_GetPwdText_V5) GetPwdText_V5;
    decltype(&VYR_GetPwdPageText_V5) GetPwdPageText_V5;
    decltype(&VYR_GetPwdProperty_V5) GetPwdProperty_V5;
    decltype(&VYR_GetTextStream_V5) GetTextStream_V5;
    decltype(&VYR_GetPageTextStream_V5) GetPageTextStream_V5;
};

TxIFCall::TxIFCall()
    : GetFileInfo_V4(VYR_GetFileInfo_V4), GetText_V4(VYR_GetText_V4),
      GetPageText_V4(VYR_GetPageText_V4), GetProperty_V4(VYR_GetProperty_V4),
      GetPwdText_V4(VYR_GetPwdText_V4), GetPwdPageText_V4(VYR_GetPwdPageText_V4),
      GetPwdProperty_V4(VYR_GetPwdProperty_V4), GetTextStream_V4(VYR_GetTextStream_V4),
      GetPageTextStream_V4(VYR_GetPageTextStream_V4), GetFileInfo_V5(VYR_GetFileInfo_V5),
      GetProperty_V5(VYR_GetProperty_V5), GetText_V5(VYR_GetText_V5),
      GetPageText_V5(VYR_GetPageText_V5), GetPwdText_V5(VYR_GetPwdText_V5),
      GetPwdPageText_V5(VYR_GetPwdPageText_V5), GetPwdProperty_V5(VYR_GetPwdProperty_V5),
      GetTextStream_V5(VYR_GetTextStream_V5), GetPageTextStream_V5(VYR_GetPageTextStream_V5)
{}

namespace {

// Built during the library's static initialisation, before any native can
// run, and only read afterwards.
const TxIFCall txifCallInstance;

} // namespace

const TxIFCall* const VYR = &txifCallInstance;

namespace {

// The V4 file-output natives hand the dispatcher this callback. It prints
// nothing (the host's standard output is the host's) and keeps the child's
// status, so an embedded object that fails is not turned into success.
int CallBackFunc(LDVYR_OLEERR* err)
{
    return err ? err->ErrCode : QF_OK;
}

void throwNew(JNIEnv* env, const char* cls, const char* message)
{
    jclass c = env->FindClass(cls);
    if (c)
        env->ThrowNew(c, message);
}

// The NUL-terminated copy of a byte-array argument. A password copy is
// wiped before its memory is given back.
class ByteArg
{
public:
    ByteArg() = default;
    ByteArg(JNIEnv* env, jbyteArray array, const char* what, bool secret = false)
    {
        load(env, array, what, secret);
    }
    ~ByteArg()
    {
        if (data_ && secret_)
            explicit_bzero(data_, size_);
        delete[] data_;
    }
    // False with NullPointerException (or OutOfMemoryError) pending.
    bool load(JNIEnv* env, jbyteArray array, const char* what, bool secret)
    {
        secret_ = secret;
        if (!array) {
            throwNew(env, "java/lang/NullPointerException", what);
            return false;
        }
        size_ = static_cast<size_t>(env->GetArrayLength(array)) + 1;
        data_ = new (std::nothrow) char[size_];
        if (!data_) {
            throwNew(env, "java/lang/OutOfMemoryError", what);
            return false;
        }
        if (size_ > 1)
            env->GetByteArrayRegion(array, 0, static_cast<jsize>(size_ - 1),
                                    reinterpret_cast<jbyte*>(data_));
        data_[size_ - 1] = '\0';
        return true;
    }
    bool ok() const { return data_ != nullptr; }
    const char* get() const { return data_; }

private:
    ByteArg(const ByteArg&) = delete;
    ByteArg& operator=(const ByteArg&) = delete;
    char* data_ = nullptr;
    size_t size_ = 0;
    bool secret_ = false;
};

bool notNull(JNIEnv* env, jobject obj, const char* what)
{
    if (!obj)
        throwNew(env, "java/lang/NullPointerException", what);
    return obj != nullptr;
}

// What differs between the two versions.
struct V4 {
    static constexpr const char* kException = "jp/co/tarnwick/vyr/v4/VYRExceptionV4";
    static constexpr const char* kFileInfo = "jp/co/tarnwick/vyr/v4/VYRfileInfoV4";
    static constexpr OleErrCallback kFileCallback = CallBackFunc;
    static int readInfo(TEXTINFO_V5* ti, JNIEnv* env, jobject info)
    {
        return jni_GetAll_from_VYRTextInfoV4(ti, env, info);
    }
    static void setProps(const VYR_PROPERTY* rec, JNIEnv* env, jobject props, const TEXTINFO_V5* ti)
    {
        jni_SetAll_in_VYRPropertyV4(rec, env, props, ti);
    }
};

struct V5 {
    static constexpr const char* kException = "jp/co/tarnwick/vyr/v5/VYRExceptionV5";
    static constexpr const char* kFileInfo = "jp/co/tarnwick/vyr/v5/VYRFileInfoV5";
    static constexpr OleErrCallback kFileCallback = nullptr;
    static int readInfo(TEXTINFO_V5* ti, JNIEnv* env, jobject info)
    {
        return jni_GetAll_from_VYRTextInfoV5(ti, env, info);
    }
    static void setProps(const VYR_PROPERTY* rec, JNIEnv* env, jobject props, const TEXTINFO_V5* ti)
    {
        jni_SetAll_in_VYRPropertyV5(rec, env, props, ti);
    }
};

// -1 with NullPointerException pending for a null object; otherwise the
// reader's 0 or 21 (a name too long for its field).
template <class V> int readInfo(JNIEnv* env, jobject info, TEXTINFO_V5* ti)
{
    std::memset(ti, 0, sizeof *ti);
    if (!notNull(env, info, "info"))
        return -1;
    return V::readInfo(ti, env, info);
}

// Raises the version's exception for a status. A failed lookup leaves the
// virtual machine's own error pending instead.
template <class V> void raiseStatus(JNIEnv* env, int status)
{
    jclass cls = env->FindClass(V::kException);
    if (!cls)
        return;
    jmethodID ctor = env->GetMethodID(cls, "<init>", "(I)V");
    if (!ctor)
        return;
    jobject e = env->NewObject(cls, ctor, static_cast<jint>(status));
    if (e)
        env->Throw(static_cast<jthrowable>(e));
}

// The result of a page native for the entry's status.
template <class V> jint pageResult(JNIEnv* env, int status, jint asked, int page)
{
    if (status == QF_OK)
        return asked == 0 ? page : 0;
    if (!env->ExceptionCheck())
        raiseStatus<V>(env, status);
    return status;
}

jbyteArray bytesOf(JNIEnv* env, const char* field, size_t width)
{
    jsize n = static_cast<jsize>(strnlen(field, width));
    jbyteArray a = env->NewByteArray(n);
    if (a && n > 0)
        env->SetByteArrayRegion(a, 0, n, reinterpret_cast<const jbyte*>(field));
    return a;
}

template <class V> jobject fileInfoResult(JNIEnv* env, int status, const VYR_FILEINFO& fi)
{
    if (status != QF_OK) {
        raiseStatus<V>(env, status);
        return nullptr;
    }
    jclass cls = env->FindClass(V::kFileInfo);
    if (!cls)
        return nullptr;
    jmethodID ctor = env->GetMethodID(cls, "<init>", "([B[B[BII)V");
    if (!ctor)
        return nullptr;
    jbyteArray format = bytesOf(env, fi.DocFormat, sizeof fi.DocFormat);
    if (!format)
        return nullptr;
    jbyteArray sub = bytesOf(env, fi.DocSubFormat, sizeof fi.DocSubFormat);
    if (!sub)
        return nullptr;
    jbyteArray country = bytesOf(env, fi.DocCountry, sizeof fi.DocCountry);
    if (!country)
        return nullptr;
    return env->NewObject(cls, ctor, format, sub, country, static_cast<jint>(fi.FormatId),
                          static_cast<jint>(fi.DocClass));
}

template <class V, class Entry>
jint text(JNIEnv* env, jbyteArray jfile, jbyteArray jout, jobject jinfo, Entry entry)
{
    ByteArg file(env, jfile, "file");
    if (!file.ok())
        return QF_ERR_ARGUMENT;
    ByteArg out(env, jout, "output");
    if (!out.ok())
        return QF_ERR_ARGUMENT;
    TEXTINFO_V5 ti;
    int st = readInfo<V>(env, jinfo, &ti);
    if (st < 0)
        return QF_ERR_ARGUMENT;
    return st != QF_OK ? st : entry(file.get(), out.get(), &ti, V::kFileCallback);
}

template <class V, class Entry>
jint pwdText(JNIEnv* env, jbyteArray jfile, jbyteArray jout, jobject jinfo, jbyteArray jpwd,
             Entry entry)
{
    ByteArg file(env, jfile, "file");
    if (!file.ok())
        return QF_ERR_ARGUMENT;
    ByteArg out(env, jout, "output");
    if (!out.ok())
        return QF_ERR_ARGUMENT;
    ByteArg pwd(env, jpwd, "password", true);
    if (!pwd.ok())
        return QF_ERR_ARGUMENT;
    TEXTINFO_V5 ti;
    int st = readInfo<V>(env, jinfo, &ti);
    if (st < 0)
        return QF_ERR_ARGUMENT;
    return st != QF_OK ? st : entry(file.get(), out.get(), &ti, pwd.get(), V::kFileCallback);
}

template <class V, class Entry>
jint pageText(JNIEnv* env, jbyteArray jfile, jbyteArray jout, jobject jinfo, jint jpage,
              Entry entry)
{
    ByteArg file(env, jfile, "file");
    if (!file.ok())
        return QF_ERR_ARGUMENT;
    ByteArg out(env, jout, "output");
    if (!out.ok())
        return QF_ERR_ARGUMENT;
    TEXTINFO_V5 ti;
    int st = readInfo<V>(env, jinfo, &ti);
    if (st < 0)
        return QF_ERR_ARGUMENT;
    int page = jpage;
    if (st == QF_OK)
        st = entry(file.get(), out.get(), &ti, &page, V::kFileCallback);
    return pageResult<V>(env, st, jpage, page);
}

template <class V, class Entry>
jint pwdPageText(JNIEnv* env, jbyteArray jfile, jbyteArray jout, jobject jinfo, jint jpage,
                 jbyteArray jpwd, Entry entry)
{
    ByteArg file(env, jfile, "file");
    if (!file.ok())
        return QF_ERR_ARGUMENT;
    ByteArg out(env, jout, "output");
    if (!out.ok())
        return QF_ERR_ARGUMENT;
    ByteArg pwd(env, jpwd, "password", true);
    if (!pwd.ok())
        return QF_ERR_ARGUMENT;
    TEXTINFO_V5 ti;
    int st = readInfo<V>(env, jinfo, &ti);
    if (st < 0)
        return QF_ERR_ARGUMENT;
    int page = jpage;
    if (st == QF_OK)
        st = entry(file.get(), out.get(), &ti, &page, pwd.get(), V::kFileCallback);
    return pageResult<V>(env, st, jpage, page);
}

// The stream natives. After the entry returns, what is still pending goes
// to the sink; a sink that failed at any point makes the call fail with
// 24 (also when the filter did not notice) and its exception is left for
// the Java caller rather than replaced by the version's exception.
template <class V, class Call>
jint stream(JNIEnv* env, jbyteArray jfile, jobject jsink, jobject jinfo, Call call)
{
    ByteArg file(env, jfile, "file");
    if (!file.ok())
        return QF_ERR_ARGUMENT;
    if (!notNull(env, jsink, "sink"))
        return QF_ERR_ARGUMENT;
    TEXTINFO_V5 ti;
    int st = readInfo<V>(env, jinfo, &ti);
    if (st < 0)
        return QF_ERR_ARGUMENT;
    if (st != QF_OK)
        return st;
    JSStream os(env, jsink);
    if (os.failed())
        return QF_ERR_ARGUMENT; // the sink has no write(byte[]); the error is pending
    st = call(file.get(), &os, &ti);
    if (!os.finish() && st == QF_OK)
        st = QF_ERR_WRITE;
    return st;
}

template <class V, class Entry>
jint textStream(JNIEnv* env, jbyteArray jfile, jobject jsink, jobject jinfo, Entry entry)
{
    return stream<V>(env, jfile, jsink, jinfo,
                     [&](const char* file, VYR_OSTREAM* os, TEXTINFO_V5* ti) {
                         return entry(file, os, ti, nullptr);
                     });
}

template <class V, class Entry>
jint pageTextStream(JNIEnv* env, jbyteArray jfile, jobject jsink, jobject jinfo, jint jpage,
                    Entry entry)
{
    int page = jpage;
    int st = stream<V>(env, jfile, jsink, jinfo,
                       [&](const char* file, VYR_OSTREAM* os, TEXTINFO_V5* ti) {
                           return entry(file, os, ti, &page, nullptr);
                       });
    // A null argument or a sink that failed: that exception is the answer.
    if (env->ExceptionCheck())
        return st;
    return pageResult<V>(env, st, jpage, page);
}

// Properties: the record always goes back to Java, also after a failure.
template <class V, class Call>
jint property(JNIEnv* env, jbyteArray jfile, jobject jinfo, jobject jprops, jbyteArray jpwd,
              bool withPassword, Call call)
{
    ByteArg file(env, jfile, "file");
    if (!file.ok())
        return QF_ERR_ARGUMENT;
    if (!notNull(env, jprops, "props"))
        return QF_ERR_ARGUMENT;
    ByteArg pwd;
    if (withPassword && !pwd.load(env, jpwd, "password", true))
        return QF_ERR_ARGUMENT;
    TEXTINFO_V5 ti;
    int st = readInfo<V>(env, jinfo, &ti);
    if (st < 0)
        return QF_ERR_ARGUMENT;
    // The property entries write wide sets most significant byte first.
    ti.bBigEndian = 1;
    VYR_PROPERTY rec;
    std::memset(&rec, 0, sizeof rec);
    if (st == QF_OK)
        st = call(file.get(), &ti, &rec, pwd.get());
    V::setProps(&rec, env, jprops, &ti);
    return st;
}

} // namespace

extern "C" {

// ---- V4 -------------------------------------------------------------------

JNIEXPORT jobject JNICALL Java_jp_co_tarnwick_vyr_v4_QuillframeV4_getVYRFileInfoV4(JNIEnv* env,
                                                                                   jclass,
                                                                                   jbyteArray jfile)
{
    VYR_FILEINFO fi;
    std::memset(&fi, 0, sizeof fi);
    int st;
    {
        ByteArg file(env, jfile, "file");
        if (!file.ok())
            return nullptr;
        st = VYR->GetFileInfo_V4(file.get(), &fi);
    }
    return fileInfoResult<V4>(env, st, fi);
}

JNIEXPORT jint JNICALL Java_jp_co_tarnwick_vyr_v4_QuillframeV4_getTextV4(JNIEnv* env, jclass,
                                                                         jbyteArray file,
                                                                         jbyteArray out,
                                                                         jobject info)
{
    return text<V4>(env, file, out, info, VYR->GetText_V4);
}

JNIEXPORT jint JNICALL Java_jp_co_tarnwick_vyr_v4_QuillframeV4_getPageTextV4(
    JNIEnv* env, jclass, jbyteArray file, jbyteArray out, jobject info, jint page)
{
    return pageText<V4>(env, file, out, info, page, VYR->GetPageText_V4);
}

JNIEXPORT jint JNICALL Java_jp_co_tarnwick_vyr_v4_QuillframeV4_getPropertyV4(JNIEnv* env, jclass,
                                                                             jbyteArray file,
                                                                             jobject info,
                                                                             jobject props)
{
    return property<V4>(env, file, info, props, nullptr, false,
                        [](const char* f, TEXTINFO_V5* ti, VYR_PROPERTY* p, const char*) {
                            return VYR->GetProperty_V4(f, ti, p);
                        });
}

JNIEXPORT jint JNICALL Java_jp_co_tarnwick_vyr_v4_QuillframeV4_getPwdTextV4(
    JNIEnv* env, jclass, jbyteArray file, jbyteArray out, jobject info, jbyteArray password)
{
    return pwdText<V4>(env, file, out, info, password, VYR->GetPwdText_V4);
}

JNIEXPORT jint JNICALL Java_jp_co_tarnwick_vyr_v4_QuillframeV4_getPwdPageTextV4(
    JNIEnv* env, jclass, jbyteArray file, jbyteArray out, jobject info, jint page,
    jbyteArray password)
{
    return pwdPageText<V4>(env, file, out, info, page, password, VYR->GetPwdPageText_V4);
}

JNIEXPORT jint JNICALL Java_jp_co_tarnwick_vyr_v4_QuillframeV4_getPwdPropertyV4(
    JNIEnv* env, jclass, jbyteArray file, jobject info, jobject props, jbyteArray password)
{
    return property<V4>(env, file, info, props, password, true,
                        [](const char* f, TEXTINFO_V5* ti, VYR_PROPERTY* p, const char* pwd) {
                            return VYR->GetPwdProperty_V4(f, ti, p, pwd);
                        });
}

JNIEXPORT jint JNICALL Java_jp_co_tarnwick_vyr_v4_QuillframeV4_getTextStreamV4(JNIEnv* env, jclass,
                                                                               jbyteArray file,
                                                                               jobject sink,
                                                                               jobject info)
{
    return textStream<V4>(env, file, sink, info, VYR->GetTextStream_V4);
}

JNIEXPORT jint JNICALL Java_jp_co_tarnwick_vyr_v4_QuillframeV4_getPageTextStreamV4(
    JNIEnv* env, jclass, jbyteArray file, jobject sink, jobject info, jint page)
{
    return pageTextStream<V4>(env, file, sink, info, page, VYR->GetPageTextStream_V4);
}

// ---- V5 -------------------------------------------------------------------

JNIEXPORT jobject JNICALL Java_jp_co_tarnwick_vyr_v5_QuillframeV5_getVYRFileInfoV5(JNIEnv* env,
                                                                                   jclass,
                                                                                   jbyteArray jfile,
                                                                                   jobject info)
{
    VYR_FILEINFO fi;
    std::memset(&fi, 0, sizeof fi);
    int st;
    {
        ByteArg file(env, jfile, "file");
        if (!file.ok())
            return nullptr;
        TEXTINFO_V5 ti;
        st = readInfo<V5>(env, info, &ti);
        if (st < 0)
            return nullptr;
        if (st == QF_OK)
            st = VYR->GetFileInfo_V5(file.get(), &fi, &ti);
    }
    return fileInfoResult<V5>(env, st, fi);
}

JNIEXPORT jint JNICALL Java_jp_co_tarnwick_vyr_v5_QuillframeV5_getTextV5(JNIEnv* env, jclass,
                                                                         jbyteArray file,
                                                                         jbyteArray out,
                                                                         jobject info)
{
    return text<V5>(env, file, out, info, VYR->GetText_V5);
}

JNIEXPORT jint JNICALL Java_jp_co_tarnwick_vyr_v5_QuillframeV5_getPageTextV5(
    JNIEnv* env, jclass, jbyteArray file, jbyteArray out, jobject info, jint page)
{
    return pageText<V5>(env, file, out, info, page, VYR->GetPageText_V5);
}

JNIEXPORT jint JNICALL Java_jp_co_tarnwick_vyr_v5_QuillframeV5_getPropertyV5(JNIEnv* env, jclass,
                                                                             jbyteArray file,
                                                                             jobject info,
                                                                             jobject props)
{
    return property<V5>(env, file, info, props, nullptr, false,
                        [](const char* f, TEXTINFO_V5* ti, VYR_PROPERTY* p, const char*) {
                            return VYR->GetProperty_V5(f, ti, p);
                        });
}

JNIEXPORT jint JNICALL Java_jp_co_tarnwick_vyr_v5_QuillframeV5_getPwdTextV5(
    JNIEnv* env, jclass, jbyteArray file, jbyteArray out, jobject info, jbyteArray password)
{
    return pwdText<V5>(env, file, out, info, password, VYR->GetPwdText_V5);
}

JNIEXPORT jint JNICALL Java_jp_co_tarnwick_vyr_v5_QuillframeV5_getPwdPageTextV5(
    JNIEnv* env, jclass, jbyteArray file, jbyteArray out, jobject info, jint page,
    jbyteArray password)
{
    return pwdPageText<V5>(env, file, out, info, page, password, VYR->GetPwdPageText_V5);
}

JNIEXPORT jint JNICALL Java_jp_co_tarnwick_vyr_v5_QuillframeV5_getPwdPropertyV5(
    JNIEnv* env, jclass, jbyteArray file, jobject info, jobject props, jbyteArray password)
{
    return property<V5>(env, file, info, props, password, true,
                        [](const char* f, TEXTINFO_V5* ti, VYR_PROPERTY* p, const char* pwd) {
                            return VYR->GetPwdProperty_V5(f, ti, p, pwd);
                        });
}

JNIEXPORT jint JNICALL Java_jp_co_tarnwick_vyr_v5_QuillframeV5_getTextStreamV5(JNIEnv* env, jclass,
                                                                               jbyteArray file,
                                                                               jobject sink,
                                                                               jobject info)
{
    return textStream<V5>(env, file, sink, info, VYR->GetTextStream_V5);
}

JNIEXPORT jint JNICALL Java_jp_co_tarnwick_vyr_v5_QuillframeV5_getPageTextStreamV5(
    JNIEnv* env, jclass, jbyteArray file, jobject sink, jobject info, jint page)
{
    return pageTextStream<V5>(env, file, sink, info, page, VYR->GetPageTextStream_V5);
}

} // extern "C"

#include "jniOstream.h"

#include <cstring>

namespace {
// One byte of the buffer stays unused: at most 255 bytes are pending.
constexpr int kChunk = 255;
} // namespace

JSStreamBuf::JSStreamBuf(JNIEnv* env, jobject sink) : env_(env), sink_(sink)
{
    std::memset(buf_, 0, sizeof buf_);
    setp(buf_, buf_ + kChunk);
    jclass cls = env_->GetObjectClass(sink_);
    write_ = env_->GetMethodID(cls, "write", "([B)V");
    env_->DeleteLocalRef(cls);
    if (!write_)
        fail(); // NoSuchMethodError stays pending
}

JSStreamBuf::~JSStreamBuf()
{
    sync();
}

void JSStreamBuf::fail()
{
    failed_ = true;
    setp(nullptr, nullptr);
}

int JSStreamBuf::jsOut()
{
    if (failed_)
        return -1;
    const jsize n = static_cast<jsize>(pptr() - pbase());
    if (n == 0)
        return 0;
    jbyteArray chunk = env_->NewByteArray(n);
    if (!chunk) {
        fail(); // OutOfMemoryError stays pending
        return -1;
    }
    env_->SetByteArrayRegion(chunk, 0, n, reinterpret_cast<const jbyte*>(pbase()));
    env_->CallVoidMethod(sink_, write_, chunk);
    env_->DeleteLocalRef(chunk);
    // No JNI call but the few that are allowed may follow a pending
    // exception, and the caller must see the sink's own exception.
    if (env_->ExceptionCheck()) {
        fail();
        return -1;
    }
    setp(buf_, buf_ + kChunk);
    return 0;
}

int JSStreamBuf::sync()
{
    return jsOut() == 0 ? 0 : -1;
}

JSStreamBuf::int_type JSStreamBuf::overflow(int_type c)
{
    if (jsOut() != 0)
        return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return traits_type::to_int_type(traits_type::to_char_type(c));
}

JSStreamBuf::pos_type JSStreamBuf::seekpos(pos_type, std::ios_base::openmode)
{
    return pos_type(0);
}

JSStream::JSStream(JNIEnv* env, jobject sink) : std::ostream(nullptr), buf_(env, sink)
{
    rdbuf(&buf_);
}

bool JSStream::finish()
{
    buf_.jsOut();
    return !buf_.failed();
}

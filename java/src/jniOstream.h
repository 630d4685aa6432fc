// The output stream of the stream natives: bytes written by the filters go
// to the write(byte[]) method of a Java object, in chunks of at most 255.
#ifndef JNI_OSTREAM_H
#define JNI_OSTREAM_H

#include <jni.h>

#include <ostream>
#include <streambuf>

class JSStreamBuf : public std::streambuf
{
public:
    JSStreamBuf(JNIEnv* env, jobject sink);
    ~JSStreamBuf() override;

    // Delivers the pending bytes; 0, or -1 once the sink failed.
    int jsOut();
    // True once the sink has no write method or a write raised an
    // exception: from then on nothing is delivered, every write fails
    // (the filter ends with 24) and the exception stays pending.
    bool failed() const { return failed_; }

protected:
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
    int_type overflow(int_type c) override;
    int sync() override;

private:
    JSStreamBuf(const JSStreamBuf&) = delete;
    JSStreamBuf& operator=(const JSStreamBuf&) = delete;
    void fail();

    JNIEnv* env_;
    jobject sink_;
    jmethodID write_ = nullptr;
    char buf_[256];
    bool failed_ = false;
};

class JSStream : public std::ostream
{
public:
    JSStream(JNIEnv* env, jobject sink);
    ~JSStream() override = default;

    // Delivers what is pending; false when the sink failed at any time.
    bool finish();
    bool failed() const { return buf_.failed(); }

private:
    JSStreamBuf buf_;
};

#endif

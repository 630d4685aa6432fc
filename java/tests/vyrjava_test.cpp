// The natives and the output-stream bridge called from C++ inside an
// embedded virtual machine (with -Xcheck:jni), where what Java cannot see
// is visible: the status a native returns together with a pending
// exception, and the chunks the bridge hands to the sink.
#include "jniOstream.h"
#include "jniVYRTextInfo.h"
#include "jp_co_tarnwick_vyr_v5_QuillframeV5.h"
#include "vyr_protocol.h"

#include <gtest/gtest.h>
#include <jni.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const char kRecordingSink[] = "jp/co/tarnwick/vyr/tests/BindingTest$RecordingSink";
const char kThrowingSink[] = "jp/co/tarnwick/vyr/tests/BindingTest$ThrowingSink";

// One virtual machine per process (CTest runs each test in its own).
JNIEnv* jvm()
{
    static JNIEnv* env = nullptr;
    if (env)
        return env;
    std::string classPath = std::string("-Djava.class.path=") + QF_JAR + ":" + QF_TEST_JAR;
    std::string libraryPath = std::string("-Djava.library.path=") + QF_LIBRARY_DIR;
    JavaVMOption options[3];
    options[0].optionString = const_cast<char*>(classPath.c_str());
    options[1].optionString = const_cast<char*>(libraryPath.c_str());
    options[2].optionString = const_cast<char*>("-Xcheck:jni");
    JavaVMInitArgs args;
    std::memset(&args, 0, sizeof args);
    args.version = JNI_VERSION_10;
    args.nOptions = 3;
    args.options = options;
    JavaVM* vm = nullptr;
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK)
        env = nullptr;
    return env;
}

jobject newObject(JNIEnv* env, const char* cls)
{
    jclass c = env->FindClass(cls);
    if (!c)
        return nullptr;
    jmethodID ctor = env->GetMethodID(c, "<init>", "()V");
    return ctor ? env->NewObject(c, ctor) : nullptr;
}

// Fails the test when a Java call of the test itself raised.
bool callRaised(JNIEnv* env)
{
    if (!env->ExceptionCheck())
        return false;
    env->ExceptionDescribe();
    env->ExceptionClear();
    ADD_FAILURE() << "a Java call of the test raised";
    return true;
}

std::vector<int> chunkSizes(JNIEnv* env, jobject sink)
{
    jclass c = env->GetObjectClass(sink);
    jmethodID m = env->GetMethodID(c, "sizeArray", "()[I");
    auto a = static_cast<jintArray>(env->CallObjectMethod(sink, m));
    if (callRaised(env))
        return {};
    std::vector<int> sizes(static_cast<size_t>(env->GetArrayLength(a)));
    if (!sizes.empty())
        env->GetIntArrayRegion(a, 0, static_cast<jsize>(sizes.size()),
                               reinterpret_cast<jint*>(sizes.data()));
    return sizes;
}

std::string received(JNIEnv* env, jobject sink)
{
    jclass c = env->GetObjectClass(sink);
    jmethodID m = env->GetMethodID(c, "bytes", "()[B");
    auto a = static_cast<jbyteArray>(env->CallObjectMethod(sink, m));
    if (callRaised(env))
        return {};
    std::string s(static_cast<size_t>(env->GetArrayLength(a)), '\0');
    if (!s.empty())
        env->GetByteArrayRegion(a, 0, static_cast<jsize>(s.size()),
                                reinterpret_cast<jbyte*>(&s[0]));
    return s;
}

jint intField(JNIEnv* env, jobject obj, const char* name)
{
    return env->GetIntField(obj, env->GetFieldID(env->GetObjectClass(obj), name, "I"));
}

jbyteArray bytes(JNIEnv* env, const std::string& s)
{
    jbyteArray a = env->NewByteArray(static_cast<jsize>(s.size()));
    env->SetByteArrayRegion(a, 0, static_cast<jsize>(s.size()),
                            reinterpret_cast<const jbyte*>(s.data()));
    return a;
}

jobject textInfoV5(JNIEnv* env, uint32_t option1)
{
    jclass c = env->FindClass("jp/co/tarnwick/vyr/v5/VYRTextInfoV5");
    if (!c)
        return nullptr;
    jmethodID ctor = env->GetMethodID(c, "<init>", "(Ljava/lang/String;Ljava/lang/String;)V");
    jobject info =
        env->NewObject(c, ctor, env->NewStringUTF("UTF-8"), env->NewStringUTF("Japanese"));
    env->SetLongField(info, env->GetFieldID(c, "Option1", "J"), option1);
    return info;
}

class VyrJava : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env = jvm();
        ASSERT_NE(nullptr, env);
        env->PushLocalFrame(64);
    }
    void TearDown() override
    {
        if (env) {
            EXPECT_FALSE(env->ExceptionCheck());
            env->ExceptionClear();
            env->PopLocalFrame(nullptr);
        }
    }
    JNIEnv* env = nullptr;
};

// ---- the bridge -----------------------------------------------------------

TEST_F(VyrJava, BridgeChunksWhatIsWritten)
{
    struct Case {
        size_t bytes;
        int flushes;
        std::vector<int> chunks;
    } cases[] = {
        {600, 0, {255, 255, 90}}, // full chunks while writing, the rest at the end
        {255, 0, {255}},          // a full chunk waits for the end
        {0, 0, {}},               // nothing written: write is never called
        {10, 2, {10}},            // the second flush and the end send nothing
        {256, 0, {255, 1}},
    };
    for (const Case& c : cases) {
        jobject sink = newObject(env, kRecordingSink);
        ASSERT_NE(nullptr, sink);
        std::string text;
        for (size_t i = 0; i < c.bytes; ++i)
            text.push_back(static_cast<char>('a' + i % 26));
        {
            JSStream os(env, sink);
            os.write(text.data(), static_cast<std::streamsize>(text.size()));
            for (int i = 0; i < c.flushes; ++i)
                os.flush();
            EXPECT_TRUE(os.good());
        }
        EXPECT_EQ(c.chunks, chunkSizes(env, sink)) << c.bytes << " bytes";
        EXPECT_EQ(text, received(env, sink)) << c.bytes << " bytes";
    }
}

TEST_F(VyrJava, BridgeCannotBeToldOrMoved)
{
    jobject sink = newObject(env, kRecordingSink);
    ASSERT_NE(nullptr, sink);
    {
        JSStream os(env, sink);
        os << "abc";
        EXPECT_EQ(-1, static_cast<long long>(os.tellp()));
        EXPECT_EQ(0, static_cast<long long>(os.rdbuf()->pubseekpos(100)));
        os << "def";
        EXPECT_TRUE(os.good());
    }
    EXPECT_EQ("abcdef", received(env, sink));
}

TEST_F(VyrJava, BridgeStopsAfterTheSinkThrows)
{
    jobject sink = newObject(env, kThrowingSink);
    ASSERT_NE(nullptr, sink);
    std::string text(1000, 'x');
    bool finished;
    {
        JSStream os(env, sink);
        os.write(text.data(), static_cast<std::streamsize>(text.size()));
        EXPECT_TRUE(os.bad()); // the filter sees a failed write
        os.write("more", 4);
        finished = os.finish();
    }
    EXPECT_FALSE(finished);
    jthrowable pending = env->ExceptionOccurred();
    env->ExceptionClear();
    ASSERT_NE(nullptr, pending);
    EXPECT_EQ(1, intField(env, sink, "calls"));
    jobject failure = env->GetObjectField(
        sink, env->GetFieldID(env->GetObjectClass(sink), "failure", "Ljava/io/IOException;"));
    EXPECT_TRUE(env->IsSameObject(pending, failure));
}

// ---- the text-info readers --------------------------------------------------

TEST_F(VyrJava, NameFieldsReadOneFieldEach)
{
    using Reader = int (*)(TEXTINFO_V5*, JNIEnv*, jobject);
    struct Version {
        const char* cls;
        void (*init)(JNIEnv*, jclass);
        Reader groupName, defLangName;
    } versions[] = {
        {"jp/co/tarnwick/vyr/v4/VYRTextInfoV4", initVYRTextInfoV4FieldIDs,
         jni_GetGroupName_from_VYRTextInfoV4, jni_GetDefLangName_from_VYRTextInfoV4},
        {"jp/co/tarnwick/vyr/v5/VYRTextInfoV5", initVYRTextInfoV5FieldIDs,
         jni_GetGroupName_from_VYRTextInfoV5, jni_GetDefLangName_from_VYRTextInfoV5},
    };
    for (const Version& v : versions) {
        SCOPED_TRACE(v.cls);
        jclass c = env->FindClass(v.cls);
        ASSERT_NE(nullptr, c);
        v.init(env, c); // this copy's field IDs
        jobject info = env->NewObject(c, env->GetMethodID(c, "<init>", "()V"));
        ASSERT_NE(nullptr, info);
        jfieldID group = env->GetFieldID(c, "GroupName", "[B");
        jfieldID lang = env->GetFieldID(c, "DefLangName", "[B");
        struct Case {
            bool isNull;
            std::string bytes;
            int status;
        } cases[] = {
            {false, "UTF-8", QF_OK},
            {true, "", QF_OK}, // a null array reads as an empty name
            {false, "", QF_OK},
            {false, std::string(255, 'n'), QF_OK},
            // No room for the NUL: refused, not cut into another name.
            {false, std::string(256, 'n'), QF_ERR_ARGUMENT},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(k.bytes.size());
            env->SetObjectField(info, group, k.isNull ? nullptr : bytes(env, k.bytes));
            env->SetObjectField(info, lang, k.isNull ? nullptr : bytes(env, k.bytes + "L"));
            TEXTINFO_V5 rec;
            std::memset(&rec, 'x', sizeof rec);
            EXPECT_EQ(k.status, v.groupName(&rec, env, info));
            if (k.status == QF_OK) {
                EXPECT_EQ(k.bytes, std::string(rec.GroupName));
                // the other name is left alone
                EXPECT_EQ('x', rec.DefLangName[0]);
            }
            const int langStatus = k.bytes.size() + 1 > 255 ? QF_ERR_ARGUMENT : QF_OK;
            EXPECT_EQ(langStatus, v.defLangName(&rec, env, info));
            if (langStatus == QF_OK) {
                EXPECT_EQ(k.isNull ? "" : k.bytes + "L", std::string(rec.DefLangName));
                EXPECT_EQ('x', rec.bBigEndian & 0xFF);
            }
        }
    }
}

TEST_F(VyrJava, AllFieldsReadTheNamesAndTheNumbers)
{
    jclass c = env->FindClass("jp/co/tarnwick/vyr/v5/VYRTextInfoV5");
    ASSERT_NE(nullptr, c);
    initVYRTextInfoV5FieldIDs(env, c);
    jobject info = textInfoV5(env, 0);
    ASSERT_NE(nullptr, info);
    env->SetLongField(info, env->GetFieldID(c, "Option", "J"), 0x100000010LL);
    env->SetIntField(info, env->GetFieldID(c, "Csv_c", "I"), 0x1002C);
    env->SetLongField(info, env->GetFieldID(c, "Size", "J"), 5000000000LL);
    TEXTINFO_V5 rec;
    std::memset(&rec, 'x', sizeof rec);
    ASSERT_EQ(QF_OK, jni_GetAll_from_VYRTextInfoV5(&rec, env, info));
    EXPECT_STREQ("UTF-8", rec.GroupName);
    EXPECT_EQ('\0', rec.GroupName[5]);
    EXPECT_STREQ("Japanese", rec.DefLangName);
    EXPECT_EQ(0x10u, rec.Option);
    EXPECT_EQ(0x2C, rec.Csv_c);
    EXPECT_EQ(5000000000LL, rec.Size);
    // A name that does not fit fails the whole reading.
    env->SetObjectField(info, env->GetFieldID(c, "DefLangName", "[B"),
                        bytes(env, std::string(300, 'n')));
    EXPECT_EQ(QF_ERR_ARGUMENT, jni_GetAll_from_VYRTextInfoV5(&rec, env, info));
}

// ---- the natives ----------------------------------------------------------

TEST_F(VyrJava, ThrowingSinkFailsTheCallWith24AndItsExceptionPending)
{
    jobject sink = newObject(env, kThrowingSink);
    jobject info = textInfoV5(env, 0x10000);
    ASSERT_NE(nullptr, sink);
    ASSERT_NE(nullptr, info);
    jbyteArray file = bytes(env, std::string(QF_TEXT_FIXTURES) + "/ja_utf8.txt");
    jclass cls = env->FindClass("jp/co/tarnwick/vyr/v5/QuillframeV5");
    ASSERT_NE(nullptr, cls);

    jint st = Java_jp_co_tarnwick_vyr_v5_QuillframeV5_getTextStreamV5(env, cls, file, sink, info);
    EXPECT_EQ(QF_ERR_WRITE, st);
    jthrowable pending = env->ExceptionOccurred();
    env->ExceptionClear();
    ASSERT_NE(nullptr, pending);
    jobject failure = env->GetObjectField(
        sink, env->GetFieldID(env->GetObjectClass(sink), "failure", "Ljava/io/IOException;"));
    EXPECT_TRUE(env->IsSameObject(pending, failure));
    EXPECT_EQ(1, intField(env, sink, "calls"));
}

TEST_F(VyrJava, NullArgumentsThrowAndCallNothing)
{
    jclass cls = env->FindClass("jp/co/tarnwick/vyr/v5/QuillframeV5");
    ASSERT_NE(nullptr, cls);
    jobject info = textInfoV5(env, 0);
    jobject sink = newObject(env, kRecordingSink);
    jbyteArray file = bytes(env, std::string(QF_TEXT_FIXTURES) + "/ja_utf8.txt");
    jclass npe = env->FindClass("java/lang/NullPointerException");

    EXPECT_EQ(QF_ERR_ARGUMENT, Java_jp_co_tarnwick_vyr_v5_QuillframeV5_getTextStreamV5(
                                   env, cls, file, sink, nullptr));
    jthrowable t = env->ExceptionOccurred();
    env->ExceptionClear();
    EXPECT_TRUE(t && env->IsInstanceOf(t, npe));
    EXPECT_TRUE(chunkSizes(env, sink).empty());

    EXPECT_EQ(nullptr,
              Java_jp_co_tarnwick_vyr_v5_QuillframeV5_getVYRFileInfoV5(env, cls, nullptr, info));
    t = env->ExceptionOccurred();
    env->ExceptionClear();
    EXPECT_TRUE(t && env->IsInstanceOf(t, npe));
}

} // namespace

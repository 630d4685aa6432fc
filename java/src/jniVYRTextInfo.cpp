// The text-info objects of both versions have the same seven fields; one
// reader serves both through the version's field IDs.
#include "jniVYRTextInfo.h"

#include "jp_co_tarnwick_vyr_v4_VYRTextInfoV4.h"
#include "jp_co_tarnwick_vyr_v5_VYRTextInfoV5.h"

#include <cstring>

// Null until the initFIDs native of the class has run; the readers below pass them to JNI without
// a check.
jfieldID VYRTextInfoV4_GroupName_FID = nullptr, VYRTextInfoV4_DefLangName_FID = nullptr,
         VYRTextInfoV4_BBigEndian_FID = nullptr, VYRTextInfoV4_Option_FID = nullptr,
         VYRTextInfoV4_Option1_FID = nullptr, VYRTextInfoV4_Size_FID = nullptr,
         VYRTextInfoV4_Csv_c_FID = nullptr;
// A second set is needed although the fields are alike, because a field ID belongs to the class it
// was looked up in.
jfieldID VYRTextInfoV5_GroupName_FID = nullptr, VYRTextInfoV5_DefLangName_FID = nullptr,
         VYRTextInfoV5_BBigEndian_FID = nullptr, VYRTextInfoV5_Option_FID = nullptr,
         VYRTextInfoV5_Option1_FID = nullptr, VYRTextInfoV5_Size_FID = nullptr,
         VYRTextInfoV5_Csv_c_FID = nullptr;

namespace {

// The members are references to the globals, so initIds stores its results straight into them and
// readAll reads what was stored there, with one struct for both directions.
struct TextInfoIds {
    jfieldID& groupName;
    jfieldID& defLangName;
    jfieldID& bBigEndian;
    jfieldID& option;
    jfieldID& option1;
    jfieldID& size;
    jfieldID& csv;
};

// The initialisers follow the member order of TextInfoIds. All have the same type, so a swapped
// pair would compile and read the wrong field.
TextInfoIds v4Ids()
{
    return {VYRTextInfoV4_GroupName_FID,  VYRTextInfoV4_DefLangName_FID,
            VYRTextInfoV4_BBigEndian_FID, VYRTextInfoV4_Option_FID,
            VYRTextInfoV4_Option1_FID,    VYRTextInfoV4_Size_FID,
            VYRTextInfoV4_Csv_c_FID};
}

TextInfoIds v5Ids()
{
    return {VYRTextInfoV5_GroupName_FID,  VYRTextInfoV5_DefLangName_FID,
            VYRTextInfoV5_BBigEndian_FID, VYRTextInfoV5_Option_FID,
            VYRTextInfoV5_Option1_FID,    VYRTextInfoV5_Size_FID,
            VYRTextInfoV5_Csv_c_FID};
}

// A failed lookup leaves NoSuchFieldError pending, which fails the class's
// initialisation; no further JNI call is made with it pending.
void initIds(JNIEnv* env, jclass cls, const TextInfoIds& ids)
{
    // Pairs each ID with the exact name and JNI type signature of the Java field; a different type
    // in the Java class fails the lookup just as a missing field does. The names are byte arrays,
    // not Strings, so their bytes reach the record without any character conversion.
    struct Field {
        jfieldID& id;
        const char* name;
        const char* sig;
    } fields[] = {{ids.groupName, "GroupName", "[B"},
                  {ids.defLangName, "DefLangName", "[B"},
                  {ids.bBigEndian, "bBigEndian", "I"},
                  {ids.option, "Option", "J"},
                  {ids.option1, "Option1", "J"},
                  {ids.size, "Size", "J"},
                  {ids.csv, "Csv_c", "I"}};
    for (Field& f : fields) {
        f.id = env->GetFieldID(cls, f.name, f.sig);
        if (!f.id)
            return;
    }
}

// Copies a Java byte array into a fixed char field and ends it with a NUL. A null array counts as
// empty. With a width of 32, an array of 31 bytes fits and one of 32 is refused, never cut short;
// the field is then left as it was.
int readName(char* field, size_t width, JNIEnv* env, jobject obj, jfieldID id)
{
    auto array = static_cast<jbyteArray>(env->GetObjectField(obj, id));
    jsize n = array ? env->GetArrayLength(array) : 0;
    if (static_cast<size_t>(n) > width - 1) {
        env->DeleteLocalRef(array);
        return QF_ERR_ARGUMENT;
    }
    if (n > 0)
        env->GetByteArrayRegion(array, 0, n, reinterpret_cast<jbyte*>(field));
    // The per-field readers can be called without readAll, so the field may still hold older bytes
    // here.
    field[n] = '\0';
    env->DeleteLocalRef(array);
    return QF_OK;
}

// The names through the per-field readers of the version; the numeric
// fields here.
int readAll(TEXTINFO_V5* rec, JNIEnv* env, jobject obj, const TextInfoIds& ids,
            int (*groupName)(TEXTINFO_V5*, JNIEnv*, jobject),
            int (*defLangName)(TEXTINFO_V5*, JNIEnv*, jobject))
{
    // Clears whatever is not read below, and leaves the numeric fields zero when a name is
    // refused.
    std::memset(rec, 0, sizeof *rec);
    int st = groupName(rec, env, obj);
    if (st == QF_OK)
        st = defLangName(rec, env, obj);
    if (st != QF_OK)
        return st;
    rec->bBigEndian = env->GetIntField(obj, ids.bBigEndian);
    // A Java long can hold every unsigned 32-bit value without a sign, such as 4294967295. Only
    // the low 32 bits are kept, so 4294967297 would arrive as 1.
    rec->Option = static_cast<uint32_t>(env->GetLongField(obj, ids.option));
    rec->Option1 = static_cast<uint32_t>(env->GetLongField(obj, ids.option1));
    rec->Size = env->GetLongField(obj, ids.size);
    // Keeps the low 16 bits and reads them as signed: 44 stays 44, 65535 becomes -1.
    rec->Csv_c = static_cast<int16_t>(static_cast<uint16_t>(env->GetIntField(obj, ids.csv)));
    return QF_OK;
}

} // namespace

void initVYRTextInfoV4FieldIDs(JNIEnv* env, jclass cls)
{
    initIds(env, cls, v4Ids());
}
void initVYRTextInfoV5FieldIDs(JNIEnv* env, jclass cls)
{
    initIds(env, cls, v5Ids());
}

// Returns QF_OK, or QF_ERR_ARGUMENT when a name doesn't fit. GroupName is read first, so if it is
// refused DefLangName stays empty.
int jni_GetAll_from_VYRTextInfoV4(TEXTINFO_V5* rec, JNIEnv* env, jobject obj)
{
    return readAll(rec, env, obj, v4Ids(), jni_GetGroupName_from_VYRTextInfoV4,
                   jni_GetDefLangName_from_VYRTextInfoV4);
}

int jni_GetAll_from_VYRTextInfoV5(TEXTINFO_V5* rec, JNIEnv* env, jobject obj)
{
    return readAll(rec, env, obj, v5Ids(), jni_GetGroupName_from_VYRTextInfoV5,
                   jni_GetDefLangName_from_VYRTextInfoV5);
}

// Reads this one field and leaves the rest of rec untouched, so a caller that uses it alone must
// set up the other fields itself.
int jni_GetGroupName_from_VYRTextInfoV4(TEXTINFO_V5* rec, JNIEnv* env, jobject obj)
{
    return readName(rec->GroupName, sizeof rec->GroupName, env, obj, VYRTextInfoV4_GroupName_FID);
}

int jni_GetDefLangName_from_VYRTextInfoV4(TEXTINFO_V5* rec, JNIEnv* env, jobject obj)
{
    return readName(rec->DefLangName, sizeof rec->DefLangName, env, obj,
                    VYRTextInfoV4_DefLangName_FID);
}

int jni_GetGroupName_from_VYRTextInfoV5(TEXTINFO_V5* rec, JNIEnv* env, jobject obj)
{
    return readName(rec->GroupName, sizeof rec->GroupName, env, obj, VYRTextInfoV5_GroupName_FID);
}

int jni_GetDefLangName_from_VYRTextInfoV5(TEXTINFO_V5* rec, JNIEnv* env, jobject obj)
{
    return readName(rec->DefLangName, sizeof rec->DefLangName, env, obj,
                    VYRTextInfoV5_DefLangName_FID);
}

extern "C" {

// The virtual machine finds this function by its name, which spells out the Java package, class
// and method; renaming any of them breaks the link.
JNIEXPORT void JNICALL Java_jp_co_tarnwick_vyr_v4_VYRTextInfoV4_initFIDs(JNIEnv* env, jclass cls)
{
    initVYRTextInfoV4FieldIDs(env, cls);
}

JNIEXPORT void JNICALL Java_jp_co_tarnwick_vyr_v5_VYRTextInfoV5_initFIDs(JNIEnv* env, jclass cls)
{
    initVYRTextInfoV5FieldIDs(env, cls);
}

} // extern "C"

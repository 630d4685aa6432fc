// Property slots hold text in the call's output set (UTF-16 and UCS-4
// included), so they are decoded into UTF-16 and handed over with
// NewString: bytes taken as modified UTF-8 would garble every other set
// and are undefined behaviour in JNI when they are not valid.
#include "jniVYRProperty.h"

#include "jp_co_tarnwick_vyr_v4_VYRPropertyV4.h"
#include "jp_co_tarnwick_vyr_v5_VYRPropertyV5.h"
#include "vyr_comm.h"

#include <cstddef>
#include <cstring>

#define QF_DEFINE_PROPERTY_FID(Cap, slot)                                                          \
    jfieldID VYRPropertyV4_##Cap##_FID = nullptr;                                                  \
    jfieldID VYRPropertyV5_##Cap##_FID = nullptr;
QF_JAVA_PROPERTY_FIELDS(QF_DEFINE_PROPERTY_FID)
#undef QF_DEFINE_PROPERTY_FID

namespace {

constexpr size_t kWidestSlot = sizeof(VYR_PROPERTY::title);

// Where each Java field's text is in the record, in field order.
struct SlotPlace {
    const char* name;
    size_t offset;
    size_t size;
};
#define QF_SLOT_PLACE(Cap, slot) {#slot, offsetof(VYR_PROPERTY, slot), sizeof(VYR_PROPERTY::slot)},
const SlotPlace kSlots[] = {QF_JAVA_PROPERTY_FIELDS(QF_SLOT_PLACE)};
#undef QF_SLOT_PLACE

#define QF_V4_FID(Cap, slot) &VYRPropertyV4_##Cap##_FID,
#define QF_V5_FID(Cap, slot) &VYRPropertyV5_##Cap##_FID,
jfieldID* const kV4Ids[] = {QF_JAVA_PROPERTY_FIELDS(QF_V4_FID)};
jfieldID* const kV5Ids[] = {QF_JAVA_PROPERTY_FIELDS(QF_V5_FID)};
#undef QF_V4_FID
#undef QF_V5_FID
constexpr size_t kSlotCount = sizeof kSlots / sizeof kSlots[0];
static_assert(kSlotCount == 67 && sizeof kV4Ids / sizeof kV4Ids[0] == kSlotCount &&
                  sizeof kV5Ids / sizeof kV5Ids[0] == kSlotCount,
              "one field per slot");

// Decodes slots of one record; the converter is opened once per record.
class SlotDecoder
{
public:
    explicit SlotDecoder(const TEXTINFO_V5* ti)
    {
        std::memset(&st_, 0, sizeof st_);
        width_ = VYR_GetGroupCharWidth(ti->GroupName);
        if (width_ != 2 && width_ != 4)
            width_ = 1;
        CCONV_DSTOPTION opt;
        std::memset(&opt, 0, sizeof opt);
        opt.BigEndian = 1;
        opt.One = 1;
        opt.LineEnd = 1; // LineConv 0: line ends stay as the slot has them
        CCONV_SRCOPTION src = {ti->bBigEndian ? 1 : 0, 0, 1};
        ok_ = cconvInitConvert(&st_, &opt, "UTF-16") == 0 &&
              cconvChgCharset(&st_, &src, ti->GroupName) == 0;
    }
    ~SlotDecoder() { cconvTermConvert(&st_); }

    // A new local reference, or null with the virtual machine's error pending.
    jstring decode(JNIEnv* env, const char* slot, size_t size)
    {
        size_t n = textLength(slot, size);
        jchar units[2 * kWidestSlot + 16];
        jsize count = 0;
        if (!convert(slot, n, units, sizeof units / sizeof units[0], &count)) {
            // The set is not one the converter knows (the filter could not
            // have written in it either): keep the bytes visible.
            for (size_t i = 0; i < n; ++i)
                units[i] = static_cast<unsigned char>(slot[i]);
            count = static_cast<jsize>(n);
        }
        return env->NewString(units, count);
    }

private:
    // Bytes before the first NUL unit of the set's width. The dispatcher
    // ends every slot with a NUL byte, which in a wide set may fall inside
    // the last unit: that unit is then no character.
    size_t textLength(const char* slot, size_t size) const
    {
        const size_t w = static_cast<size_t>(width_);
        for (size_t i = 0; i + w <= size; i += w) {
            bool zero = true;
            for (size_t k = 0; k < w; ++k)
                zero = zero && slot[i + k] == 0;
            if (zero)
                return i;
        }
        return (size / w - 1) * w;
    }

    bool convert(const char* src, size_t n, jchar* units, size_t room, jsize* count)
    {
        if (!ok_)
            return false;
        if (n == 0)
            return true;
        unsigned char out[sizeof(jchar) * (2 * kWidestSlot + 16)];
        size_t outRoom = room * sizeof(jchar) < sizeof out ? room * sizeof(jchar) : sizeof out;
        st_.Src = src;
        st_.SrcPos = 0;
        st_.SrcLen = static_cast<int32_t>(n);
        st_.Dst = out;
        st_.Produced = 0;
        st_.Room = static_cast<int32_t>(outRoom);
        st_.Carry[0] = 0;
        st_.Carry[1] = 0;
        st_.Result = 0;
        if (cconvConvert(&st_) == 1 || st_.Result == 1 || st_.Produced < 0)
            return false;
        size_t bytes = static_cast<size_t>(st_.Produced) & ~static_cast<size_t>(1);
        for (size_t i = 0; i < bytes; i += 2)
            units[i / 2] = static_cast<jchar>(out[i] << 8 | out[i + 1]);
        *count = static_cast<jsize>(bytes / 2);
        return true;
    }

    CCONV_ENCODE st_;
    bool ok_ = false;
    int width_ = 1;
};

// A failed lookup leaves NoSuchFieldError pending, which fails the class's
// initialisation.
void initIds(JNIEnv* env, jclass cls, jfieldID* const* ids)
{
    for (size_t i = 0; i < kSlotCount; ++i) {
        *ids[i] = env->GetFieldID(cls, kSlots[i].name, "Ljava/lang/String;");
        if (!*ids[i])
            return;
    }
}

void setAll(const VYR_PROPERTY* rec, JNIEnv* env, jobject obj, const TEXTINFO_V5* ti,
            jfieldID* const* ids)
{
    SlotDecoder decoder(ti);
    const char* base = reinterpret_cast<const char*>(rec);
    for (size_t i = 0; i < kSlotCount; ++i) {
        jstring s = decoder.decode(env, base + kSlots[i].offset, kSlots[i].size);
        if (!s)
            return;
        env->SetObjectField(obj, *ids[i], s);
        env->DeleteLocalRef(s);
    }
}

} // namespace

void initVYRPropertyV4FieldIDs(JNIEnv* env, jclass cls)
{
    initIds(env, cls, kV4Ids);
}
void initVYRPropertyV5FieldIDs(JNIEnv* env, jclass cls)
{
    initIds(env, cls, kV5Ids);
}

void jni_SetAll_in_VYRPropertyV4(const VYR_PROPERTY* rec, JNIEnv* env, jobject obj,
                                 const TEXTINFO_V5* ti)
{
    setAll(rec, env, obj, ti, kV4Ids);
}

void jni_SetAll_in_VYRPropertyV5(const VYR_PROPERTY* rec, JNIEnv* env, jobject obj,
                                 const TEXTINFO_V5* ti)
{
    setAll(rec, env, obj, ti, kV5Ids);
}

extern "C" {

JNIEXPORT void JNICALL Java_jp_co_tarnwick_vyr_v4_VYRPropertyV4_initFIDs(JNIEnv* env, jclass cls)
{
    initVYRPropertyV4FieldIDs(env, cls);
}

JNIEXPORT void JNICALL Java_jp_co_tarnwick_vyr_v5_VYRPropertyV5_initFIDs(JNIEnv* env, jclass cls)
{
    initVYRPropertyV5FieldIDs(env, cls);
}

} // extern "C"

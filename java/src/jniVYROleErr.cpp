/*
 * Looks up the field IDs of a Java error-report class when its native initFIDs is called and keeps
 * them in three globals.
 */
#include "jniVYROleErr.h"

#include "jp_co_tarnwick_vyr_v4_VYROleErr.h"

jfieldID VYROleErr_LevNum_FID = nullptr, VYROleErr_DtctResult_FID = nullptr,
         VYROleErr_ErrCode_FID = nullptr;

void initVYROleErrFieldIDs(JNIEnv* env, jclass cls)
{
    // A failed lookup leaves NoSuchFieldError pending, which fails the
    // class's initialisation.
    VYROleErr_LevNum_FID = env->GetFieldID(cls, "LevNum", "Ljava/lang/Integer;");
    // GetFieldID may not be called with an exception pending, so the first miss ends the lookups
    // and the later IDs stay null.
    if (!VYROleErr_LevNum_FID)
        return;
    VYROleErr_DtctResult_FID = env->GetFieldID(cls, "DtctResult", "Ljava/lang/String;");
    if (!VYROleErr_DtctResult_FID)
        return;
    VYROleErr_ErrCode_FID = env->GetFieldID(cls, "ErrCode", "Ljava/lang/Long;");
}

extern "C" JNIEXPORT void JNICALL Java_jp_co_tarnwick_vyr_v4_VYROleErr_initFIDs(JNIEnv* env,
                                                                                jclass cls)
{
    initVYROleErrFieldIDs(env, cls);
}

// Field IDs of the Java twin of the error report (VYROleErr). No native
// passes an error report to Java, so only the IDs are kept.
#ifndef JNI_VYR_OLEERR_H
#define JNI_VYR_OLEERR_H

#include <jni.h>

extern jfieldID VYROleErr_LevNum_FID, VYROleErr_DtctResult_FID, VYROleErr_ErrCode_FID;

void initVYROleErrFieldIDs(JNIEnv* env, jclass cls);

#endif

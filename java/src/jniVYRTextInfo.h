// Reads the Java text-info objects (VYRTextInfoV4, VYRTextInfoV5) into the
// text-info record the dispatcher takes.
#ifndef JNI_VYR_TEXTINFO_H
#define JNI_VYR_TEXTINFO_H

#include "vyr_protocol.h"

#include <jni.h>

// Field IDs, written once by the classes' initFIDs natives during class
// initialisation and only read afterwards.
extern jfieldID VYRTextInfoV4_GroupName_FID, VYRTextInfoV4_DefLangName_FID,
    VYRTextInfoV4_BBigEndian_FID, VYRTextInfoV4_Option_FID, VYRTextInfoV4_Option1_FID,
    VYRTextInfoV4_Size_FID, VYRTextInfoV4_Csv_c_FID;
extern jfieldID VYRTextInfoV5_GroupName_FID, VYRTextInfoV5_DefLangName_FID,
    VYRTextInfoV5_BBigEndian_FID, VYRTextInfoV5_Option_FID, VYRTextInfoV5_Option1_FID,
    VYRTextInfoV5_Size_FID, VYRTextInfoV5_Csv_c_FID;

void initVYRTextInfoV4FieldIDs(JNIEnv* env, jclass cls);
void initVYRTextInfoV5FieldIDs(JNIEnv* env, jclass cls);

// Fill rec (zeroed first) from the object. 0, or QF_ERR_ARGUMENT when a
// name does not fit its field together with its NUL (more than 255 bytes):
// a cut character-set name would name another set, or none.
int jni_GetAll_from_VYRTextInfoV4(TEXTINFO_V5* rec, JNIEnv* env, jobject obj);
int jni_GetAll_from_VYRTextInfoV5(TEXTINFO_V5* rec, JNIEnv* env, jobject obj);
// One name field into rec (the rest of rec untouched), with its NUL; 0 or
// QF_ERR_ARGUMENT as above. The all-fields readers read the names with them.
int jni_GetGroupName_from_VYRTextInfoV4(TEXTINFO_V5* rec, JNIEnv* env, jobject obj);
int jni_GetDefLangName_from_VYRTextInfoV4(TEXTINFO_V5* rec, JNIEnv* env, jobject obj);
int jni_GetGroupName_from_VYRTextInfoV5(TEXTINFO_V5* rec, JNIEnv* env, jobject obj);
int jni_GetDefLangName_from_VYRTextInfoV5(TEXTINFO_V5* rec, JNIEnv* env, jobject obj);

#endif

/* libvyr_conf: the one configuration question of the system. */
#ifndef VYR_CONF_H
#define VYR_CONF_H

#include "vyr_protocol.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Answers the key "Charsetpath" (exact case) with $VYR_TBLPATH or "base2/".
 * Copies the value with its NUL into out and returns its length; returns 0
 * and copies nothing for any other key or when the value needs n or more
 * bytes. */
QF_EXPORT int vyr_GetKeyValue(const char* key, char* out, int n);

#ifdef __cplusplus
}
#endif

#endif

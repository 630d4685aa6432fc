/*
 * Reads the environment again on each call, so a changed variable takes effect at once, and
 * refuses a value rather than truncating it.
 */
#include "vyr_conf.h"

#include <cstdlib>
#include <cstring>

extern "C" int vyr_GetKeyValue(const char* key, char* out, int n)
{
    if (!key || !out || std::strcmp(key, "Charsetpath") != 0)
        return 0;
    const char* value = std::getenv("VYR_TBLPATH");
    if (!value)
        value = "base2/";
    size_t len = std::strlen(value);
    if (n <= 0 || len >= static_cast<size_t>(n))
        return 0;
    std::memcpy(out, value, len + 1);
    return static_cast<int>(len);
}

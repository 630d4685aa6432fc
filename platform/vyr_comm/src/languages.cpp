/*
 * The default-language names the filters know (TEXTINFO_V5.DefLangName) and
 * their language codes, the codes of VYR_DOCINFO.LangCode.
 */
#include "vyr_comm.h"

#include <strings.h>

#include <cstring>

namespace {

struct Language {
    int code;
    const char* name;  /* the filters compare this spelling */
    const char* brief; /* the short form some filters take as well */
};

const Language kLanguages[] = {
    {1000, "English", "en"},
    {2000, "Japanese", "jp"},
    {3000, "Simplified Chinese", "cn"},
    {4000, "Traditional Chinese", "tw"},
    {5000, "Korean", "ko"},
};

} // namespace

extern "C" {

int VYR_GetLangCode(const char* name)
{
    if (!name || !*name)
        return 0;
    for (const Language& l : kLanguages)
        if (strcasecmp(name, l.name) == 0 || strcasecmp(name, l.brief) == 0)
            return l.code;
    return -1;
}

const char* VYR_GetLangName(int langCode)
{
    for (const Language& l : kLanguages)
        if (l.code == langCode)
            return l.name;
    return nullptr;
}

} // extern "C"

#include "ZtMessage.h"

#include <dlfcn.h>
#include <unicode/fmtable.h>
#include <unicode/uvernum.h>

#include <new>
#include <string>

namespace ZtCommonNS {

namespace {

// ICU's message formatter lives in libicui18n, which nothing else of this
// library needs. Linking it would load it (and relocate it) in every
// process that starts a filter; messages are built only on errors, so the
// library is opened on the first message instead. Its two C++ entries are
// found by their names in the ICU version this library is built against.
#define ZT_TEXT2(x) #x
#define ZT_TEXT(x) ZT_TEXT2(x)

class I18nLibrary
{
public:
    using MakeFormattable = void (*)(void* self, const UnicodeString& text);
    using DropFormattable = void (*)(void* self);
    using FormatMessage = UnicodeString& (*)(const UnicodeString& pattern,
                                             const icu::Formattable* arguments, int32_t count,
                                             UnicodeString& appendTo, UErrorCode& status);

    static const I18nLibrary& get()
    {
        static const I18nLibrary library; // never closed: ICU keeps caches in it
        return library;
    }

    bool ready() const { return make && drop && format; }

    MakeFormattable make = nullptr;
    DropFormattable drop = nullptr;
    FormatMessage format = nullptr;

private:
    I18nLibrary()
    {
        void* handle = dlopen("libicui18n.so." U_ICU_VERSION_SHORT, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        const std::string ns = ZT_TEXT(U_ICU_NAMESPACE);
        const std::string prefix = "_ZN" + std::to_string(ns.size()) + ns;
        make = reinterpret_cast<MakeFormattable>(
            dlsym(handle, (prefix + "11FormattableC1ERKNS_13UnicodeStringE").c_str()));
        drop = reinterpret_cast<DropFormattable>(
            dlsym(handle, (prefix + "11FormattableD1Ev").c_str()));
        format = reinterpret_cast<FormatMessage>(dlsym(
            handle,
            (prefix +
             "13MessageFormat6formatERKNS_13UnicodeStringEPKNS_11FormattableEiRS1_R10UErrorCode")
                .c_str()));
    }
};

} // namespace

ZtMessage::ZtMessage(const UnicodeString& pattern, const UnicodeString& a0, const UnicodeString& a1,
                     const UnicodeString& a2, const UnicodeString& a3, const UnicodeString& a4)
{
    format(pattern, a0, a1, a2, a3, a4);
}

ZtMessage::ZtMessage(const char* pattern, const UnicodeString& a0, const UnicodeString& a1,
                     const UnicodeString& a2, const UnicodeString& a3, const UnicodeString& a4)
{
    format(pattern ? UnicodeString(pattern) : UnicodeString(), a0, a1, a2, a3, a4);
}

void ZtMessage::format(const UnicodeString& pattern, const UnicodeString& a0,
                       const UnicodeString& a1, const UnicodeString& a2, const UnicodeString& a3,
                       const UnicodeString& a4)
{
    const I18nLibrary& icu = I18nLibrary::get();
    if (!icu.ready())
        return; // as a pattern ICU rejects: nothing appended
    // Five string Formattable values, made and destroyed through ICU.
    alignas(icu::Formattable) unsigned char storage[5][sizeof(icu::Formattable)];
    const UnicodeString* texts[5] = {&a0, &a1, &a2, &a3, &a4};
    for (int i = 0; i < 5; ++i)
        icu.make(storage[i], *texts[i]);
    UErrorCode status = U_ZERO_ERROR;
    icu.format(pattern, std::launder(reinterpret_cast<const icu::Formattable*>(storage[0])), 5,
               *this, status);
    for (int i = 4; i >= 0; --i)
        icu.drop(storage[i]);
}

} // namespace ZtCommonNS

// The XML-based filter plug-ins as a host sees them: each library loaded by
// path and its entries resolved by name, so that one test program can call
// the same entry of several libraries (they export the same names).
#ifndef QF_XML_PLUGIN_H
#define QF_XML_PLUGIN_H

#include "filter_test_support.h"
#include "vyr_protocol.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

namespace xmltest {

struct Plugin {
    void* handle = nullptr;
    PFN_GetTextWithErrCallback getText = nullptr;
    PFN_GetText3WithErrCallback getText3 = nullptr;
    PFN_GetText5WithErrCallback getText5 = nullptr;
    PFN_GetText2WithErrCallback getText2 = nullptr;
    PFN_GetTextStreamWithErrCallback getTextStream = nullptr;
    PFN_GetText3StreamWithErrCallback getText3Stream = nullptr;
    PFN_GetText2StreamWithErrCallback getText2Stream = nullptr;
    PFN_GetPageTextWithErrCallback getPageText = nullptr;
    PFN_GetPageText1WithErrCallback getPageText1 = nullptr;
    PFN_GetPageTextStreamWithErrCallback getPageTextStream = nullptr;
    PFN_GetProperty getProperty = nullptr;
    PFN_GetProperty1 getProperty1 = nullptr;
};

// The library libvyr_tx<name>.so of the build's library folder, loaded
// once per process; every entry of the family must be there.
inline const Plugin& plugin(const std::string& name)
{
    static std::map<std::string, Plugin> loaded;
    auto it = loaded.find(name);
    if (it != loaded.end())
        return it->second;
    Plugin p;
    std::string path = std::string(QF_PLUGIN_DIR) + "/libvyr_tx" + name + ".so";
    p.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!p.handle)
        ADD_FAILURE() << dlerror();
    auto sym = [&](const char* s) {
        void* f = p.handle ? dlsym(p.handle, s) : nullptr;
        if (!f)
            ADD_FAILURE() << name << " lacks " << s;
        return f;
    };
#define QF_RESOLVE(field, symbol) p.field = reinterpret_cast<decltype(p.field)>(sym(symbol))
    QF_RESOLVE(getText, "GetTextWithErrCallback");
    QF_RESOLVE(getText3, "GetText3WithErrCallback");
    QF_RESOLVE(getText5, "GetText5WithErrCallback");
    QF_RESOLVE(getText2, "GetText2WithErrCallback");
    QF_RESOLVE(getTextStream, "GetTextStreamWithErrCallback");
    QF_RESOLVE(getText3Stream, "GetText3StreamWithErrCallback");
    QF_RESOLVE(getText2Stream, "GetText2StreamWithErrCallback");
    QF_RESOLVE(getPageText, "GetPageTextWithErrCallback");
    QF_RESOLVE(getPageText1, "GetPageText1WithErrCallback");
    QF_RESOLVE(getPageTextStream, "GetPageTextStreamWithErrCallback");
    QF_RESOLVE(getProperty, "GetProperty");
    QF_RESOLVE(getProperty1, "GetProperty1");
#undef QF_RESOLVE
    return loaded[name] = p;
}

struct Result {
    int status;
    bool exists;
    std::string bytes;
};

// The file entry into a fresh output file, UTF-8 unless ti says otherwise.
inline Result extract(const std::string& lib, const std::string& src, TEXTINFO_V5 ti,
                      const char* password = nullptr, OleErrCallback cb = nullptr)
{
    qftest::TempDir dir;
    std::string out = dir.file("out.txt");
    const Plugin& p = plugin(lib);
    int status = password ? p.getText3(src.c_str(), out.c_str(), &ti, nullptr, password, cb)
                          : p.getText(src.c_str(), out.c_str(), &ti, nullptr, cb);
    bool exists = qftest::fileExists(out);
    return {status, exists, exists ? qftest::readFile(out) : std::string()};
}

// The page entry; *page as the entry leaves it.
inline Result extractPage(const std::string& lib, const std::string& src, int* page, TEXTINFO_V5 ti)
{
    qftest::TempDir dir;
    std::string out = dir.file("out.txt");
    int status = plugin(lib).getPageText(src.c_str(), out.c_str(), &ti, page, nullptr, nullptr);
    bool exists = qftest::fileExists(out);
    return {status, exists, exists ? qftest::readFile(out) : std::string()};
}

inline Result extractStream(const std::string& lib, const std::string& src, TEXTINFO_V5 ti)
{
    std::ostringstream os;
    int status = plugin(lib).getTextStream(src.c_str(), &os, &ti, nullptr, nullptr);
    return {status, true, os.str()};
}

// The text of a UTF-8 result: no byte-order mark, CR LF as "\n".
inline std::string plain(const std::string& bytes)
{
    std::string s = qftest::withoutUtf8Bom(bytes), r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
            continue;
        r += s[i];
    }
    return r;
}

} // namespace xmltest

#endif

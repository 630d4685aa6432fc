// The shared library as a host loads it: the exported entries work, the
// internal names stay inside.
#include "GraphicService.h"
#include "pdf_test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace ZtGraphicService_NS;
using namespace pdftest;

namespace {

// Opens the built shared library at run time, looks symbols up by plain name, then decodes one
// Flate sample through the pointers it found. The write entry fills the input block, the inflate
// entry fills the output block, and the clear entry releases both. The result must match the same
// plain text fixture that the directly linked tests use.
TEST(Exports, EntriesThroughTheLoader)
{
    // RTLD_NOW resolves the library's undefined functions here, so a missing one fails this call
    // and not a later one. RTLD_LOCAL keeps its symbols out of the lookups of libraries loaded
    // afterwards.
    void* lib = dlopen(QF_ZADAZIRURURE_LIB, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name : {"Ft_InflateStream", "Ft_InflateStreamWithCS", "Ft_PdfPredictor",
                             "Ft_DeflateStream", "Ft_DeflateStreamWithCS", "Ft_MemInit",
                             "Ft_MemWriteData",  "Ft_MemRewind",           "Ft_MemExchange",
                             "Ft_MemClear",      "c_streamcreate",         "c_streamdestroy",
                             "c_streamread",     "c_streamwrite",          "c_streamseek",
                             "c_streamseekp",    "c_streamtell",           "c_streamtellp",
                             "c_streamlength",   "c_streamlengthp",        "c_streamflush",
                             "c_streamerror"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    for (const char* name : {"MemInit", "MemWriteData", "kaitouFlate", "decodeG4", "encodeLZW",
                             "PdfPredictor", "GetQuality", "isWhitespace", "streamcreate"})
        EXPECT_EQ(dlsym(lib, name), nullptr) << name;

    using Inflate = int (*)(FtMemBlockTD*, FtMemBlockTD*, const FilterPropTD*);
    using Clear = void (*)(FtMemBlockTD*);
    using Write = int (*)(FtMemBlockTD*, const void*, int32_t);
    auto inflate = reinterpret_cast<Inflate>(dlsym(lib, "Ft_InflateStream"));
    auto clear = reinterpret_cast<Clear>(dlsym(lib, "Ft_MemClear"));
    auto write = reinterpret_cast<Write>(dlsym(lib, "Ft_MemWriteData"));
    ASSERT_TRUE(inflate && clear && write);
    Bytes flate = fixture("flate.bin");
    // Both blocks start without storage, so what they hold later was allocated by the library's
    // own code.
    FtMemBlockTD in{0, 0, 0, nullptr};
    FtMemBlockTD out{0, 0, 0, nullptr};
    ASSERT_EQ(write(&in, flate.data(), static_cast<int32_t>(flate.size())), 0);
    FilterPropTD stage = stageOf(FILTER_FLATE);
    EXPECT_EQ(inflate(&in, &out, &stage), 0);
    EXPECT_EQ(Bytes(out.data, out.data + out.length), fixture("plain.txt"));
    // Clear the blocks before dlclose: the function pointers lead into the library and must not be
    // called once it is unloaded.
    clear(&in);
    clear(&out);
    dlclose(lib);
}

} // namespace

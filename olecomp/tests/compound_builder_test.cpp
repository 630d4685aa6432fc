// The test suites' builder of compound files (support/compound_builder.h),
// read back by the compound-file reader: streams of every size class at
// the root and in storages, directories of many sectors, 4 KiB sectors,
// and the table entry a damage test patches.
#include "ZtOleCompFile.h"
#include "compound_builder.h"

#include "fixtures.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace OleCompNS;
using namespace olecomptest;

namespace {

// A file written for the length of a test.
class TempFile
{
public:
    explicit TempFile(const std::string& bytes)
    {
        char templ[] = "/tmp/cfbbuilder-XXXXXX";
        const int fd = mkstemp(templ);
        if (fd >= 0)
            close(fd);
        path_ = templ;
        writeFile(path_, bytes);
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
};

// The stream at path in the file, whole; "<none>" when it cannot be opened.
std::string read(const ZtOleCompFile& f, std::vector<const char*> names)
{
    ZtOleDirPath path = {static_cast<int32_t>(names.size()), {nullptr, nullptr, nullptr, nullptr}};
    for (size_t i = 0; i < names.size() && i < 4; ++i)
        path.names[i] = names[i];
    ZtOleCompStream* s = f.OLEopenStream(&path);
    if (!s)
        return "<none>";
    std::string out;
    unsigned char buf[4096];
    for (int n; (n = s->OLEread(buf, sizeof buf)) > 0;)
        out.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    f.OLEcloseStream(s);
    return out;
}

TEST(CompoundBuilder, WhatItBuildsTheReaderReads)
{
    for (unsigned shift : {9u, 12u}) {
        SCOPED_TRACE(shift);
        std::vector<cfbtest::CfbNode> members = {
            cfbtest::stream("Empty"), // no sector: its neighbours read as before
            cfbtest::stream("One", pattern(1, 1)),
            cfbtest::stream("Sector", pattern(2, 512)),
            cfbtest::stream("Large", pattern(3, 10000)),
            cfbtest::storage(
                "Outer", {cfbtest::stream("Inner", pattern(4, 700)),
                          cfbtest::storage("Deep", {cfbtest::stream("Deepest", pattern(5, 5))})}),
        };
        // Enough entries for directories of several sectors.
        for (int i = 0; i < 300; ++i)
            members.push_back(cfbtest::stream("S" + std::to_string(i), pattern(i, 3)));
        TempFile file(cfbtest::compoundFileOf(members, shift));
        ZtOleCompFile f;
        ASSERT_TRUE(f.OLEopen(file.path()));
        EXPECT_EQ(pattern(1, 1), read(f, {"One"}));
        EXPECT_EQ(pattern(2, 512), read(f, {"Sector"}));
        EXPECT_EQ(pattern(3, 10000), read(f, {"Large"}));
        EXPECT_EQ(pattern(4, 700), read(f, {"Outer", "Inner"}));
        EXPECT_EQ(pattern(5, 5), read(f, {"Outer", "Deep", "Deepest"}));
        EXPECT_EQ(pattern(299, 3), read(f, {"S299"}));
        EXPECT_EQ("<none>", read(f, {"Inner"})) << "only the root's members stand at the root";
    }
}

TEST(CompoundBuilder, TheTableEntryOfTheDirectoryIsWhereItSays)
{
    std::string bytes = cfbtest::buildCompoundFile({{"Stream", pattern(7, 600)}});
    const uint32_t dir = cfbtest::get32(bytes, 0x30);
    EXPECT_EQ(cfbtest::kEnd, cfbtest::get32(bytes, cfbtest::fatEntryAt(bytes, dir)));
    // The directory's chain made to name itself: a reader that follows it
    // without a visited set would never end.
    cfbtest::put32(bytes, cfbtest::fatEntryAt(bytes, dir), dir);
    TempFile file(bytes);
    ZtOleCompFile f;
    if (f.OLEopen(file.path()))
        EXPECT_EQ(pattern(7, 600), read(f, {"Stream"}));
}

} // namespace

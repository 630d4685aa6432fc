#include "vyr_oscomm.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

TEST(WriteStream, WritesBytesUnchanged)
{
    std::ostringstream os;
    const char data[] = {'a', '\0', '\r', '\n', 'b'};
    EXPECT_EQ(0, VYR_WriteStream(&os, 5, data));
    EXPECT_EQ(std::string(data, 5), os.str());
    EXPECT_EQ(0, VYR_WriteStream(&os, 0, nullptr));
}

TEST(WriteStream, FailedStreamAnswersOneEvenForZeroBytes)
{
    std::ostringstream os;
    os.setstate(std::ios::failbit);
    EXPECT_EQ(1, VYR_WriteStream(&os, 0, ""));
    EXPECT_EQ(1, VYR_WriteStream(&os, 3, "abc"));
    std::ostringstream bad;
    bad.setstate(std::ios::badbit);
    EXPECT_EQ(1, VYR_WriteStream(&bad, 1, "x"));
    EXPECT_EQ(1, VYR_WriteStream(nullptr, 1, "x"));
}

TEST(StreamTell, FreshFileStreamIsZero)
{
    std::string path = ::testing::TempDir() + "oscomm_tell.bin";
    std::ofstream f(path, std::ios::binary);
    EXPECT_EQ(0, VYR_StreamTell(&f));
    f.write("0123456789", 10);
    EXPECT_EQ(10, VYR_StreamTell(&f));
    f.close();
    std::remove(path.c_str());
}

TEST(StreamTell, StringStreamWithoutPositionCountsCharacters)
{
    std::ostringstream os;
    os.write("0123456789", 10);
    EXPECT_EQ(10, VYR_StreamTell(&os));
    os.setstate(std::ios::failbit); // tellp now answers -1
    EXPECT_EQ(10, VYR_StreamTell(&os));
    std::ostringstream empty;
    EXPECT_EQ(0, VYR_StreamTell(&empty));
    EXPECT_EQ(0, VYR_StreamTell(nullptr));
}

} // namespace

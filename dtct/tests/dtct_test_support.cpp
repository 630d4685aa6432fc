/*
 * Gives the detection tests their input files, requests and byte patterns. TempDir makes a folder
 * of its own and deletes it with the files directly inside; Request zeroes a record and points it
 * at a path; Context writes bytes into the folder, builds a Request over them and creates a
 * detection context from it. The folder must therefore still exist while either is used. The put
 * functions overwrite bytes in place, so the string must already reach past the last one written.
 */
#include "dtct_test_support.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace dtcttest {

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/dtcttest-XXXXXX";
    // mkdtemp replaces the six X characters in place, hence the writable buffer, and the finished
    // name is read back from it.
    if (!mkdtemp(&templ[0]))
        std::abort();
    dir_ = templ;
}

TempDir::~TempDir()
{
    if (DIR* d = opendir(dir_.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..")
                std::remove(file(name).c_str());
        }
        closedir(d);
    }
    rmdir(dir_.c_str());
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const
{
    std::string path = file(name);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string fixture(const std::string& name)
{
    return std::string(QF_DTCT_FIXTURES) + "/" + name;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Request::Request(const std::string& path) : path_(path)
{
    std::memset(&file, 0, sizeof file);
    std::memset(&info, 0, sizeof info);
    // The record points into this object, at path_ and at file, so a copied Request would still
    // refer to the one it came from.
    file.path = path_.c_str();
    info.file = &file;
}

Context::Context(const TempDir& dir, const std::string& name, const std::string& bytes)
    : request(dir.write(name, bytes)), ctx(KvFileDetectCreate(&request.info))
{}

Context::~Context()
{
    KvFileDetectDestroy(ctx);
}

void put16le(std::string& s, size_t at, unsigned v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void put32le(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void put16be(std::string& s, size_t at, unsigned v)
{
    s[at] = static_cast<char>((v >> 8) & 0xFF);
    s[at + 1] = static_cast<char>(v & 0xFF);
}

void put32be(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

std::string padded(std::string s, size_t n, char fill)
{
    if (s.size() < n)
        s.append(n - s.size(), fill);
    return s;
}

} // namespace dtcttest

// Helpers of the detection tests: a private folder per test, files written
// from bytes, and a detection request over a file.
#ifndef DTCT_TEST_SUPPORT_H
#define DTCT_TEST_SUPPORT_H

#include "dtct_internal.h"

#include <cstdint>
#include <memory>
#include <string>

namespace dtcttest {

class TempDir
{
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return dir_; }
    std::string file(const std::string& name) const { return dir_ + "/" + name; }
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string dir_;
};

std::string fixture(const std::string& name);
std::string readFile(const std::string& path);

// A request over one input, zeroed as callers zero it.
struct Request {
    VYR_DTCTFILE file;
    VYR_DTCTINFO info;
    explicit Request(const std::string& path);
    int detect() { return VYR_FileDtct(&info); }

private:
    std::string path_;
};

// A detection context over bytes written to a file, for the detectors.
struct Context {
    Context(const TempDir& dir, const std::string& name, const std::string& bytes);
    ~Context();
    KvFileDetect* operator->() { return ctx; }
    KvFileDetect* get() { return ctx; }
    Request request;
    KvFileDetect* ctx;
};

void put16le(std::string& s, size_t at, unsigned v);
void put32le(std::string& s, size_t at, uint32_t v);
void put16be(std::string& s, size_t at, unsigned v);
void put32be(std::string& s, size_t at, uint32_t v);
// The bytes of s, grown with zeros to at least n bytes.
std::string padded(std::string s, size_t n, char fill = '\0');

} // namespace dtcttest

#endif

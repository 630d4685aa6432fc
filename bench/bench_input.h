// The input file of a benchmark that times a library over a file's bytes
// held in memory.
#ifndef BENCH_INPUT_H
#define BENCH_INPUT_H

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

// Reads argv[1] whole into bytes; prints the usage line or the failure and
// answers false when there is no readable, non-empty file.
inline bool loadBenchInput(int argc, char** argv, const char* usage, std::string& bytes)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return false;
    }
    std::ifstream f(argv[1], std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return false;
    }
    return true;
}

#endif

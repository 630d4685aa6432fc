// The replay driver of the fuzz entries: a main that hands each file of the
// folders (and each file) named on the command line to the entry's
// LLVMFuzzerTestOneInput once, so that the committed corpus of every entry
// runs under the sanitizers of the test build with any compiler, without
// libFuzzer. Each input lies in a heap block of its exact size, as libFuzzer
// passes it, so that a read past its end is reported.
//
//   <entry>_replay CORPUS_DIR_OR_FILE...
//
// Exits 1 when a path cannot be read or nothing was replayed (a corpus that
// went missing must not pass as an empty one); a fault the sanitizers find
// ends the process with their report.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

bool replayFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    std::unique_ptr<uint8_t[]> block(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), block.get());
    LLVMFuzzerTestOneInput(block.get(), bytes.size());
    return true;
}

// The regular files of a folder in name order, so that runs are repeatable.
bool listFolder(const fs::path& dir, std::vector<fs::path>& out)
{
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec))
            out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return !ec;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR_OR_FILE...\n", argv[0]);
        return 2;
    }
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);

    size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const fs::path arg(argv[i]);
        std::vector<fs::path> files;
        std::error_code ec;
        if (fs::is_directory(arg, ec)) {
            if (!listFolder(arg, files)) {
                std::fprintf(stderr, "%s: cannot list %s\n", argv[0], argv[i]);
                return 1;
            }
        } else {
            files.push_back(arg);
        }
        for (const fs::path& f : files) {
            if (!replayFile(f)) {
                std::fprintf(stderr, "%s: cannot read %s\n", argv[0], f.c_str());
                return 1;
            }
            ++replayed;
        }
    }
    if (replayed == 0) {
        std::fprintf(stderr, "%s: no input to replay\n", argv[0]);
        return 1;
    }
    std::printf("replayed %zu inputs\n", replayed);
    return 0;
}

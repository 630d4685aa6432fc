// libFuzzer entry over the compound-file reader: the input is a compound
// file read from memory (no file is written). It is classified as format
// detection classifies it, then every storage and stream of its directory
// is opened by index and by name, each stream read whole in pieces of an
// odd size, sought from its start, position and end and read through the
// stream buffer; the objects of each storage are opened as the filters
// open them, and both summary property sets are parsed with every lookup
// the filters make.
//
//   scripts/fuzz.sh olecomp SECONDS   (corpus in corpus/ beside this file;
//   every test run replays it through olecomp_fuzz_replay)
#include "fuzz_read.h"

#include "ZtKvIOobj.h"
#include "ZtOleCompFile.h"
#include "ZtOleStreamBuf.h"
#include "ZtOleSummaryInformation.h"

#include "ZtValue.h"

#include <cstdint>
#include <deque>
#include <istream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace OleCompNS;

namespace {

// Storages deeper than this are not entered (the reader's own lookups have
// their limits; this bounds the walk of the entry).
constexpr int kMaxDepth = 8;
// Bytes read from all streams of one input together: a directory may name
// one long chain from many entries.
constexpr int64_t kReadBudget = 8 << 20;

struct Walk {
    const ZtOleCompFile& file;
    int64_t budget;
};

void readStream(Walk& w, ZtOleCompStream* s)
{
    olecompfuzz::readStream(s, w.budget);
    // And through the stream buffer the filters read with, from position 0.
    if (w.budget > 0 && s->OLEseek(0, 0) == 0) {
        ZtOleStreamBuf sb(s, 4096);
        std::istream in(&sb);
        char c;
        while (w.budget-- > 0 && in.get(c)) {
        }
    }
}

void walk(Walk& w, const ZtOleDirInfo* storage, int depth, std::vector<const char*>& path,
          std::deque<std::string>& names)
{
    std::vector<long> children;
    w.file.listChildren(storage, children);
    for (long index : children) {
        const ZtOleDirInfo* e = w.file.getDirInfo(index);
        if (!e)
            continue;
        std::string name;
        e->name.toUTF8String(name);
        w.file.findChild(storage, e->name, false);
        if (e->type == ZtOleDirInfo::TYPE_STREAM) {
            if (ZtOleCompStream* s = w.file.openStreamAt(index, true)) {
                readStream(w, s);
                w.file.OLEcloseStream(s);
            }
            // By name as well, where the name finds the first match.
            if (ZtOleCompStream* s = w.file.OLEopenStream(storage, name.c_str())) {
                unsigned char first;
                s->OLEread(&first, 1);
                w.file.OLEcloseStream(s);
            }
        } else if (e->type == ZtOleDirInfo::TYPE_STORAGE && depth < kMaxDepth) {
            const ZtOleDirInfo* child = w.file.OLEopenStorage(storage, name.c_str());
            names.push_back(name);
            if (child && path.size() < 4) {
                // The storage's object, as the filters open an embedded one.
                path.push_back(names.back().c_str());
                ZtOleDirPath p = {static_cast<int32_t>(path.size()),
                                  {nullptr, nullptr, nullptr, nullptr}};
                for (size_t i = 0; i < path.size(); ++i)
                    p.names[i] = path[i];
                if (ZtOleCompStream* s = w.file.OLEopenObject(&p))
                    w.file.OLEcloseStream(s);
                if (ZtOleCompStream* s = w.file.OLEopenStream(&p))
                    w.file.OLEcloseStream(s);
                walk(w, child, depth + 1, path, names);
                path.pop_back();
            }
            names.pop_back();
        }
    }
}

void properties(ZtOleCompFile& file)
{
    ZtOleSummaryInformation si;
    si.initSummaryInformation(&file);
    for (unsigned id = 0; id <= 20; ++id) {
        ZtCommonNS::ZtValue v;
        si.getProperty(id, v);
    }
    si.initDocumentSummaryInformation(&file);
    for (unsigned id = 0; id <= 0x1F; ++id) {
        ZtOlePropertyValue v;
        si.getPropertyValue(id, v);
    }
    std::vector<UnicodeString> links;
    si.getHyperLinks(links);
    ZtOlePropertySet set;
    set.init(&file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::istringstream in(bytes);
        ZtOleCompFile::detectOLEDocument(in);
    }
    {
        std::istringstream in(bytes);
        ZtOleCompFile::isOLEUri(in);
    }
    std::istringstream in(bytes);
    ZtKvStreamIOobj io(&in);
    ZtOleCompFile file;
    if (!file.OLEopen(&io))
        return 0;
    Walk w{file, kReadBudget};
    std::vector<const char*> path;
    std::deque<std::string> names; // path points into it
    walk(w, nullptr, 0, path, names);
    // Entries by index as a caller walking the raw directory sees them.
    for (long i = 0; i < file.getDirCount() && i < 4096; ++i)
        if (ZtOleCompStream* s = file.openStreamAt(i, false))
            file.OLEcloseStream(s);
    properties(file);
    return 0;
}

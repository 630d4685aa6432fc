// xml_blank_bench: the memory and time the tree builder takes over a long
// run of white space between two elements, as a package's main part may
// inflate to hundreds of megabytes of it between two paragraphs. The peak
// resident size should not grow with the run's length.
//
//   xml_blank_bench [MAX_MB]
//
// For 1, 10, 100 (up to MAX_MB, default 200) megabytes of white space,
// each in a process of its own: the document "<r><p>one</p>RUN<p>two</p></r>"
// comes from a stream that makes the run as it is read (so the input costs
// no memory), loaded lazily and walked as the package readers walk a part:
// each element start drops the siblings before it. The runs: spaces; line
// ends with indentation ("\r\n\t"); spaces followed by one "x", and by one
// line feed (a break of the pattern in the same text); and runs of 1 MB
// taking turns, spaces and tabs, with a line feed or an "x" between two;
// and a pattern of 30,000 characters of white space over and over (deflate
// repeats what lies up to 32 KB back).
// Reported: the peak resident size of the process and the wall-clock time.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <streambuf>
#include <string>
#include <vector>

#include "ZtDocument.h"
#include "ZtElement.h"
#include "ZtNode.h"

using namespace ZtCommonNS;

namespace {

// A stretch of the document: unit once (size 0), or repeated up to size
// bytes.
struct Stage {
    std::string unit;
    uint64_t size;
};

// The stages one after the other.
class RunBuf : public std::streambuf
{
public:
    explicit RunBuf(std::vector<Stage> stages) : m_stages(std::move(stages)), m_next(0), m_left(0)
    {
        setg(nullptr, nullptr, nullptr);
    }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        while (m_left == 0) {
            if (m_next == m_stages.size())
                return traits_type::eof();
            const Stage& stage = m_stages[m_next++];
            m_block = stage.unit;
            m_left = stage.unit.size();
            if (stage.size > 0) {
                while (m_block.size() < 65536)
                    m_block += stage.unit;
                m_block.resize(65536 - 65536 % stage.unit.size());
                m_left = stage.size;
            }
        }
        const size_t n = static_cast<size_t>(std::min<uint64_t>(m_left, m_block.size()));
        m_left -= n;
        setg(&m_block[0], &m_block[0], &m_block[0] + n);
        return traits_type::to_int_type(*gptr());
    }

private:
    std::vector<Stage> m_stages;
    size_t m_next;
    std::string m_block;
    uint64_t m_left;
};

class LazyDocument : public ZtDocument
{
public:
    LazyDocument() { m_lazyLoad = true; }
};

// The run of a shape, size bytes of white space in all.
std::vector<Stage> shape(const std::string& name, uint64_t size)
{
    if (name == "spaces")
        return {{" ", size}};
    if (name == "crlf-tab")
        return {{"\r\n\t", size}};
    if (name == "spaces-x")
        return {{" ", size}, {"x", 0}};
    if (name == "spaces-lf")
        return {{" ", size}, {"\n", 0}};
    if (name == "long-pattern") {
        std::string pattern;
        for (uint32_t x = 1; pattern.size() < 30000; x = x * 1103515245u + 12345u)
            pattern += " \t\n "[(x >> 16) & 3];
        return {{pattern, size}};
    }
    std::vector<Stage> turns;
    for (uint64_t left = size, i = 0; left > 0; ++i) {
        const uint64_t take = std::min<uint64_t>(left, 1 << 20);
        left -= take;
        turns.push_back({i % 2 ? "\t" : " ", take});
        turns.push_back({i % 2 ? "x" : "\n", 0});
    }
    return turns;
}

// Loads and walks the document; the text of the two paragraphs.
std::string walk(std::vector<Stage> run)
{
    run.insert(run.begin(), Stage{"<r><p>one</p>", 0});
    run.push_back(Stage{"<p>two</p></r>", 0});
    RunBuf buf(std::move(run));
    std::istream in(&buf);
    ZtPtr<LazyDocument> doc(new LazyDocument());
    doc->load(in, nullptr, UnicodeString());
    std::string text;
    ZtElement* r = doc->getDocumentElement();
    for (ZtNode* n = r ? r->getFirstChild() : nullptr; n; n = n->getNextSibling()) {
        if (!n->isElementNode())
            continue;
        while (ZtNode* before = n->getPreviousSibling())
            r->removeChild(before);
        std::string t;
        n->getInnerText().toUTF8String(t);
        text += t + " ";
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    const uint64_t maxMb = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200;
    std::printf("%-12s %8s %12s %10s\n", "run", "MB", "peak RSS KB", "seconds");
    int failures = 0;
    for (const char* name :
         {"spaces", "crlf-tab", "spaces-x", "spaces-lf", "alternating", "long-pattern"}) {
        std::vector<uint64_t> sizes;
        for (uint64_t mb : {1, 10, 100})
            if (mb < maxMb)
                sizes.push_back(mb);
        sizes.push_back(maxMb);
        for (uint64_t mb : sizes) {
            std::fflush(stdout);
            const auto begin = std::chrono::steady_clock::now();
            const pid_t pid = fork();
            if (pid == 0)
                _exit(walk(shape(name, mb << 20)) == "one two " ? 0 : 1);
            int status = 0;
            struct rusage usage;
            std::memset(&usage, 0, sizeof usage);
            wait4(pid, &status, 0, &usage);
            const std::chrono::duration<double> d = std::chrono::steady_clock::now() - begin;
            const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            std::printf("%-12s %8llu %12ld %10.2f%s\n", name, static_cast<unsigned long long>(mb),
                        usage.ru_maxrss, d.count(), ok ? "" : "  FAILED");
            failures += !ok;
        }
    }
    return failures ? 1 : 0;
}

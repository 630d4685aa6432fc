// xml_blank_bench: the memory and time the tree builder takes over a long
// run of white space between two elements, as a package's main part may
// inflate to hundreds of megabytes of it between two paragraphs. The peak
// resident size should not grow with the run's length.
//
//   xml_blank_bench [MAX_MB]
//
// For runs of 1, 10, 100 (up to MAX_MB, default 200) megabytes of spaces
// and of line ends with indentation ("\r\n\t"), each in a process of its
// own: the document "<r><p>one</p>RUN<p>two</p></r>" comes from a stream
// that makes the run as it is read (so the input costs no memory), loaded
// lazily and walked as the package readers walk a part: each element
// start drops the siblings before it. Reported: the peak resident size of
// the process and the wall-clock time.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// head, then size bytes repeating unit, then tail.
class RunBuf : public std::streambuf
{
public:
    RunBuf(std::string head, std::string unit, uint64_t size, std::string tail)
        : m_head(std::move(head)), m_tail(std::move(tail)), m_left(size), m_stage(0)
    {
        while (m_block.size() < 65536)
            m_block += unit;
        m_block.resize(65536 - 65536 % unit.size());
        setg(&m_head[0], &m_head[0], &m_head[0] + m_head.size());
    }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (m_stage == 0 && m_left > 0) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(m_left, m_block.size()));
            m_left -= n;
            setg(&m_block[0], &m_block[0], &m_block[0] + n);
            return traits_type::to_int_type(*gptr());
        }
        if (m_stage == 0) {
            m_stage = 1;
            setg(&m_tail[0], &m_tail[0], &m_tail[0] + m_tail.size());
            return traits_type::to_int_type(*gptr());
        }
        return traits_type::eof();
    }

private:
    std::string m_head, m_tail, m_block;
    uint64_t m_left;
    int m_stage;
};

class LazyDocument : public ZtDocument
{
public:
    LazyDocument() { m_lazyLoad = true; }
};

// Loads and walks the document; the text of the two paragraphs.
std::string walk(const std::string& unit, uint64_t size)
{
    RunBuf buf("<r><p>one</p>", unit, size, "<p>two</p></r>");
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
    std::printf("%-10s %8s %12s %10s\n", "run", "MB", "peak RSS KB", "seconds");
    int failures = 0;
    for (const char* name : {"spaces", "crlf-tab"}) {
        const std::string unit = std::strcmp(name, "spaces") == 0 ? " " : "\r\n\t";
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
                _exit(walk(unit, mb << 20) == "one two " ? 0 : 1);
            int status = 0;
            struct rusage usage;
            std::memset(&usage, 0, sizeof usage);
            wait4(pid, &status, 0, &usage);
            const std::chrono::duration<double> d = std::chrono::steady_clock::now() - begin;
            const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            std::printf("%-10s %8llu %12ld %10.2f%s\n", name, static_cast<unsigned long long>(mb),
                        usage.ru_maxrss, d.count(), ok ? "" : "  FAILED");
            failures += !ok;
        }
    }
    return failures ? 1 : 0;
}

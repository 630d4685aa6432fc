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
// repeats what lies up to 32 KB back). Runs that repeat no short pattern:
// blocks of random length (1 to 2,000), each of one white-space character;
// copies of 3 to 258 characters from up to 32 KB back, as deflate makes
// them; and those copies again as the text of an element
// (xml:space="preserve"), read as a reader passes text on (in pieces,
// through ZtTextNode::forEachTextPiece).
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
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#include "ZtDocument.h"
#include "ZtElement.h"
#include "ZtNode.h"
#include "ZtTextNode.h"

using namespace ZtCommonNS;

namespace {

// A stretch of the document: unit once (size 0), or repeated up to size
// bytes.
struct Stage {
    std::string unit;
    uint64_t size;
    std::shared_ptr<std::streambuf> from = nullptr;
};

// White space made as it is read: blocks of random length or copies from
// random distances, size bytes in all.
class ShapelessBuf : public std::streambuf
{
public:
    ShapelessBuf(bool copies, uint64_t size) : m_copies(copies), m_left(size), m_x(12345)
    {
        setg(nullptr, nullptr, nullptr);
    }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (m_left == 0)
            return traits_type::eof();
        // Keeps the last 32 KB for the copies to come.
        if (m_block.size() > 32768)
            m_block.erase(0, m_block.size() - 32768);
        const size_t start = m_block.size();
        static const char kBlanks[] = {' ', '\t', '\n'};
        while (m_block.size() < start + 65536) {
            if (!m_copies) {
                m_block.append(1 + random(2000), kBlanks[random(3)]);
            } else if (m_block.size() < 300 || random(8) == 0) {
                m_block += kBlanks[random(3)];
            } else {
                const size_t from =
                    m_block.size() - 1 - random(std::min<size_t>(m_block.size(), 32768));
                for (uint32_t k = 3 + random(256), i = 0; i < k; ++i)
                    m_block += m_block[from + i];
            }
        }
        const size_t n = static_cast<size_t>(std::min<uint64_t>(m_left, m_block.size() - start));
        m_left -= n;
        setg(&m_block[start], &m_block[start], &m_block[start] + n);
        return traits_type::to_int_type(*gptr());
    }

private:
    uint32_t random(size_t bound)
    {
        m_x = m_x * 6364136223846793005u + 1442695040888963407u;
        return static_cast<uint32_t>((m_x >> 33) % bound);
    }

    const bool m_copies;
    uint64_t m_left;
    uint64_t m_x;
    std::string m_block;
};

// The stages one after the other; a stage with a buffer of its own (a
// shapeless run) is read from it.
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
            if (m_from) {
                const int_type c = m_from->sgetc();
                if (c != traits_type::eof()) {
                    // The shapeless stage's whole buffer.
                    const std::streamsize n = m_from->in_avail();
                    m_block.assign(n > 0 ? static_cast<size_t>(n) : 1, '\0');
                    m_from->sgetn(&m_block[0], static_cast<std::streamsize>(m_block.size()));
                    setg(&m_block[0], &m_block[0], &m_block[0] + m_block.size());
                    return traits_type::to_int_type(*gptr());
                }
                m_from.reset();
            }
            if (m_next == m_stages.size())
                return traits_type::eof();
            const Stage& stage = m_stages[m_next++];
            if (stage.from) {
                m_from = stage.from;
                continue;
            }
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
    std::shared_ptr<std::streambuf> m_from;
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
    if (name == "blocks" || name == "copies")
        return {{"", 0, std::make_shared<ShapelessBuf>(name == "copies", size)}};
    if (name == "preserve")
        return {{"<p xml:space=\"preserve\">", 0},
                {"", 0, std::make_shared<ShapelessBuf>(true, size)},
                {"</p>", 0}};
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
        // The text in pieces, as a reader passes it on; what is not white
        // space is kept.
        std::string t;
        for (ZtNode* c = n->getFirstChild(); c; c = c->getNextSibling()) {
            if (!c->isA(ZtTextNode::TYPE_ID))
                continue;
            static_cast<ZtTextNode*>(c)->forEachTextPiece([&t](const UnicodeString& piece) {
                for (int32_t i = 0; i < piece.length(); ++i)
                    if (piece.charAt(i) > 0x20)
                        t += static_cast<char>(piece.charAt(i));
            });
        }
        if (!t.empty())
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
    for (const char* name : {"spaces", "crlf-tab", "spaces-x", "spaces-lf", "alternating",
                             "long-pattern", "blocks", "copies", "preserve"}) {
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

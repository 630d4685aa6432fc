// xml_blank_bench: the memory and time the tree builder takes over a long
// run of white space between two elements, as a package's main part may
// inflate to hundreds of megabytes of it between two paragraphs. The peak
// resident size should not grow with the run's length.
//
//   xml_blank_bench [MAX_MB [SHAPE...]]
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
// through ZtTextNode::forEachTextPiece); blocks and copies as the value of
// an attribute of an element between the two (held until the element is
// dropped, never read).
// Reported: the peak resident size of the process and the wall-clock time.
//
//   xml_blank_bench --host HOST [MAX_MB [SHAPE...]]
//
// The same copies (or blocks) inside packages, read by the host (HOST, the
// command-line host, its text taken through a pipe and checked for the
// words around the run): between two paragraphs of a .docx (docx-copies,
// docx-blocks), in an attribute (docx-attr), inside w:t
// xml:space="preserve" (docx-preserve), in a stored member (docx-stored),
// in an .xlsx shared string (xlsx-shared) and between two paragraphs of an
// .odt (odt). Each package is written to a temporary folder first (the
// stored one as large as its run); reported is the host's peak.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#include "ZtDocument.h"
#include "ZtElement.h"
#include "ZtNode.h"
#include "ZtTextNode.h"
#include "bench_zip.h"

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
    if (name == "attr-blocks" || name == "attr-copies")
        return {{"<p a=\"", 0},
                {"", 0, std::make_shared<ShapelessBuf>(name == "attr-copies", size)},
                {"\"/>", 0}};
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

// The sizes of steps below max, then max itself.
std::vector<uint64_t> sizesUpTo(std::initializer_list<uint64_t> steps, uint64_t max)
{
    std::vector<uint64_t> sizes;
    for (uint64_t mb : steps)
        if (mb < max)
            sizes.push_back(mb);
    sizes.push_back(max);
    return sizes;
}

// ---- Packages through the host ----------------------------------------------------

// A ZIP file of members made from stages (deflated at the highest level,
// as the packages of these shapes are made to be small).
class ZipWriter
{
public:
    explicit ZipWriter(const std::string& path) : m_zip(path, 9) {}
    bool ok() const { return m_zip.ok(); }

    void add(const std::string& name, bool deflate,
             const std::function<std::vector<Stage>()>& produce)
    {
        m_zip.add(name, deflate, [&](const qfbench::StreamedZip::Sink& sink) {
            RunBuf buf(produce());
            std::vector<char> chunk(1 << 16);
            for (;;) {
                const std::streamsize n =
                    buf.sgetn(chunk.data(), static_cast<std::streamsize>(chunk.size()));
                if (n <= 0)
                    break;
                sink(chunk.data(), static_cast<size_t>(n));
            }
        });
    }

private:
    qfbench::StreamedZip m_zip;
};

const char* const kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* const kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const kPkgRel = "http://schemas.openxmlformats.org/package/2006/relationships";
const char* const kCt = "http://schemas.openxmlformats.org/package/2006/content-types";

std::vector<Stage> once(const std::string& text)
{
    return {{text, 0}};
}

// The package of shape name with size bytes of white space at path.
bool writePackage(const std::string& name, uint64_t size, const std::string& path)
{
    ZipWriter zip(path);
    if (!zip.ok())
        return false;
    const bool blocks = name == "docx-blocks";
    auto run = [blocks, size]() {
        return Stage{"", 0, std::make_shared<ShapelessBuf>(!blocks, size)};
    };
    const std::string types =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"") + kCt +
        "\"><Default Extension=\"rels\" ContentType=\"application/"
        "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
        "ContentType=\"application/xml\"/>";
    const std::string rels = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                         "<Relationships xmlns=\"") +
                             kPkgRel + "\"><Relationship Id=\"rId1\" Type=\"" + kR +
                             "/officeDocument\" Target=\"";
    if (name == "odt") {
        const std::string type = "application/vnd.oasis.opendocument.text";
        zip.add("mimetype", false, [type] { return once(type); });
        zip.add("META-INF/manifest.xml", true, [type] {
            return once("<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
                        "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
                        "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"" +
                        type +
                        "\"/><manifest:file-entry manifest:full-path=\"content.xml\" "
                        "manifest:media-type=\"text/xml\"/></manifest:manifest>");
        });
        zip.add("content.xml", true, [run] {
            return std::vector<Stage>{
                {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
                 "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                 "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
                 "<office:text><text:p>first</text:p>",
                 0},
                run(),
                {"<text:p>second</text:p></office:text></office:body></office:document-content>",
                 0}};
        });
        return true;
    }
    if (name == "xlsx-shared") {
        const std::string x = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
        const std::string ct = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
        zip.add("[Content_Types].xml", true, [=] {
            return once(types + "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" + ct +
                        "sheet.main+xml\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" "
                        "ContentType=\"" +
                        ct +
                        "worksheet+xml\"/><Override PartName=\"/xl/sharedStrings.xml\" "
                        "ContentType=\"" +
                        ct + "sharedStrings+xml\"/></Types>");
        });
        zip.add("_rels/.rels", true,
                [=] { return once(rels + "xl/workbook.xml\"/></Relationships>"); });
        zip.add("xl/workbook.xml", true, [=] {
            return once("<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"" + x +
                        "\" xmlns:r=\"" + kR +
                        "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                        "</workbook>");
        });
        zip.add("xl/_rels/workbook.xml.rels", true, [=] {
            return once(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                                    "xmlns=\"") +
                        kPkgRel + "\"><Relationship Id=\"rId1\" Type=\"" + kR +
                        "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship "
                        "Id=\"rId2\" Type=\"" +
                        kR + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>");
        });
        zip.add("xl/worksheets/sheet1.xml", true, [=] {
            return once("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + x +
                        "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                        "</sheetData></worksheet>");
        });
        zip.add("xl/sharedStrings.xml", true, [=] {
            return std::vector<Stage>{{"<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"" +
                                           x + "\"><si><t xml:space=\"preserve\">first",
                                       0},
                                      run(),
                                      {"second</t></si></sst>", 0}};
        });
        return true;
    }
    zip.add("[Content_Types].xml", true, [=] {
        return once(types +
                    "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                    "</Types>");
    });
    zip.add("_rels/.rels", true,
            [=] { return once(rels + "word/document.xml\"/></Relationships>"); });
    const std::string head = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
                                         "xmlns:w=\"") +
                             kW + "\"><w:body>";
    const std::string tail = "</w:body></w:document>";
    auto para = [](const char* text) {
        return std::string("<w:p><w:r><w:t>") + text + "</w:t></w:r></w:p>";
    };
    std::function<std::vector<Stage>()> document;
    if (name == "docx-attr")
        document = [=] {
            return std::vector<Stage>{
                {head + "<w:p w:rsidR=\"", 0},
                run(),
                {"\"><w:r><w:t>first</w:t></w:r></w:p>" + para("second") + tail, 0}};
        };
    else if (name == "docx-preserve")
        document = [=] {
            return std::vector<Stage>{{head + "<w:p><w:r><w:t xml:space=\"preserve\">first", 0},
                                      run(),
                                      {"second</w:t></w:r></w:p>" + tail, 0}};
        };
    else
        document = [=] {
            return std::vector<Stage>{{head + para("first"), 0}, run(), {para("second") + tail, 0}};
        };
    zip.add("word/document.xml", name != "docx-stored", document);
    return true;
}

// Runs the host over path: true when it ends well and its text holds the
// words around the run (read through a pipe, never held).
bool runHost(const std::string& host, const std::string& path, struct rusage& usage)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        execl(host.c_str(), host.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string tail;
    bool first = false, second = false;
    std::vector<char> chunk(1 << 16);
    for (ssize_t n; (n = read(fds[0], chunk.data(), chunk.size())) > 0;) {
        tail.append(chunk.data(), static_cast<size_t>(n));
        first = first || tail.find("first") != std::string::npos;
        second = second || tail.find("second") != std::string::npos;
        if (tail.size() > 16)
            tail.erase(0, tail.size() - 16);
    }
    close(fds[0]);
    int status = 0;
    std::memset(&usage, 0, sizeof usage);
    wait4(pid, &status, 0, &usage);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && first && second;
}

int benchPackages(const std::string& host, int argc, char** argv)
{
    const uint64_t maxMb = argc > 0 ? std::strtoull(argv[0], nullptr, 10) : 200;
    std::vector<std::string> names = {"docx-copies", "docx-blocks", "docx-attr", "docx-preserve",
                                      "docx-stored", "xlsx-shared", "odt"};
    if (argc > 1)
        names.assign(argv + 1, argv + argc);
    char folder[] = "/tmp/xml_blank_bench.XXXXXX";
    if (!mkdtemp(folder))
        return 2;
    std::printf("%-14s %8s %12s %10s %12s\n", "package", "MB", "peak RSS KB", "seconds",
                "KB per MB");
    int failures = 0;
    for (const std::string& name : names) {
        for (uint64_t mb : sizesUpTo({10, 50, 100}, maxMb)) {
            const std::string path = std::string(folder) + "/" + name +
                                     (name == "odt"    ? ".odt"
                                      : name[0] == 'x' ? ".xlsx"
                                                       : ".docx");
            if (!writePackage(name, mb << 20, path))
                return 2;
            std::fflush(stdout);
            const auto begin = std::chrono::steady_clock::now();
            struct rusage usage;
            const bool ok = runHost(host, path, usage);
            const std::chrono::duration<double> d = std::chrono::steady_clock::now() - begin;
            std::printf("%-14s %8llu %12ld %10.2f %12.1f%s\n", name.c_str(),
                        static_cast<unsigned long long>(mb), usage.ru_maxrss, d.count(),
                        static_cast<double>(usage.ru_maxrss) / static_cast<double>(mb),
                        ok ? "" : "  FAILED");
            failures += !ok;
            std::remove(path.c_str());
        }
    }
    rmdir(folder);
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--host") == 0)
        return benchPackages(argv[2], argc - 3, argv + 3);

    const uint64_t maxMb = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200;
    std::printf("%-12s %8s %12s %10s\n", "run", "MB", "peak RSS KB", "seconds");
    int failures = 0;
    std::vector<std::string> names = {"spaces",      "crlf-tab",     "spaces-x",   "spaces-lf",
                                      "alternating", "long-pattern", "blocks",     "copies",
                                      "preserve",    "attr-blocks",  "attr-copies"};
    if (argc > 2)
        names.assign(argv + 2, argv + argc);
    for (const std::string& name : names) {
        for (uint64_t mb : sizesUpTo({1, 10, 100}, maxMb)) {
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
            std::printf("%-12s %8llu %12ld %10.2f%s\n", name.c_str(),
                        static_cast<unsigned long long>(mb), usage.ru_maxrss, d.count(),
                        ok ? "" : "  FAILED");
            failures += !ok;
        }
    }
    return failures ? 1 : 0;
}

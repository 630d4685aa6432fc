// doc_bench: time and peak memory of the Word filter's text extraction,
// beside antiword on the same file when antiword is installed.
//
//   doc_bench FILE.doc [RUNS]
//
// The document is made once, for example with
//   python3 filters/doc/tests/fixtures/make_bench_doc.py /tmp/bench.doc
// (about 4,000,000 characters of text), and, for a file written by
// LibreOffice, converted once more with
//   soffice --headless --convert-to 'doc:MS Word 97' --outdir OUT /tmp/bench.doc
// Every run happens in a child process of its own, so that its peak
// resident size is its own; the best of RUNS (default 5) wall-clock times
// is reported. antiword (a Debian package) is looked up in PATH; without it
// only our figures are printed.
#include "bench_support.h"

int main(int argc, char** argv)
{
    return qfbench::compare(
        "doc_bench", "libvyr_txdoc", argc, argv,
        [](const char* file) { return qfbench::extractToNull(file, 5001, 2000); },
        {"antiword", "-m", "UTF-8.txt"});
}

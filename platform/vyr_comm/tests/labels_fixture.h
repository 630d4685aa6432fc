// The label table fixture (fixtures/labels.tsv, written by make_labels.py):
// every label senders write, the encoding it names, a sample text encoded
// by Python's codec of that encoding, and the text. Read by the converter's,
// the mail filter's and the HTML filter's tests, so that each label goes
// through each path.
#ifndef QF_LABELS_FIXTURE_H
#define QF_LABELS_FIXTURE_H

#include <fstream>
#include <string>
#include <vector>

namespace qflabels {

struct LabelSample {
    std::string label;
    std::string encoding;
    std::string bytes; // the text in the encoding
    std::string text;  // the text in UTF-8
};

inline std::vector<LabelSample> loadLabelSamples(const std::string& path)
{
    std::vector<LabelSample> rows;
    std::ifstream in(path);
    std::string line;
    auto hexValue = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    while (std::getline(in, line)) {
        const size_t a = line.find('\t'), b = line.find('\t', a + 1), c = line.find('\t', b + 1);
        if (c == std::string::npos)
            continue;
        LabelSample s;
        s.label = line.substr(0, a);
        s.encoding = line.substr(a + 1, b - a - 1);
        for (size_t i = b + 1; i + 1 < c; i += 2)
            s.bytes += static_cast<char>(hexValue(line[i]) * 16 + hexValue(line[i + 1]));
        s.text = line.substr(c + 1);
        rows.push_back(s);
    }
    return rows;
}

} // namespace qflabels

#endif

// What the library left in the host's output folder after a call, and the
// copying of those texts to where the user wants them, in the form Unix
// tools print.
#ifndef QUILLFRAME_TEXTS_H
#define QUILLFRAME_TEXTS_H

#include <cstdint>
#include <string>
#include <vector>

namespace quillframe {

// The files one call left, named after its output name: the text itself,
// the texts of embedded documents ("<name>.<label><level>-<n>.txt", nested
// children after their parent's name) in document order, and the log
// ("<name>.<tag>.log").
struct Results {
    std::string text;                  // empty when the call left no text
    std::vector<std::string> children; // suffixes after the output name
    std::vector<std::string> logs;     // suffixes after the output name
};
Results listResults(const std::string& folder, const std::string& name);

// How a text is copied.
struct TextForm {
    bool dropMark = false;         // leave out a leading UTF-8 byte-order mark
    const char* lastEnd = nullptr; // appended to a text that does not end with it
    int64_t limit = -1;            // the most UTF-8 bytes copied after the mark, -1 all
};

// Copies the file at path to the open descriptor out, a text longer than
// the limit cut on a character boundary (*cut tells); 0, or the errno of
// the read (negative) or of the write (positive).
int copyText(const std::string& path, int out, const TextForm& form, bool* cut = nullptr);

} // namespace quillframe

#endif

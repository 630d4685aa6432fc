// Builds small Word 97-2003 documents as bytes for the tests that need a
// layout no fixture has: a compound file with streams at its root (every
// stream in regular sectors), and a Word document of pieces, character runs
// and story counts inside it.
#ifndef VYR_DOC_TEST_BUILDER_H
#define VYR_DOC_TEST_BUILDER_H

#include "compound_builder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace doctest {

// A compound file holding the streams at its root.
using cfbtest::buildCompoundFile;
using cfbtest::CfbStream;

// One piece of text; narrow pieces hold characters below 256, one byte each.
struct WordPiece {
    std::u16string text;
    bool narrow = false;
    uint16_t prm = 0; // the property modifier of its descriptor
};

// A character run over [cpFrom, cpTo) with its property list (sprms).
struct WordRun {
    uint32_t cpFrom;
    uint32_t cpTo;
    std::string grpprl;
};

struct WordDoc {
    std::vector<WordPiece> pieces;   // in character order
    std::vector<size_t> streamOrder; // order of the pieces' text in the stream; empty: as given
    // Story counts: main, footnotes, headers, macro, annotations, endnotes,
    // text boxes, header text boxes. All zero: the whole text is main text.
    uint32_t ccp[8] = {};
    bool complex = false;
    std::vector<WordRun> runs;
    std::vector<uint32_t> plcfHdd; // header table CPs, empty for none
    uint16_t extraFlags = 0;
    // The identifier stored as A5 EC (big-endian) and 16-bit text most
    // significant byte first; the FIB's numbers stay little-endian.
    bool bigEndian = false;
    std::vector<CfbStream> extraStreams;
    std::vector<std::string> prcs; // GrpPrls of the Prc entries before the Pcdt
};

// The "WordDocument" and "1Table" streams of the document, and the file.
std::string buildWord97(const WordDoc& doc);

// Sets the 32-bit FIB field at offset of a document in a file built here
// or by LibreOffice (the FIB is found by its identifier and version).
void patchFib32(std::string& file, size_t offset, uint32_t v);

// UTF-16 text from ASCII with escapes already resolved by the compiler.
std::u16string u16(const std::string& ascii);

} // namespace doctest

#endif

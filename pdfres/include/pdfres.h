// libvyr_zirezodu: the predefined CMaps of PDF (registry Adobe: Japan1,
// GB1, CNS1, Korea1 and Identity), so that the engine finds the CID of a
// code of a Type0 font named by a predefined CMap without any file on disk.
#ifndef PDFRES_PDFRES_H
#define PDFRES_PDFRES_H

#include <cstdint>

// The descriptor of one CMap row, copied whole to the caller.
struct ResCMapTD {
    int32_t index;     // the row's own number, the argument of pr_FindCid
    char registry[32]; // "Adobe"
    char ordering[32]; // "Japan1", "GB1", "CNS1", "Korea1", "Identity"
    int32_t supplement;
    int32_t wmode; // 1 vertical
};

// Version flags of the CMap sets: 1 PDF 1.3, 2 PDF 1.4, 4 PDF 1.5, 8 PDF 1.6,
// 16 PDF 1.7.
constexpr int PR_CMAP_ROWS = 133;

extern "C" {
// 0 and *out filled when name is a CMap of the version set v or of a lower
// one (or, with alsoHigher, of a higher one); 1 otherwise, *out untouched.
// Names match exactly, letter case included.
__attribute__((visibility("default"))) int pr_FindCmap(const char* name, int v, ResCMapTD* out,
                                                       bool alsoHigher);
// The CID of code in the CMap of row index (its parent rows included); 0
// for a code that no range maps or a row that does not exist.
__attribute__((visibility("default"))) unsigned int pr_FindCid(int index, unsigned int code);
}

#endif

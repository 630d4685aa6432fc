// What both compound-file fuzz entries do with each stream they open.
#ifndef OLECOMP_FUZZ_READ_H
#define OLECOMP_FUZZ_READ_H

#include "ZtOleCompFile.h"

#include <cstdint>

namespace olecompfuzz {

// Reads the stream whole in pieces of an odd size (while the budget, the
// bytes all streams of one input may still deliver, lasts), then seeks from
// each origin and, past the last, with an unknown one, reading a little
// where each seek lands.
inline void readStream(OleCompNS::ZtOleCompStream* s, int64_t& budget)
{
    unsigned char buf[1021];
    const int size = s->GetStreamSize();
    int n;
    while (budget > 0 && (n = s->OLEread(buf, sizeof buf)) > 0)
        budget -= n;
    s->OLEtell();
    s->OLEseek(size / 2, 0);
    s->OLEread(buf, 17);
    s->OLEseek(-3, 1);
    s->OLEread(buf, 5);
    s->OLEseek(7, 2);
    s->OLEread(buf, sizeof buf);
    s->OLEseek(0, 3);
}

} // namespace olecompfuzz

#endif

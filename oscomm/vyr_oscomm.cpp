#include "vyr_oscomm.h"

#include <sstream>
#include <strstream>

extern "C" int VYR_WriteStream(std::ostream* os, uint32_t n, const char* bytes)
{
    if (!os)
        return 1;
    if (n > 0 && bytes)
        os->write(bytes, static_cast<std::streamsize>(n));
    return (os->rdstate() & (std::ios::badbit | std::ios::failbit)) ? 1 : 0;
}

extern "C" long VYR_StreamTell(std::ostream* os)
{
    if (!os)
        return 0;
    std::streampos pos = os->tellp();
    if (pos != std::streampos(-1) && pos > 0)
        return static_cast<long>(pos);
    // A string stream whose put position is unavailable (after a failed
    // seek, say) still knows how much it holds.
    if (auto* ss = dynamic_cast<std::ostringstream*>(os)) {
        long count = static_cast<long>(ss->rdbuf()->str().size());
        return count > 0 ? count : 0;
    }
    if (auto* ss = dynamic_cast<std::ostrstream*>(os)) {
        long count = static_cast<long>(ss->pcount());
        return count > 0 ? count : 0;
    }
    return 0;
}

// libFuzzer entry over the WK4 filter's entries (lotus_fuzz.h says how an
// input is handed over). scripts/fuzz.sh txwk4 SECONDS runs it.
#include "lotus_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int16_t langs[4] = {1000, 2000, 3000, -1};
    return lotusfuzz::run(data, size, ".wk4", 19004, langs);
}

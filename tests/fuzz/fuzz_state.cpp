// libFuzzer target: each input is applied as a saved state to a fixed tree, then split into
// a kit database and a saved state and read as the program starts, saved again and read back.
// The body is appFuzzState (appfuzz.h), which the replay test in tests/app runs as well.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "appfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!appFuzzState(data, size).ok) {
        appFuzzReport();
        std::abort();
    }
    return 0;
}

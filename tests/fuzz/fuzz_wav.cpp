// libFuzzer target: each input is a sound file of the sound folder, played through the
// sound cache, from the file and from memory on SDL's silent audio driver.
// The body is appFuzzWav (appfuzz.h), which the replay test in tests/app runs as well.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "appfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!appFuzzWav(data, size).ok) {
        appFuzzReport();
        std::abort();
    }
    return 0;
}

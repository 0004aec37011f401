// libFuzzer target: each input is read as the kit database into a fresh tree, whose
// shape, lookups, walks and saved-state record are checked, and then as custom.tcl.
// The body is appFuzzDatabase (appfuzz.h), which the replay test in tests/app runs as well.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "appfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!appFuzzDatabase(data, size).ok) {
        appFuzzReport();
        std::abort();
    }
    return 0;
}

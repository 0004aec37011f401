// libFuzzer target: each input is read as actions.tcl, and every action is played
// forward and back over a scene of a few box models, with the steps' states and progress checked.
// The body is appFuzzActions (appfuzz.h), which the replay test in tests/app runs as well.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "appfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!appFuzzActions(data, size).ok) {
        appFuzzReport();
        std::abort();
    }
    return 0;
}

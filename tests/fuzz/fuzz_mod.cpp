// libFuzzer target for model loading: each input describes a small tree (the top .mod file, more
// .mod files and TGA images of chosen sizes, see fuzztree.h), written into a temporary folder,
// loaded as a model with its children and textures, checked and freed. A model read from outside
// the tree's folder, or cache entries left after the free, end the run as a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzztree.h"

// The folder of the trees: under TMPDIR when set, else in memory (/dev/shm) where there is one,
// since rewriting files on disk every run is slow.
static const std::string& fuzzFolder() {
    static const std::string folder = []() {
        const char* base = getenv("TMPDIR");
        for (std::string root : {std::string(base && *base ? base : "/dev/shm"), std::string("/tmp")}) {
            std::string made = fuzzTreeFolder(root);
            if (!made.empty()) return made;
        }
        abort();
    }();
    return folder;
}

static void removeFuzzFolder() { fuzzTreeRemoveFolder(fuzzFolder()); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = fuzzFolder();
    // Registered after the folder exists, so it runs before the folder's name is destroyed.
    static const int cleanup = atexit(removeFuzzFolder);
    (void)cleanup;
    std::string problem = fuzzTreeRun(folder, data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "fuzz_mod: %s\n", problem.c_str());
        abort();
    }
    return 0;
}

// libFuzzer target for the .mod reader: each input is written to a file in a temporary folder,
// loaded as a model (with its children and textures looked up in that folder) and freed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzzinput.h"
#include "model/load.h"
#include "model/model.h"
#include "tools/tgabytes.h"

static const char* const kTextures[] = {"wheel.tga",     "chrome.tga",   "m.tga",
                                        "sky_right.tga", "sky_left.tga", "sky_back.tga",
                                        "sky_front.tga", "sky_top.tga",  "sky_bottom.tga"};

// Writes an 8 x 8 24-bit TGA of a small gradient, so that image lines naming it reach the cache.
static void writeTexture(const std::string& path) {
    std::string bytes = tgaBytes24(8, 8, [](int row, int column) {
        int i = (7 - row) * 8 + column;
        return (unsigned)((i % 8 * 30) << 16 | (255 - i) << 8 | (i * 4));
    });
    fuzzWriteInput(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The folder of the fuzzed file, with the textures the seeds name: under TMPDIR when set, else in
// memory (/dev/shm) where there is one, since rewriting a file on disk every run is slow.
static std::string fuzzFolder() {
    const char* base = getenv("TMPDIR");
    std::string folder;
    for (std::string root : {std::string(base && *base ? base : "/dev/shm"), std::string("/tmp")}) {
        folder = root + "/vantu-fuzz-mod-XXXXXX";
        if (mkdtemp(&folder[0])) break;
        folder.clear();
    }
    if (folder.empty()) abort();
    for (const char* name : kTextures) writeTexture(folder + "/" + name);
    return folder;
}

static const std::string& fuzzPath() {
    static const std::string path = fuzzFolder() + "/part.mod";
    return path;
}

// Removes the folder and its files when the fuzzer ends.
static void removeFuzzFolder() {
    std::string folder = fuzzPath().substr(0, fuzzPath().size() - strlen("/part.mod"));
    for (const char* name : kTextures) remove((folder + "/" + name).c_str());
    remove(fuzzPath().c_str());
    remove(folder.c_str());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzzPath();
    // Registered after the path exists, so it runs before the path is destroyed.
    static const int cleanup = atexit(removeFuzzFolder);
    (void)cleanup;
    fuzzWriteInput(path, data, size);
    Model* model = modelLoad(path.c_str(), 0, nullptr);
    modelFree(model);
    return 0;
}

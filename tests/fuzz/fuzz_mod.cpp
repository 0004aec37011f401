// libFuzzer target for the .mod reader: each input is written to a file in a temporary folder,
// loaded as a model (with its children and textures looked up in that folder) and freed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/load.h"
#include "model/model.h"

// Writes an 8 x 8 24-bit TGA of a small gradient, so that image lines naming it reach the cache.
static void writeTexture(const std::string& path) {
    unsigned char header[18] = {0, 0, 2};
    header[12] = 8;
    header[14] = 8;
    header[16] = 24;
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) abort();
    fwrite(header, 1, sizeof header, file);
    for (int i = 0; i < 64; i++) {
        unsigned char pixel[3] = {(unsigned char)(i * 4), (unsigned char)(255 - i), (unsigned char)(i % 8 * 30)};
        fwrite(pixel, 1, 3, file);
    }
    fclose(file);
}

// The folder of the fuzzed file, with the textures the seeds name.
static std::string fuzzFolder() {
    const char* base = getenv("TMPDIR");
    std::string folder = std::string(base && *base ? base : "/tmp") + "/vantu-fuzz-mod-XXXXXX";
    if (!mkdtemp(&folder[0])) abort();
    const char* textures[] = {"wheel.tga", "chrome.tga", "m.tga", "sky_right.tga", "sky_left.tga",
                              "sky_back.tga", "sky_front.tga", "sky_top.tga", "sky_bottom.tga"};
    for (const char* name : textures) writeTexture(folder + "/" + name);
    return folder;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzFolder() + "/part.mod";
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) abort();
    if (size && fwrite(data, 1, size, file) != size) abort();
    fclose(file);
    Model* model = modelLoad(path.c_str(), 0, nullptr);
    modelFree(model);
    return 0;
}

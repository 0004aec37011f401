// Fuzz target for the TGA reader: the input is written as a file and read; a success must match
// the header and the bytes it came from, a failure must give one of the reader's messages.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "fuzzinput.h"
#include "common/tgaread.h"

// The fuzz runs keep inputs to 64 KB, so the reader never needs more than that; any allocation
// above 64 MB (a size taken from a header the file cannot back) aborts the run.
extern "C" __attribute__((used)) const char* __asan_default_options() {
    return "max_allocation_size_mb=64";
}

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

std::string inputPath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() /
         ("vantu-fuzz-tga-" + std::to_string(std::random_device{}()) + ".tga")).string();
    return path;
}

bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = inputPath();
    fuzzWriteInput(path, data, size);

    const char* message = nullptr;
    VantuTGAImage* image = vantuReadTGA(path.c_str(), &message);
    std::remove(path.c_str());
    if (!image) {
        check(message != nullptr);
        check(startsWith(message, "TGA read failed: ") ||
              startsWith(message, "TGA file is not type 2 (true color, uncompressed): ") ||
              startsWith(message, "TGA image is not 24 or 32 bits per pixel: "));
        return 0;
    }

    check(size >= 18 && data[2] == 2 && (data[16] == 24 || data[16] == 32));
    int width = data[12] | (data[13] << 8), height = data[14] | (data[15] << 8);
    check(image->width == width && image->height == height);
    check(width >= 1 && width <= VantuTGAMaxSide && height >= 1 && height <= VantuTGAMaxSide);
    size_t bytesPerPixel = data[16] / 8;
    size_t start = 18 + (size_t)data[0];
    size_t rowBytes = (size_t)width * bytesPerPixel;
    check(size >= start + rowBytes * (size_t)height);
    check(image->pixels != nullptr);
    // The first result row is the last stored row, R G B from B G R.
    const uint8_t* last = data + start + rowBytes * ((size_t)height - 1);
    for (size_t c = 0; c < (size_t)width; c++) {
        const uint8_t* p = last + c * bytesPerPixel;
        check(image->pixels[c * 3] == p[2] && image->pixels[c * 3 + 1] == p[1] &&
              image->pixels[c * 3 + 2] == p[0]);
    }
    std::free(image->pixels);
    std::free(image);
    return 0;
}

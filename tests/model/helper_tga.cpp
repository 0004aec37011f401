#include "helper_tga.h"

#include "testutil.h"

namespace {
unsigned fillColour;
unsigned fill(int, int) { return fillColour; }
}  // namespace

std::string modelTestTGA(int width, int height, ModelTestPixel pixel) {
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = (char)(width & 255);
    bytes[13] = (char)(width >> 8);
    bytes[14] = (char)(height & 255);
    bytes[15] = (char)(height >> 8);
    bytes[16] = 24;
    // The reader returns the file's last stored row first, so rows are stored bottom row first.
    for (int stored = 0; stored < height; stored++) {
        int row = height - 1 - stored;
        for (int column = 0; column < width; column++) {
            unsigned rgb = pixel(row, column);
            bytes.push_back((char)(rgb & 255));
            bytes.push_back((char)((rgb >> 8) & 255));
            bytes.push_back((char)((rgb >> 16) & 255));
        }
    }
    return bytes;
}

std::string modelTestTGAColour(int width, int height, unsigned rgb) {
    fillColour = rgb;
    return modelTestTGA(width, height, fill);
}

bool modelTestWrite(const std::string& folder, const std::string& name, const std::string& bytes) {
    return testWriteFile(folder + "/" + name, bytes);
}

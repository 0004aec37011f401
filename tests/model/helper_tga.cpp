/*
 * Builds fixture images in memory through tgaBytes24, from a pixel callback or from one colour,
 * and writes finished bytes into a test's folder.
 */
#include "helper_tga.h"

#include "testutil.h"
#include "tools/tgabytes.h"

std::string modelTestTGA(int width, int height, ModelTestPixel pixel) { return tgaBytes24(width, height, pixel); }

std::string modelTestTGAColour(int width, int height, unsigned rgb) {
    return tgaBytes24(width, height, [rgb](int, int) { return rgb; });
}

bool modelTestWrite(const std::string& folder, const std::string& name, const std::string& bytes) {
    return testWriteFile(folder + "/" + name, bytes);
}

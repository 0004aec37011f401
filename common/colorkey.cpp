// Colour keying.
#include "common/colorkey.h"

#include <cmath>
#include <cstdlib>

#include "common/sizes.h"

// Reduces the key colour to bytes once, then compares each pixel's first three bytes with them, so
// only an exact match turns transparent.
int colorKeyComponent(float component) {
    float scaled = component * 255.0f;
    // Converting a float outside the long long range is undefined; 9.0e18 stays just under 2^63,
    // about 9.22e18.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e18f) return 0;
    // Components outside 0 to 1 wrap, not clamp: 2.0 gives 510, then 254.
    return (int)((long long)scaled & 0xFF);
}

unsigned char* colorKeyRGBA(const unsigned char* pixels, int width, int height, size_t stride,
                            float red, float green, float blue) {
    size_t pixelCount, bytes;
    if (!pixels || width < 1 || height < 1 || (stride != 3 && stride != 4)) return nullptr;
    // As stride is at most 4, this check also keeps i * stride below from overflowing.
    if (!sizeProduct((size_t)width, (size_t)height, &pixelCount) || !sizeProduct(pixelCount, 4, &bytes))
        return nullptr;
    unsigned char* keyed = (unsigned char*)malloc(bytes);
    if (!keyed) return nullptr;
    const int keyR = colorKeyComponent(red), keyG = colorKeyComponent(green), keyB = colorKeyComponent(blue);
    for (size_t i = 0; i < pixelCount; i++) {
        const unsigned char* p = pixels + i * stride;
        unsigned char* q = keyed + i * 4;
        q[0] = p[0];
        q[1] = p[1];
        q[2] = p[2];
        q[3] = (p[0] == keyR && p[1] == keyG && p[2] == keyB) ? 0 : 255;
    }
    return keyed;
}

// Colour keying: the key byte of a component (non-finite ones included) and the RGBA copy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "common/colorkey.h"

// Checks how a float colour component becomes a key byte, and how colorKeyRGBA uses three of them
// to build a new four-byte-per-pixel copy with alpha 0 on matching pixels and 255 on others. For
// 0.5 the product 127.5 is cut to 127. The copy belongs to the caller, who releases it with free,
// and a null result means the input was refused.
TEST(ColorKey, ComponentIsTheLowByteOfTheTruncatedProduct) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float component;
        int key;
    } cases[] = {
        {1.0f, 255}, {0.5f, 127}, {0.0f, 0}, {0.2f, 51}, {2.0f, 254},  // 510 & 255
        {-0.5f, 129},                                                    // -127 & 255
        {std::nanf(""), 0}, {inf, 0}, {-inf, 0}, {1.0e30f, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(colorKeyComponent(c.component), c.key) << c.component;
}

TEST(ColorKey, CopyMakesTheKeyColourTransparent) {
    // 2 x 1 RGB: magenta then green; then the same as RGBA with arbitrary alpha.
    const std::vector<unsigned char> rgb = {255, 0, 255, 0, 255, 0};
    const std::vector<unsigned char> rgba = {255, 0, 255, 7, 0, 255, 0, 9};
    const std::vector<unsigned char> expected = {255, 0, 255, 0, 0, 255, 0, 255};
    for (const auto* source : {&rgb, &rgba}) {
        // Two pixels in each source, so 6 / 2 gives 3 bytes per pixel and 8 / 2 gives 4.
        size_t stride = source->size() / 2;
        // The key 1, 0, 1 becomes the bytes 255, 0, 255 and matches the first pixel. The source
        // alphas 7 and 9 play no part in the result.
        unsigned char* keyed = colorKeyRGBA(source->data(), 2, 1, stride, 1.0f, 0.0f, 1.0f);
        ASSERT_NE(keyed, nullptr) << stride;
        EXPECT_EQ(std::vector<unsigned char>(keyed, keyed + 8), expected) << stride;
        free(keyed);
    }
    // A NaN component keys as 0: only black would go.
    unsigned char* keyed = colorKeyRGBA(rgb.data(), 2, 1, 3, std::nanf(""), 0.0f, 1.0f);
    ASSERT_NE(keyed, nullptr);
    // The key bytes are 0, 0, 255 here, which neither magenta nor green matches, so both pixels
    // stay opaque.
    EXPECT_EQ(keyed[3], 255);
    EXPECT_EQ(keyed[7], 255);
    free(keyed);
}

TEST(ColorKey, CopyRefusesWhatItCannotRead) {
    const unsigned char pixel[4] = {1, 2, 3, 4};
    EXPECT_EQ(colorKeyRGBA(nullptr, 1, 1, 3, 0, 0, 0), nullptr);
    EXPECT_EQ(colorKeyRGBA(pixel, 0, 1, 3, 0, 0, 0), nullptr);
    EXPECT_EQ(colorKeyRGBA(pixel, 1, -1, 3, 0, 0, 0), nullptr);
    // Strides 2 and 5 lie just outside the 3 and 4 used above.
    EXPECT_EQ(colorKeyRGBA(pixel, 1, 1, 2, 0, 0, 0), nullptr);
    EXPECT_EQ(colorKeyRGBA(pixel, 1, 1, 5, 0, 0, 0), nullptr);
}

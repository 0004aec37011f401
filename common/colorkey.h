// Colour keying: an RGBA copy of an image in which one colour turns transparent. The toolkit's
// image table and the model library's textures key the same way through this one routine.
#pragma once

#include <cstddef>

// The key byte of a colour component (0 to 1): component x 255 (in float) truncated toward zero,
// its low 8 bits, so 1.0 gives 255 and 0.5 gives 127. 0 for a non-finite component or one whose
// product lies beyond the 64-bit range.
int colorKeyComponent(float component);
// New RGBA copy (release with free()) of a width x height image of RGB (stride 3) or RGBA (stride
// 4) pixels: a pixel whose red, green and blue equal the key bytes of red, green and blue gets
// alpha 0, every other one 255. NULL for NULL pixels, a side below 1, another stride, a size
// beyond size_t or no memory.
unsigned char* colorKeyRGBA(const unsigned char* pixels, int width, int height, size_t stride,
                            float red, float green, float blue);

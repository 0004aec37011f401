// Checked size arithmetic.
#include "common/sizes.h"

#include <cstdint>

int sizeProduct(size_t a, size_t b, size_t* out) {
    // Testing a first avoids dividing by zero; a zero product always fits.
    if (!out || (a != 0 && b > SIZE_MAX / a)) return 0;
    *out = a * b;
    return 1;
}

int sizeSum(size_t a, size_t b, size_t* out) {
    // The subtraction cannot wrap, whereas a + b could.
    if (!out || b > SIZE_MAX - a) return 0;
    *out = a + b;
    return 1;
}

// Checked size arithmetic: the products and sums that fit, and the first ones that do not.
#include <gtest/gtest.h>

#include <cstdint>

#include "common/sizes.h"

// Runs one table of cases through sizeProduct and sizeSum by a shared function pointer, and checks
// the returned flag, the stored result and the answer to a null result pointer on each row.
TEST(Sizes, ProductAndSumAnswerOnlyWhatFits) {
    struct Case {
        const char* what;
        int (*op)(size_t, size_t, size_t*);
        size_t a, b;
        int fits;
        size_t result;
    } cases[] = {
        {"product", sizeProduct, 16384, 16384 * 4, 1, (size_t)16384 * 16384 * 4},
        {"product with 0", sizeProduct, 0, SIZE_MAX, 1, 0},
        {"largest product", sizeProduct, SIZE_MAX / 3, 3, 1, SIZE_MAX / 3 * 3},
        {"product one past", sizeProduct, SIZE_MAX / 3 + 1, 3, 0, 0},
        {"square overflow", sizeProduct, (size_t)1 << 32, (size_t)1 << 32, 0, 0},
        {"sum", sizeSum, 7, 8, 1, 15},
        {"largest sum", sizeSum, SIZE_MAX - 1, 1, 1, SIZE_MAX},
        {"sum one past", sizeSum, SIZE_MAX, 1, 0, 0},
        {"sum both halves", sizeSum, SIZE_MAX / 2 + 1, SIZE_MAX / 2 + 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No row has 12345 as its result, so an untouched value can be told from a stored one.
        size_t out = 12345;
        EXPECT_EQ(c.op(c.a, c.b, &out), c.fits);
        EXPECT_EQ(out, c.fits ? c.result : 12345u);  // a failure leaves the result alone
        // Without a place for the result the answer is 0, even on rows whose value fits.
        EXPECT_EQ(c.op(c.a, c.b, nullptr), 0);
    }
}

// Checked size arithmetic: every byte count computed before an allocation goes through these, so
// an overflow is a failure the caller returns rather than a short block.
#pragma once

#include <cstddef>

// a x b into *out. 1, or 0 (and *out untouched) when the product does not fit in size_t.
int sizeProduct(size_t a, size_t b, size_t* out);
// a + b into *out. 1, or 0 (and *out untouched) when the sum does not fit in size_t.
int sizeSum(size_t a, size_t b, size_t* out);

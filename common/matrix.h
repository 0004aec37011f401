// 4 x 4 matrix maths. Row-major: element 4 r + c is row r, column c. Points are column vectors
// multiplied on the right (p' = M p), so the translation stands in elements 3, 7 and 11.
// Translate, scale and rotate post-multiply (M = M x factor): the one applied last acts first.
// Not reentrant: translate, scale and rotate share one scratch matrix.
#pragma once

struct VantuMatrix {
    float m[16];
};

// m becomes the identity; answers m.
VantuMatrix* vantuMatIdentity(VantuMatrix* m);
// destination = source.
void vantuMatCopy(const VantuMatrix* source, VantuMatrix* destination);
// m = m x T, T the identity with x, y, z in elements 3, 7, 11.
void vantuMatTranslate(VantuMatrix* m, float x, float y, float z);
// m = m x S, S the identity with x, y, z in elements 0, 5, 10.
void vantuMatScale(VantuMatrix* m, float x, float y, float z);
// The upper-left 3 x 3 of m becomes r (nine floats, row-major); elements 3, 7, 11 become 0;
// the bottom row keeps its values.
void vantuMatFrom3x3(VantuMatrix* m, const float* r);
// m = m x Rx x Ry x Rz (degrees, right-handed); an angle of 0 or not a number adds no factor.
void vantuMatRotate(VantuMatrix* m, float ax, float ay, float az);
// out (x, y, z) = in (x, y, z) transformed by m, divided by the bottom row's w; in may be out.
void vantuMatTransformPoint(const VantuMatrix* m, const float* in, float* out);
// m[0] v[0] + m[4] v[1] + m[8] v[2] + m[12] v[3]: column 0 of m (column c for m + c) dot v.
float vantuMatColumnDot(const float* m, const float* v);
// out = b x a; out may be a or b.
void vantuMatMultiply(const VantuMatrix* a, const VantuMatrix* b, VantuMatrix* out);
// m = identity x the rotations of the three texts (an angle about the text's own axis, or an axis
// letter and an angle). 1; 0 for a malformed text, with m holding the rotations before it.
int vantuMatFromRotationText(VantuMatrix* m, const char* textX, const char* textY, const char* textZ);
// Transpose of m (OpenGL's column-major order) in a module buffer that the next call overwrites.
const float* vantuMatToGL(const VantuMatrix* m);
// out = transpose of in (in and out must differ); turns matrices read back from OpenGL into this layout.
void vantuMatTranspose(const VantuMatrix* in, VantuMatrix* out);
// out = inverse of in (Gauss-Jordan); the identity for a singular matrix. in may be out.
void vantuMatInvert(const VantuMatrix* in, VantuMatrix* out);

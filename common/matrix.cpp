// 4 x 4 matrix maths: row-major storage, column vectors, post-multiplying composition.
#include "common/matrix.h"

#include <charconv>
#include <cmath>
#include <cstring>

// ---- Module state ------------------------------------------------------------

// Factor built by translate, scale and rotate before they multiply it into their matrix.
static VantuMatrix scratch;
// Answer of vantuMatToGL, overwritten by the next call.
static float glBuffer[16];

// ---- Construction and composition --------------------------------------------

VantuMatrix* vantuMatIdentity(VantuMatrix* m) {
    for (int i = 0; i < 16; i++) m->m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    return m;
}

void vantuMatCopy(const VantuMatrix* source, VantuMatrix* destination) {
    memmove(destination->m, source->m, sizeof destination->m);
}

float vantuMatColumnDot(const float* m, const float* v) {
    return m[0] * v[0] + m[4] * v[1] + m[8] * v[2] + m[12] * v[3];
}

void vantuMatMultiply(const VantuMatrix* a, const VantuMatrix* b, VantuMatrix* out) {
    float result[16];
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) result[4 * r + c] = vantuMatColumnDot(a->m + c, b->m + 4 * r);
    }
    memcpy(out->m, result, sizeof result);
}

// m = m x (the identity with x, y, z in the elements at), the factor built in the scratch matrix.
static void multiplyByIdentityWith(VantuMatrix* m, const int (&at)[3], float x, float y, float z) {
    vantuMatIdentity(&scratch);
    scratch.m[at[0]] = x;
    scratch.m[at[1]] = y;
    scratch.m[at[2]] = z;
    vantuMatMultiply(&scratch, m, m);
}

void vantuMatTranslate(VantuMatrix* m, float x, float y, float z) {
    static const int translation[3] = {3, 7, 11};
    multiplyByIdentityWith(m, translation, x, y, z);
}

void vantuMatScale(VantuMatrix* m, float x, float y, float z) {
    static const int diagonal[3] = {0, 5, 10};
    multiplyByIdentityWith(m, diagonal, x, y, z);
}

void vantuMatFrom3x3(VantuMatrix* m, const float* r) {
    for (int row = 0; row < 3; row++) {
        for (int col = 0; col < 3; col++) m->m[4 * row + col] = r[3 * row + col];
        m->m[4 * row + 3] = 0.0f;
    }
}

// Post-multiplies m by the rotation about one axis (0 x, 1 y, 2 z); 0 or NaN degrees do nothing.
static void rotateAbout(VantuMatrix* m, int axis, float degrees) {
    if (degrees == 0.0f || std::isnan(degrees)) return;
    // The turn constant is a little above 2 pi; kept so that turns match the system's figures.
    double radians = (double)degrees / 360.0 * 6.2831854;
    float c = (float)cos(radians);
    float s = (float)sin(radians);
    float minusS = (float)-sin(radians);
    vantuMatIdentity(&scratch);
    float* f = scratch.m;
    if (axis == 0) {
        f[5] = c; f[6] = minusS; f[9] = s; f[10] = c;
    } else if (axis == 1) {
        f[0] = c; f[2] = s; f[8] = minusS; f[10] = c;
    } else {
        f[0] = c; f[1] = minusS; f[4] = s; f[5] = c;
    }
    vantuMatMultiply(&scratch, m, m);
}

void vantuMatRotate(VantuMatrix* m, float ax, float ay, float az) {
    rotateAbout(m, 0, ax);
    rotateAbout(m, 1, ay);
    rotateAbout(m, 2, az);
}

// ---- Points ------------------------------------------------------------------

void vantuMatTransformPoint(const VantuMatrix* m, const float* in, float* out) {
    const float* e = m->m;
    float x = in[0], y = in[1], z = in[2];
    float w = e[12] * x + e[13] * y + e[14] * z + e[15];
    float rx = (e[0] * x + e[1] * y + e[2] * z + e[3]) / w;
    float ry = (e[4] * x + e[5] * y + e[6] * z + e[7]) / w;
    float rz = (e[8] * x + e[9] * y + e[10] * z + e[11]) / w;
    out[0] = rx;
    out[1] = ry;
    out[2] = rz;
}

// ---- Rotation texts ------------------------------------------------------------

static bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A rotation text starts with '-', a digit or an axis letter; the rest are '-', '.' or digits.
static bool rotationTextValid(const char* text) {
    if (!text[0]) return true;
    char first = text[0];
    if (!(first == '-' || isDigit(first) || first == 'x' || first == 'y' || first == 'z')) return false;
    for (const char* p = text + 1; *p; p++) {
        if (!(*p == '-' || *p == '.' || isDigit(*p))) return false;
    }
    return true;
}

// Reads a decimal real from the start of text: optional minus, digits, one point and digits;
// reading stops at the first character that does not fit; no digits read 0.
static float readDecimal(const char* text) {
    const char* p = text;
    if (*p == '-') p++;
    int digits = 0;
    while (isDigit(*p)) { p++; digits++; }
    if (*p == '.') {
        p++;
        while (isDigit(*p)) { p++; digits++; }
    }
    if (digits == 0) return 0.0f;
    double value = 0.0;
    std::from_chars_result r = std::from_chars(text, p, value);
    if (r.ec != std::errc()) return 0.0f;
    return (float)value;
}

int vantuMatFromRotationText(VantuMatrix* m, const char* textX, const char* textY, const char* textZ) {
    vantuMatIdentity(m);
    const char* texts[3] = {textX, textY, textZ};
    for (int position = 0; position < 3; position++) {
        const char* text = texts[position] ? texts[position] : "";
        if (!rotationTextValid(text)) return 0;
        if (text[0] == 'x' || text[0] == 'y' || text[0] == 'z') {
            rotateAbout(m, text[0] - 'x', readDecimal(text + 1));
        } else if (text[0]) {
            rotateAbout(m, position, readDecimal(text));
        }
    }
    return 1;
}

// ---- Conversions and inverse -------------------------------------------------

const float* vantuMatToGL(const VantuMatrix* m) {
    float result[16];
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) result[4 * r + c] = m->m[4 * c + r];
    }
    memcpy(glBuffer, result, sizeof glBuffer);
    return glBuffer;
}

void vantuMatTranspose(const VantuMatrix* in, VantuMatrix* out) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) out->m[4 * r + c] = in->m[4 * c + r];
    }
}

void vantuMatInvert(const VantuMatrix* in, VantuMatrix* out) {
    float a[4][4], inv[4][4];
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            a[r][c] = in->m[4 * r + c];
            inv[r][c] = (r == c) ? 1.0f : 0.0f;
        }
    }
    for (int q = 0; q < 4; q++) {
        // Every row below whose entry beats the diagonal becomes the pivot: the last such row wins.
        int pivot = q;
        for (int r = q + 1; r < 4; r++) {
            if (fabsf(a[r][q]) > fabsf(a[q][q])) pivot = r;
        }
        if (pivot != q) {
            for (int c = 0; c < 4; c++) {
                float t = a[q][c]; a[q][c] = a[pivot][c]; a[pivot][c] = t;
                t = inv[q][c]; inv[q][c] = inv[pivot][c]; inv[pivot][c] = t;
            }
        }
        float d = a[q][q];
        if (d == 0.0f) {
            vantuMatIdentity(out);
            return;
        }
        for (int c = 0; c < 4; c++) {
            a[q][c] = a[q][c] / d;
            inv[q][c] = inv[q][c] / d;
        }
        for (int r = 0; r < 4; r++) {
            if (r == q) continue;
            float f = a[r][q];
            for (int c = 0; c < 4; c++) {
                a[r][c] = a[r][c] - f * a[q][c];
                inv[r][c] = inv[r][c] - f * inv[q][c];
            }
        }
    }
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) out->m[4 * r + c] = inv[r][c];
    }
}

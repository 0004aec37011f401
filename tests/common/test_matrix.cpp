// Matrix maths: row-major storage with column vectors, post-multiplying composition, rotation
// texts, the OpenGL conversions and the inverse.
#include "common/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Fills elements in storage order, so a call reads as four rows of four. The count is not checked:
// pass exactly sixteen values, since fewer leave the tail unset by this function and more would
// write past m.m.
VantuMatrix make(std::initializer_list<float> values) {
    VantuMatrix m;
    int i = 0;
    for (float v : values) m.m[i++] = v;
    return m;
}

VantuMatrix identity() {
    VantuMatrix m;
    vantuMatIdentity(&m);
    return m;
}

// Compares bytes rather than values, so it is stricter than ==: 0.0f and -0.0f count as different,
// while two NaNs with the same bits count as equal. Tests use it where a result must be exact to
// the last bit.
bool sameBits(const VantuMatrix& a, const VantuMatrix& b) { return memcmp(a.m, b.m, sizeof a.m) == 0; }

void expectNear(const VantuMatrix& expected, const VantuMatrix& actual, float tolerance) {
    for (int i = 0; i < 16; i++) EXPECT_NEAR(expected.m[i], actual.m[i], tolerance) << "element " << i;
}

// Transforms (x, y, z) by m and compares with (ex, ey, ez). A tolerance of 0 demands equal values,
// which suits cases built from small whole numbers; the cases with rotation or division pass 1e-6.
void expectPoint(const VantuMatrix& m, float x, float y, float z, float ex, float ey, float ez, float tol) {
    float in[3] = {x, y, z}, out[3];
    vantuMatTransformPoint(&m, in, out);
    EXPECT_NEAR(ex, out[0], tol);
    EXPECT_NEAR(ey, out[1], tol);
    EXPECT_NEAR(ez, out[2], tol);
}

// A matrix with no symmetry, so an exchanged row or column shows.
const VantuMatrix sample = make({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});

}  // namespace

// ---- Layout and composition ------------------------------------------------------

TEST(MatrixLayout, IdentityAndCopy) {
    // Starts from sample, which has no zero element, so an element that vantuMatIdentity failed to
    // write would show. The ones stand at indexes 0, 5, 10 and 15, hence the test on i % 5.
    VantuMatrix m = sample;
    EXPECT_EQ(&m, vantuMatIdentity(&m));
    for (int i = 0; i < 16; i++) EXPECT_EQ((i % 5 == 0) ? 1.0f : 0.0f, m.m[i]) << i;
    VantuMatrix copy;
    vantuMatCopy(&sample, &copy);
    EXPECT_TRUE(sameBits(sample, copy));
}

TEST(MatrixLayout, TranslationStandsInTheLastColumnAndOpenGLGetsTheTranspose) {
    VantuMatrix m = identity();
    vantuMatTranslate(&m, 1, 2, 3);
    EXPECT_EQ(1.0f, m.m[3]);
    EXPECT_EQ(2.0f, m.m[7]);
    EXPECT_EQ(3.0f, m.m[11]);
    EXPECT_EQ(1.0f, m.m[15]);
    // The translation moves from elements 3, 7 and 11 to 12, 13 and 14. These checks must come
    // before the next vantuMatToGL call, which reuses the buffer gl points to.
    const float* gl = vantuMatToGL(&m);
    EXPECT_EQ(1.0f, gl[12]);
    EXPECT_EQ(2.0f, gl[13]);
    EXPECT_EQ(3.0f, gl[14]);
    EXPECT_EQ(0.0f, gl[3]);

    const float* first = vantuMatToGL(&sample);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) EXPECT_EQ(sample.m[4 * r + c], first[4 * c + r]);
    VantuMatrix fromGL, back;
    // Copies the answer out of the shared buffer so that it can be transposed back as an ordinary
    // matrix; two transpositions must restore sample bit for bit.
    memcpy(fromGL.m, first, sizeof fromGL.m);
    vantuMatTranspose(&fromGL, &back);
    EXPECT_TRUE(sameBits(sample, back));
    // One result buffer: the next conversion overwrites the last answer.
    VantuMatrix id = identity();
    EXPECT_EQ(first, vantuMatToGL(&id));
    // Read through the old pointer: this element was 5 (sample.m[4]) after the earlier conversion
    // and is 0 now that the identity has been written over it.
    EXPECT_EQ(0.0f, first[1]);
}

TEST(MatrixCompose, MultiplyAnswersBTimesA) {
    VantuMatrix a = identity(), b = identity(), out;
    vantuMatTranslate(&a, 1, 0, 0);
    vantuMatScale(&b, 2, 2, 2);
    vantuMatMultiply(&a, &b, &out);  // out = b x a: translate first, then scale
    // The point's x goes 1 + 1 = 2, then 2 x 2 = 4. With the factors exchanged below it goes 1 x 2
    // = 2, then 2 + 1 = 3, so the two results tell the orders apart.
    expectPoint(out, 1, 0, 0, 4, 0, 0, 0);
    vantuMatMultiply(&b, &a, &out);  // a x b: scale first, then translate
    expectPoint(out, 1, 0, 0, 3, 0, 0, 0);

    VantuMatrix other = make({2, 0, 1, 0, 0, 1, 0, 3, 1, 0, 1, 0, 0, 0, 0, 1});
    VantuMatrix expected;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) {
            // Plain row-by-column product of other x sample. The first element is (2, 0, 1, 0)
            // times the column (1, 5, 9, 13), which is 2 + 9 = 11. The sums are small whole
            // numbers, exact in float, so a bitwise comparison holds whatever order the terms are
            // added in.
            float sum = 0;
            for (int k = 0; k < 4; k++) sum += other.m[4 * r + k] * sample.m[4 * k + c];
            expected.m[4 * r + c] = sum;
        }
    vantuMatMultiply(&sample, &other, &out);
    EXPECT_TRUE(sameBits(expected, out));
}

TEST(MatrixCompose, IdentityFactorsGiveTheOtherMatrixExactly) {
    VantuMatrix id = identity(), out;
    vantuMatMultiply(&id, &sample, &out);
    EXPECT_TRUE(sameBits(sample, out));
    vantuMatMultiply(&sample, &id, &out);
    EXPECT_TRUE(sameBits(sample, out));
}

TEST(MatrixCompose, OutMayBeEitherInput) {
    VantuMatrix a = sample, b = make({2, 0, 1, 0, 0, 1, 0, 3, 1, 0, 1, 0, 0, 0, 0, 1}), third;
    vantuMatMultiply(&a, &b, &third);
    // The reference product goes to a separate matrix first. Each aliased call then gets fresh
    // copies, because it overwrites one of its inputs; writing elements of out before the inputs
    // were fully read would change the later sums.
    VantuMatrix intoA = a, bCopy = b;
    vantuMatMultiply(&intoA, &bCopy, &intoA);
    EXPECT_TRUE(sameBits(third, intoA));
    VantuMatrix aCopy = a, intoB = b;
    vantuMatMultiply(&aCopy, &intoB, &intoB);
    EXPECT_TRUE(sameBits(third, intoB));
}

TEST(MatrixCompose, LastOperationActsFirstOnPoints) {
    // Each call multiplies its factor on the right, so the scale, called last, reaches the point
    // first: (1, 1, 1) becomes (2, 2, 2), and adding (1, 2, 3) gives (3, 4, 5).
    VantuMatrix m = identity();
    vantuMatTranslate(&m, 1, 2, 3);
    vantuMatScale(&m, 2, 2, 2);
    expectPoint(m, 1, 1, 1, 3, 4, 5, 0);
    // Each axis its own factor.
    VantuMatrix n = identity();
    vantuMatTranslate(&n, 1, 2, 3);
    vantuMatScale(&n, 2, 3, 4);
    expectPoint(n, 1, 1, 1, 3, 5, 7, 0);
}

TEST(MatrixCompose, ColumnDotReadsAColumnByOffset) {
    float v[4] = {1, 10, 100, 1000};
    // The four elements read lie four apart, starting at the pointer: 1, 5, 9, 13 here, and 3, 7,
    // 11, 15 from offset 2. The powers of ten in v give each element its own weight, so a wrong
    // element changes the sum.
    EXPECT_EQ(1 + 50 + 900 + 13000, vantuMatColumnDot(sample.m, v));
    EXPECT_EQ(3 + 70 + 1100 + 15000, vantuMatColumnDot(sample.m + 2, v));
}

TEST(MatrixCompose, From3x3SetsTheRotationPartAndKeepsTheBottomRow) {
    VantuMatrix m = sample;
    // Negated values set the new part apart from what sample held. The last column of the upper
    // three rows (4, 8, 12) must become 0, while 13 to 16 stay.
    const float r[9] = {-1, -2, -3, -4, -5, -6, -7, -8, -9};
    vantuMatFrom3x3(&m, r);
    EXPECT_TRUE(sameBits(make({-1, -2, -3, 0, -4, -5, -6, 0, -7, -8, -9, 0, 13, 14, 15, 16}), m));
}

// ---- Points --------------------------------------------------------------------

TEST(MatrixPoint, ProjectiveRowDividesByW) {
    VantuMatrix m = identity();
    // This bottom row makes w = -z. For (1, 2, 3) w is -3, giving (-1/3, -2/3, -1); doubling the
    // point doubles w too, so the second call expects the same answer.
    m.m[12] = 0;
    m.m[13] = 0;
    m.m[14] = -1;
    m.m[15] = 0;
    expectPoint(m, 1, 2, 3, -1.0f / 3, -2.0f / 3, -1, 1e-6f);
    expectPoint(m, 2, 4, 6, -1.0f / 3, -2.0f / 3, -1, 1e-6f);
}

TEST(MatrixPoint, OutputMayBeTheInput) {
    VantuMatrix m = identity();
    // The translation acts first: (1, 0, 0) becomes (2, 2, 3), and the quarter turn about Z makes
    // that (-2, 2, 3). Were x stored before y is computed, y would use the new -2 and come out as
    // -1.
    vantuMatRotate(&m, 0, 0, 90);
    vantuMatTranslate(&m, 1, 2, 3);
    float p[3] = {1, 0, 0};
    vantuMatTransformPoint(&m, p, p);
    EXPECT_NEAR(-2.0f, p[0], 1e-6f);
    EXPECT_NEAR(2.0f, p[1], 1e-6f);
    EXPECT_NEAR(3.0f, p[2], 1e-6f);
}

// ---- Rotation ------------------------------------------------------------------

TEST(MatrixRotate, QuarterTurnsAreRightHanded) {
    // Angles in degrees, then a unit vector and its image. Both vectors across an axis are listed
    // for the positive quarter turns, so a sign error in either sine term shows.
    struct Case { float ax, ay, az; float in[3]; float out[3]; } cases[] = {
        {90, 0, 0, {0, 1, 0}, {0, 0, 1}},
        {90, 0, 0, {0, 0, 1}, {0, -1, 0}},
        {0, 90, 0, {0, 0, 1}, {1, 0, 0}},
        {0, 90, 0, {1, 0, 0}, {0, 0, -1}},
        {0, 0, 90, {1, 0, 0}, {0, 1, 0}},
        {0, 0, 90, {0, 1, 0}, {-1, 0, 0}},
        {0, 0, -90, {1, 0, 0}, {0, -1, 0}},
        {180, 0, 0, {0, 1, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ax << " " << c.ay << " " << c.az);
        VantuMatrix m = identity();
        vantuMatRotate(&m, c.ax, c.ay, c.az);
        expectPoint(m, c.in[0], c.in[1], c.in[2], c.out[0], c.out[1], c.out[2], 1e-6f);
    }
}

TEST(MatrixRotate, NinetyAboutXUsesTheSystemsTurnConstant) {
    VantuMatrix m = identity();
    vantuMatRotate(&m, 90, 0, 0);
    EXPECT_EQ(-1.0f, m.m[6]);
    EXPECT_EQ(1.0f, m.m[9]);
    // cos of 90 degrees with 6.2831854 as the full turn: about -2.32e-8, not 0.
    EXPECT_EQ((float)cos(90.0 / 360.0 * 6.2831854), m.m[5]);
    // A quarter of 6.2831854 is 1.57079635, about 2.32e-8 past half of pi, so the cosine is
    // slightly negative. The half turn below overshoots pi by twice that, which appears in its
    // sine at element 4.
    EXPECT_NEAR(-2.32e-8f, m.m[5], 0.01e-8f);
    EXPECT_EQ(m.m[5], m.m[10]);
    VantuMatrix half = identity();
    vantuMatRotate(&half, 0, 0, 180);
    EXPECT_NEAR(-4.64e-8f, half.m[4], 0.01e-8f);
}

TEST(MatrixRotate, ZeroOrNotANumberAddsNoFactor) {
    VantuMatrix m = sample;
    vantuMatRotate(&m, 0, 0, 0);
    EXPECT_TRUE(sameBits(sample, m));
    float nan = std::numeric_limits<float>::quiet_NaN();
    vantuMatRotate(&m, nan, nan, nan);
    EXPECT_TRUE(sameBits(sample, m));
    VantuMatrix onlyY = sample, expected = sample;
    // A NaN angle must not spoil its neighbours: only the 30 degrees about Y may act, and negative
    // zero counts as zero.
    vantuMatRotate(&onlyY, nan, 30, -0.0f);
    vantuMatRotate(&expected, 0, 30, 0);
    EXPECT_TRUE(sameBits(expected, onlyY));
}

TEST(MatrixRotate, ThreeAnglesEqualThreeCallsInTheOrderXYZ) {
    VantuMatrix together = sample, apart = sample, reversed = sample;
    vantuMatRotate(&together, 10, 20, 30);
    vantuMatRotate(&apart, 10, 0, 0);
    vantuMatRotate(&apart, 0, 20, 0);
    vantuMatRotate(&apart, 0, 0, 30);
    // Equality to the bit means the three factors are applied one after another; merging them
    // first could round differently. The reversed calls must differ because turns about different
    // axes do not commute.
    EXPECT_TRUE(sameBits(apart, together));
    vantuMatRotate(&reversed, 0, 0, 30);
    vantuMatRotate(&reversed, 0, 20, 0);
    vantuMatRotate(&reversed, 10, 0, 0);
    EXPECT_FALSE(sameBits(reversed, together));
}

// ---- Rotation texts ------------------------------------------------------------

TEST(MatrixRotationText, TextsRotateAboutTheirAxisOrTheirLetter) {
    struct Case { const char* x; const char* y; const char* z; float ax, ay, az; } cases[] = {
        {"x90", "", "", 90, 0, 0},
        {"90", "0", "0", 90, 0, 0},
        {"y30", "", "", 0, 30, 0},     // the letter wins over the position
        {"", "", "x-45", -45, 0, 0},
        {"", "-45", "", 0, -45, 0},
        {"0", "0", "12.5", 0, 0, 12.5f},
        {"1-2", "", "", 1, 0, 0},      // reading stops at the second minus
        {"1.5.3", "", "", 1.5f, 0, 0},
        {"-", "", "", 0, 0, 0},        // a lone minus reads 0
        {"x", "", "", 0, 0, 0},
        {"x.5", "", "", 0.5f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "'" << c.x << "' '" << c.y << "' '" << c.z << "'");
        // Starts from sample to show that the texts replace the matrix, whereas vantuMatRotate
        // adds to it, which is why expected starts from the identity. One rotate call suffices, as
        // no case has more than one non-zero angle.
        VantuMatrix m = sample, expected = identity();
        EXPECT_EQ(1, vantuMatFromRotationText(&m, c.x, c.y, c.z));
        vantuMatRotate(&expected, c.ax, c.ay, c.az);
        EXPECT_TRUE(sameBits(expected, m));
    }
}

TEST(MatrixRotationText, TextsComposeInTextOrder) {
    VantuMatrix m, expected = identity();
    ASSERT_EQ(1, vantuMatFromRotationText(&m, "z90", "x90", "0"));
    // Two calls are needed here: a single vantuMatRotate with both angles would apply X before Z,
    // the reverse of the text order.
    vantuMatRotate(&expected, 0, 0, 90);
    vantuMatRotate(&expected, 90, 0, 0);
    EXPECT_TRUE(sameBits(expected, m));
}

TEST(MatrixRotationText, MalformedTextStopsWithTheRotationsBeforeIt) {
    const char* bad[] = {".5", "1e5", "x9a", "+5", "X90", "9x", " 5"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        VantuMatrix m = sample;
        EXPECT_EQ(0, vantuMatFromRotationText(&m, text, "", ""));
        EXPECT_TRUE(sameBits(identity(), m));
        // With the bad text last, the two before it still count: x90, and 20 about Y by its
        // position. The return value is 0 although the matrix has been changed.
        VantuMatrix later = sample, expected = identity();
        EXPECT_EQ(0, vantuMatFromRotationText(&later, "x90", "20", text));
        vantuMatRotate(&expected, 90, 20, 0);
        EXPECT_TRUE(sameBits(expected, later));
    }
}

// ---- Inverse -------------------------------------------------------------------

TEST(MatrixInvert, InverseOfATranslateRotateScaleMatrix) {
    VantuMatrix m = identity(), inverse, product;
    vantuMatTranslate(&m, 3, -2, 7);
    vantuMatRotate(&m, 30, -45, 60);
    vantuMatScale(&m, 2, 0.5f, 4);
    vantuMatInvert(&m, &inverse);
    // Checked from both sides, with a tolerance because the sines and divisions round. The
    // in-place run below must match the separate one bit for bit.
    vantuMatMultiply(&inverse, &m, &product);
    expectNear(identity(), product, 1e-5f);
    vantuMatMultiply(&m, &inverse, &product);
    expectNear(identity(), product, 1e-5f);
    VantuMatrix inPlace = m;
    vantuMatInvert(&inPlace, &inPlace);
    EXPECT_TRUE(sameBits(inverse, inPlace));
}

// With first column (1, 4, 2, 0) both rows below beat the diagonal: the last of them (row 2) is
// the pivot, not the largest (row 1). With that pivot every step of this matrix is exact, so the
// answer is the true inverse to the last bit; pivoting on row 1 rounds.
TEST(MatrixInvert, PivotIsTheLastRowThatBeatsTheDiagonal) {
    const float big = 16777216.0f;  // 2^24
    VantuMatrix m = make({1, 1, 0, 0, 4, big, -big, -1, 2, 4, 4, 0, 0, 0, 8, 0});
    VantuMatrix trueInverse = make({2, 0, -0.5f, 0.25f, -1, 0, 0.5f, -0.25f, 0, 0, 0, 0.125f,
                                    -16777208.0f, -1, 8388606.0f, -6291455.0f});
    // The expected answer is the inverse: m x it is the identity in exact arithmetic.
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) {
            // Proves the constants before they are used. Double holds these products and sums
            // exactly, for example row 1 by column 0: 8 - 16777216 + 16777208 = 0.
            double sum = 0;
            for (int k = 0; k < 4; k++) sum += (double)m.m[4 * r + k] * trueInverse.m[4 * k + c];
            ASSERT_EQ(r == c ? 1.0 : 0.0, sum);
        }
    VantuMatrix inverse;
    vantuMatInvert(&m, &inverse);
    EXPECT_TRUE(sameBits(trueInverse, inverse));
}

TEST(MatrixInvert, SingularMatrixGivesTheIdentity) {
    VantuMatrix zeroRow = sample;
    for (int c = 0; c < 4; c++) zeroRow.m[8 + c] = 0;
    VantuMatrix twoEqualRows = make({1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 0, 0, 0, 0, 0, 1});
    VantuMatrix zero = make({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (const VantuMatrix* m : {&zeroRow, &twoEqualRows, &zero}) {
        // Starts from sample so that the identity has to be written by the call; an output left
        // untouched on failure would not pass.
        VantuMatrix out = sample;
        vantuMatInvert(m, &out);
        EXPECT_TRUE(sameBits(identity(), out));
    }
}

TEST(MatrixInvert, ZeroDiagonalIsPivotedAway) {
    // A permutation with a zero diagonal: its inverse is its transpose, reached exactly.
    VantuMatrix p = make({0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0});
    // Column 0 has its only 1 in row 3, so elimination cannot start without a row exchange. The
    // bitwise comparison also rejects a negative zero in the result.
    VantuMatrix inverse, transpose;
    vantuMatInvert(&p, &inverse);
    vantuMatTranspose(&p, &transpose);
    EXPECT_TRUE(sameBits(transpose, inverse));
}

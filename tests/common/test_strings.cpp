// Strings and the process-wide random sequence.
#include "common/strings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The generator as the system defines it: state 1, times 214013 plus 2531011, bits 16 to 30.
struct ExpectedSequence {
    uint32_t state = 1;
    int next() {
        // Unsigned 32-bit arithmetic wraps modulo 2^32, as the recurrence needs. From state 1 the
        // first step gives 2745024, and 2745024 >> 16 is 41, the first value after a reset.
        state = state * 214013u + 2531011u;
        return (int)((state >> 16) & 32767u);
    }
};

// Draws three values from the system's sequence and finds the generator state that produced them,
// so a test can follow the sequence wherever earlier draws left it.
ExpectedSequence followSequence() {
    // The declarators are evaluated left to right, so r0, r1 and r2 are in the order drawn.
    int r0 = vantuRandomNext(), r1 = vantuRandomNext(), r2 = vantuRandomNext();
    // r0 fixes bits 16 to 30 of the state behind it. Bit 31 and the low 16 bits are unknown, which
    // leaves 2 * 65536 candidates to test against r1 and r2.
    for (uint32_t high = 0; high < 2; high++) {
        for (uint32_t low = 0; low < 65536; low++) {
            ExpectedSequence candidate;
            candidate.state = (high << 31) | ((uint32_t)r0 << 16) | low;
            // Testing advances the candidate, so a match already stands just after r2 and its next
            // call to next() predicts the caller's next draw.
            if (candidate.next() == r1 && candidate.next() == r2) return candidate;
        }
    }
    ADD_FAILURE() << "the values drawn do not follow the generator";
    return ExpectedSequence();
}

}  // namespace

// ---- Random numbers ----------------------------------------------------------

// A fresh process starts the sequence where vantuRandomReset puts it.
TEST(Random, FreshProcessStartsWithTheKnownValues) {
    vantuRandomNext();  // whatever was drawn before, the reset starts the sequence again
    vantuRandomReset();
    // The span equals the largest raw value, so the first raw value, 41, comes back unscaled as a
    // float.
    EXPECT_EQ(41.0f, vantuRandom(0.0f, 32767.0f));
    EXPECT_EQ(18467, vantuRandomNext());
    EXPECT_EQ(6334, vantuRandomNext());
}

TEST(Random, ReversedRangePrintsAndDrawsNothing) {
    ExpectedSequence expected = followSequence();
    ::testing::internal::CaptureStdout();
    float r = vantuRandom(2.0f, 1.0f);
    fflush(stdout);
    EXPECT_EQ("vantuRandom: bad values\n", ::testing::internal::GetCapturedStdout());
    EXPECT_EQ(0.0f, r);
    EXPECT_EQ(expected.next(), vantuRandomNext());  // the next value is still to come
}

// With a span of 0 the result is the bound whatever was drawn, so only the position in the
// sequence shows that each call used up a value.
TEST(Random, EqualBoundsGiveThemWithoutAMessageButDraw) {
    ExpectedSequence expected = followSequence();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(1.0f, vantuRandom(1.0f, 1.0f));
    EXPECT_EQ(-2.5f, vantuRandom(-2.5f, -2.5f));
    fflush(stdout);
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    expected.next();
    expected.next();
    EXPECT_EQ(expected.next(), vantuRandomNext());  // two values were drawn
}

TEST(Random, FollowsTheSequenceAndReachesBothEnds) {
    ExpectedSequence expected = followSequence();
    bool sawLow = false, sawHigh = false;
    // 200000 draws over 32768 possible values average about six of each, so both ends can be
    // expected to turn up wherever the sequence starts.
    for (int i = 0; i < 200000; i++) {
        int r = expected.next();
        float value = vantuRandom(-1.0f, 3.0f);
        float t = (float)r / 32767.0f;
        // The comparison is exact, so vantuRandom must round as this float expression does. A raw
        // 0 gives t = 0 and -1; a raw 32767 gives t = 1 and 3.
        ASSERT_EQ(-1.0f + 4.0f * t, value) << "draw " << i;
        ASSERT_GE(value, -1.0f);
        ASSERT_LE(value, 3.0f);
        if (r == 0) {
            EXPECT_EQ(-1.0f, value);
            sawLow = true;
        }
        if (r == 32767) {
            EXPECT_EQ(3.0f, value);
            sawHigh = true;
        }
    }
    EXPECT_TRUE(sawLow);
    EXPECT_TRUE(sawHigh);
}

TEST(Random, RawValuesAndRangedValuesShareOneSequence) {
    ExpectedSequence expected = followSequence();
    for (int i = 0; i < 50; i++) {
        // Odd steps draw raw and even steps draw ranged; a call that took no value or two would
        // put every later comparison out of step.
        if (i % 2) {
            EXPECT_EQ(expected.next(), vantuRandomNext());
        } else {
            EXPECT_EQ((float)expected.next(), vantuRandom(0.0f, 32767.0f));
        }
    }
}

// ---- Strings -----------------------------------------------------------------

TEST(StrDup, CopiesIntoNewMemory) {
    EXPECT_EQ(nullptr, vantuStrDup(nullptr));
    const char* texts[] = {"", "axle.mod", "a\xe9z"};
    for (const char* text : texts) {
        char* copy = vantuStrDup(text);
        ASSERT_NE(nullptr, copy);
        EXPECT_NE(text, copy);
        EXPECT_STREQ(text, copy);
        // The copy belongs to the caller and is released with free, so vantuStrDup must allocate
        // to match.
        free(copy);
    }
}

TEST(StrLower, LowersOnlyAsciiLettersInPlace) {
    EXPECT_EQ(nullptr, vantuStrLower(nullptr));
    struct Case { const char* in; const char* out; } cases[] = {
        {"Wheel_Hub42.MOD", "wheel_hub42.mod"},
        {"ABCXYZ@[`{", "abcxyz@[`{"},          // the neighbours of A-Z stay
        {"\xC4\xD6Q\xDC\xFF", "\xC4\xD6q\xDC\xFF"},  // bytes of 128 and more stay
        {"", ""},
    };
    for (const Case& c : cases) {
        // The change is made in place, so each literal is first copied into writable memory.
        char buffer[32];
        snprintf(buffer, sizeof buffer, "%s", c.in);
        EXPECT_EQ(buffer, vantuStrLower(buffer));
        EXPECT_STREQ(c.out, buffer) << c.in;
    }
}

TEST(StrCopy, BoundedCopyFitsOrCutsAndAlwaysTerminates) {
    struct Case { const char* source; size_t size; int result; const char* expected; } cases[] = {
        {"abc", 8, 1, "abc"},
        {"abcdefg", 8, 1, "abcdefg"},  // exactly fills
        {"abcdefgh", 8, 0, "abcdefg"}, // one too long: cut
        {"abc", 1, 0, ""},
        {"", 4, 1, ""},
        {nullptr, 4, 1, ""},
    };
    for (const Case& c : cases) {
        char buffer[16];
        // The fill makes a missing terminator or a write beyond c.size visible.
        memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(c.result, vantuStrCopyN(c.source, buffer, c.size)) << (c.source ? c.source : "NULL");
        EXPECT_STREQ(c.expected, buffer);
        for (size_t i = c.size; i < sizeof buffer; i++) ASSERT_EQ('x', buffer[i]) << "wrote past the bound";
    }
    char untouched[4] = {'q', 'q', 'q', 'q'};
    // A size of 0 has no room even for the terminator, so nothing may be written.
    EXPECT_EQ(0, vantuStrCopyN("abc", untouched, 0));
    EXPECT_EQ('q', untouched[0]);
    EXPECT_EQ(0, vantuStrCopyN("abc", nullptr, 4));
}

TEST(StrCopy, ArrayFormKeepsTheMeaningWithinTheArray) {
    // Arrays of char need no padding, so an overrun of name would land in after.
    struct Holder { char name[6]; char after[4]; } h;
    memset(&h, 'x', sizeof h);
    vantuStrCopy("hub", h.name);
    EXPECT_STREQ("hub", h.name);
    vantuStrCopy(nullptr, h.name);
    EXPECT_STREQ("", h.name);
    vantuStrCopy("spokes and rim", h.name);
    // Six bytes hold five characters and the terminator.
    EXPECT_STREQ("spoke", h.name);
    EXPECT_EQ(0, memcmp(h.after, "xxxx", 4));
}

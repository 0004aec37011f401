// Font slots, the text state and the font lookup, without a display.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "testutil.h"
#include "toolkit/font.h"

// ---- Font lookup -------------------------------------------------------------------

TEST(FontLookup, FamiliesAndTheirSubstitutesAreFoundGenericDefaultsAreNot) {
    struct Case {
        const char* family;
        int expected;
        const char* fileContains;  // part of the file name that must be found
    };
    const Case cases[] = {
        {"Arial", 1, "LiberationSans"},            // substituted by a metric-compatible family
        {"arial", 1, "LiberationSans"},            // family names ignore case
        {"Liberation Sans", 1, "LiberationSans"},  // the family itself
        {"Times New Roman", 1, "LiberationSerif"},
        {"NoSuchFamilyAnywhere", 0, nullptr},      // only the generic default would answer
        {"", 0, nullptr},
        {nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        // Starts with text in it, so the empty string expected for a family that is not found must
        // have been written by the call.
        char out[1024] = "junk";
        SCOPED_TRACE(c.family ? c.family : "(null)");
        EXPECT_EQ(c.expected, platformFindFont(c.family, out, sizeof out));
        if (c.fileContains) {
            EXPECT_NE(std::string::npos, std::string(out).find(c.fileContains)) << out;
            EXPECT_EQ(1, platformIsRegularFile(out));
        } else {
            EXPECT_STREQ("", out);
        }
    }
}

// Here -1 means that a font was found but its path does not fit, which callers can tell from the 0
// for no such family. No buffer at all counts as too small.
TEST(FontLookup, TooSmallBufferIsReported) {
    char out[8];
    EXPECT_EQ(-1, platformFindFont("Arial", out, sizeof out));
    EXPECT_EQ(-1, platformFindFont("Arial", nullptr, 0));
}

// ---- Slots -------------------------------------------------------------------------

class FontSlots : public ::testing::Test {
protected:
    // The slots and the text state are shared by the whole program, so they are reset on both
    // sides of a test to keep fonts from leaking into the next one.
    void SetUp() override { vantuFontReset(); }
    void TearDown() override { vantuFontReset(); }
};

TEST_F(FontSlots, ResetLoadsArialIntoSlotZeroAndResetsTheTextState) {
    // Position, alignment, a second slot and the selection are all moved away from their defaults,
    // so the checks after the reset have something to detect.
    vantuFontSetPosition(5, 6, 7);
    vantuFontSetAlignment(VantuAlignRight);
    ASSERT_EQ(1, vantuFontLoad(4, "Arial", 20));
    ASSERT_EQ(1, vantuFontSelect(4));

    vantuFontReset();
    const VantuFontSlot* slot0 = vantuFontGetSlot(0);
    ASSERT_NE(nullptr, slot0);
    EXPECT_EQ(1, slot0->loaded);
    EXPECT_NE(nullptr, slot0->font);
    EXPECT_FLOAT_EQ(36.0f, slot0->size);
    EXPECT_NE(std::string::npos, std::string(slot0->path).find("LiberationSans")) << slot0->path;
    EXPECT_EQ(1.0f, slot0->scaleX);
    // A slot inside the table can be queried even when it is empty; only a number outside the
    // table gives a null pointer.
    EXPECT_EQ(0, vantuFontGetSlot(4)->loaded);  // a font loaded before the reset is dropped
    EXPECT_EQ(nullptr, vantuFontGetSlot(4)->font);

    const VantuTextState* state = vantuFontGetState();
    EXPECT_EQ(0.0f, state->positionX);
    EXPECT_EQ(0.0f, state->positionY);
    EXPECT_EQ(0.0f, state->positionZ);
    EXPECT_EQ(1.0f, state->colorR);
    EXPECT_EQ(1.0f, state->colorG);
    EXPECT_EQ(1.0f, state->colorB);
    EXPECT_EQ(0, state->currentSlot);
    EXPECT_EQ(0, state->alignment);
}

TEST_F(FontSlots, SlotsOutsideTheTableAreRefused) {
    // One below the first slot, the first number past the last one, and one far outside.
    for (int slot : {-1, int(VantuFontSlotCount), 1000}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(0, vantuFontLoad(slot, "Arial", 36));
        EXPECT_EQ(0, vantuFontSelect(slot));
        EXPECT_EQ(0, vantuFontSetScale(slot, 2, 2, 2));
        vantuFontUnload(slot);  // nothing happens
        EXPECT_EQ(nullptr, vantuFontGetSlot(slot));
    }
    // The refused calls must not have moved the selection or touched the font in slot 0.
    EXPECT_EQ(0, vantuFontGetState()->currentSlot);
    EXPECT_EQ(1, vantuFontGetSlot(0)->loaded);
}

TEST_F(FontSlots, EmptySlotsCannotBeSelectedOrScaled) {
    // Selected explicitly, so the refusal that follows has a known slot to fall back on.
    ASSERT_EQ(1, vantuFontSelect(0));
    EXPECT_EQ(0, vantuFontSelect(3));
    EXPECT_EQ(0, vantuFontGetState()->currentSlot);
    EXPECT_EQ(0, vantuFontSetScale(3, 2, 2, 2));
    // A slot that was never loaded has scale 0. It is loading that sets the scale to 1, so a
    // refused call must leave the 0.
    EXPECT_EQ(0.0f, vantuFontGetSlot(3)->scaleX);
}

TEST_F(FontSlots, AFontFilePathIsLoadedDirectly) {
    // Borrows the file behind slot 0, so the test does not depend on where the system keeps its
    // fonts.
    std::string file = vantuFontGetSlot(0)->path;
    ASSERT_EQ(1, vantuFontLoad(2, file.c_str(), 24));
    const VantuFontSlot* slot = vantuFontGetSlot(2);
    EXPECT_STREQ(file.c_str(), slot->path);
    EXPECT_FLOAT_EQ(24.0f, slot->size);
    EXPECT_EQ(1.0f, slot->scaleY);
    ASSERT_EQ(1, vantuFontSetScale(2, 2, 3, 4));
    // Read through the pointer obtained before the scale changed: it refers to the live slot, not
    // to a snapshot.
    EXPECT_EQ(3.0f, slot->scaleY);
    EXPECT_EQ(1, vantuFontSelect(2));
    EXPECT_EQ(2, vantuFontGetState()->currentSlot);

    // A path written in another letter case loads the file as it is named on disk.
    std::string dir = testTempDir();
    // A copy of a real font under a mixed-case name in a folder of its own. The slot must then
    // record the spelling on disk, not the one asked for.
    ASSERT_TRUE(testWriteFile(dir + "/Kit.TTF", testReadFile(file)));
    ASSERT_EQ(1, vantuFontLoad(3, (dir + "/kit.ttf").c_str(), 24));
    EXPECT_EQ(dir + "/Kit.TTF", vantuFontGetSlot(3)->path);
}

TEST_F(FontSlots, FailedLoadsLeaveTheSlotEmpty) {
    std::string dir = testTempDir();
    std::string notAFont = dir + "/notafont.ttf";
    ASSERT_TRUE(testWriteFile(notAFont, "this is not a font file"));
    // One character over the limit of 984.
    const std::string tooLong(985, 'a');

    struct Case {
        const char* what;
        std::string name;
    };
    const Case cases[] = {
        {"an unknown family", "NoSuchFamilyAnywhere"},
        {"a missing file", dir + "/missing.ttf"},
        {"a file FreeType cannot open", notAFont},
        {"a name over 984 characters", tooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a loaded and scaled slot, so the failure has to discard a working
        // font and not merely leave an empty slot empty.
        ASSERT_EQ(1, vantuFontLoad(5, "Arial", 36));
        ASSERT_EQ(1, vantuFontSetScale(5, 2, 2, 2));
        EXPECT_EQ(0, vantuFontLoad(5, c.name.c_str(), 36));
        const VantuFontSlot* slot = vantuFontGetSlot(5);
        EXPECT_EQ(0, slot->loaded);
        EXPECT_EQ(nullptr, slot->font);
        EXPECT_EQ(0, vantuFontSelect(5));
    }
    EXPECT_EQ(0, vantuFontLoad(5, nullptr, 36));
    // The path records the last attempt.
    ASSERT_EQ(0, vantuFontLoad(6, "NoSuchFamilyAnywhere", 36));
    // Unlike the font, the name asked for survives the failure.
    EXPECT_STREQ("NoSuchFamilyAnywhere", vantuFontGetSlot(6)->path);
}

TEST_F(FontSlots, UnloadKeepsPathSizeAndScale) {
    ASSERT_EQ(1, vantuFontLoad(7, "Arial", 18));
    // Scaled after loading, because a load puts the scale back to 1.
    ASSERT_EQ(1, vantuFontSetScale(7, 0.5f, 0.25f, 1));
    // Copied out of the slot, since comparing the slot's path with a pointer to itself would prove
    // nothing.
    std::string path = vantuFontGetSlot(7)->path;
    vantuFontUnload(7);
    const VantuFontSlot* slot = vantuFontGetSlot(7);
    EXPECT_EQ(0, slot->loaded);
    EXPECT_EQ(nullptr, slot->font);
    EXPECT_EQ(path, slot->path);
    EXPECT_FLOAT_EQ(18.0f, slot->size);
    EXPECT_EQ(0.5f, slot->scaleX);
    EXPECT_EQ(0.25f, slot->scaleY);
    vantuFontUnload(7);  // a second unload does nothing
    EXPECT_EQ(0, slot->loaded);
}

TEST_F(FontSlots, MeasureAnswersZeroWithoutTextOrFont) {
    // Nonzero at the start, so the zeros show that a failed measurement still writes both results.
    float width = 5, height = 5;
    EXPECT_EQ(0, vantuFontMeasure(nullptr, &width, &height));
    EXPECT_EQ(0.0f, width);
    EXPECT_EQ(0.0f, height);
    EXPECT_EQ(0, vantuFontMeasure("text", nullptr, &height));
    EXPECT_EQ(0, vantuFontMeasure("text", &width, nullptr));

    // The current slot emptied under it: measuring (and drawing) does nothing.
    vantuFontUnload(0);
    width = height = 5;
    EXPECT_EQ(0, vantuMeasureText("text", &width, &height));
    EXPECT_EQ(0.0f, width);
    EXPECT_EQ(0.0f, height);
    // There is no GL context in this test, so the call has to return before it draws.
    vantuDrawText("text");
}

TEST_F(FontSlots, PublicNamesForwardToTheFontModule) {
    vantuSetTextPosition(1, 2, 3);
    vantuSetTextAlignment(VantuAlignCenter);
    EXPECT_EQ(1, vantuLoadFont(9, "Arial", 12));
    EXPECT_EQ(1, vantuSelectFont(9));
    const VantuTextState* state = vantuFontGetState();
    EXPECT_EQ(2.0f, state->positionY);
    // VantuAlignCenter has the value 3.
    EXPECT_EQ(3, state->alignment);
    EXPECT_EQ(9, state->currentSlot);
    // Has the effect of a reset: slot 9 is emptied and slot 0 is current again.
    vantuInitFonts();
    EXPECT_EQ(0, vantuFontGetState()->currentSlot);
    EXPECT_EQ(0, vantuFontGetSlot(9)->loaded);
}

TEST(FontPaths, ExistingFilesOnly) {
    std::string dir = testTempDir();
    ASSERT_TRUE(testWriteFile(dir + "/file.txt", "x"));
    EXPECT_EQ(1, vantuPathExists((dir + "/file.txt").c_str()));
    EXPECT_EQ(0, vantuPathExists((dir + "/missing.txt").c_str()));
    // A folder exists but is not a file, so the answer is 0.
    EXPECT_EQ(0, vantuPathExists(dir.c_str()));
    EXPECT_EQ(0, vantuPathExists(nullptr));
}

// The toolkit's image functions without GL: the error history and what bad input records.
#include <gtest/gtest.h>

#include <string>

#include "testutil.h"
#include "toolkit/tga.h"

// ---- Error history ---------------------------------------------------------------

// The history and the image table as a fresh process has them, whatever ran before.
class ErrorHistory : public ::testing::Test {
protected:
    // Most tests read slot 0 and a few read older slots, so each must begin with an empty history.
    // Without this reset, slot 2 in the repeat test could still hold a line reported by an earlier
    // test.
    void SetUp() override { vantuResetTGA(); }
};

TEST_F(ErrorHistory, StartsEmptyKeepsNineNewestFirst) {
    // An unused slot reads as an empty string, while an index outside 0 to 8 gives null.
    EXPECT_STREQ(vantuGetErrorLine(0), "");
    EXPECT_EQ(vantuGetErrorLine(-1), nullptr);
    EXPECT_EQ(vantuGetErrorLine(9), nullptr);
    // Ten reports go into nine slots, so "failure 0" drops out. Slot n then holds "failure 9 - n":
    // slot 0 is "failure 9" and slot 8 is "failure 1".
    for (int i = 0; i < 10; i++) vantuReportError(("failure " + std::to_string(i)).c_str());
    for (int n = 0; n < 9; n++) EXPECT_EQ(std::string(vantuGetErrorLine(n)), "failure " + std::to_string(9 - n));
}

TEST_F(ErrorHistory, RepeatStoredOnceAndLongLinesCut) {
    vantuReportError("a");
    vantuReportError("b");
    vantuReportError("b");
    EXPECT_STREQ(vantuGetErrorLine(0), "b");
    EXPECT_STREQ(vantuGetErrorLine(1), "a");
    // An empty slot 2 proves that the second "b" took no slot of its own.
    EXPECT_STREQ(vantuGetErrorLine(2), "");
    vantuReportError("a");  // not the newest: stored again
    EXPECT_STREQ(vantuGetErrorLine(0), "a");
    EXPECT_STREQ(vantuGetErrorLine(1), "b");

    // A line keeps at most 255 characters, so 45 of these 300 are lost. Reporting the same text
    // again must still count as a repeat although the stored line is shorter than the argument,
    // which is why "a" stays in slot 1.
    std::string longText(300, 'x');
    vantuReportError(longText.c_str());
    EXPECT_EQ(std::string(vantuGetErrorLine(0)), std::string(255, 'x'));
    vantuReportError(longText.c_str());
    EXPECT_STREQ(vantuGetErrorLine(1), "a");
}

TEST_F(ErrorHistory, ImageFunctionsRecordBadInputWithoutATable) {
    // The lambdas capture nothing, so they convert to plain function pointers. The casts to int
    // let calls that return a texture name share one signature with those that return a status.
    struct Call {
        const char* what;
        int (*call)();
        const char* message;
    };
    const Call calls[] = {
        {"open NULL", [] { return (int)vantuOpenTGA(nullptr); }, "Error in vantuOpenTGA (no name) "},
        {"close 0", [] { return vantuCloseTGA(0); }, "Error in vantuCloseTGA (bad input)"},
        {"close 5", [] { return vantuCloseTGA(5); }, "Error in vantuCloseTGA (bad input)"},
        {"key 3", [] { return (int)vantuSetInvisibleColorTGA(3, 1, 0, 1); }, "Error in vantuSetInvisibleColorTGA (bad input)"},
        {"init 3", [] { return vantuInitTexture(3); }, "Error in vantuInitTexture (bad input)"},
        {"bind -1", [] { return vantuBindTexture(-1); }, "Error in vantuBindTexture (bad input)"},
        {"bind 7", [] { return vantuBindTexture(7); }, "Error in vantuBindTexture (bad input)"},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), 0);
        EXPECT_STREQ(vantuGetErrorLine(0), c.message);
    }
    EXPECT_EQ(vantuFindImage(0), nullptr);
    EXPECT_EQ(vantuFindImage(1), nullptr);
}

TEST_F(ErrorHistory, FailedOpenRecordsTheReadersMessage) {
    // A 1 x 1 run-length (type 10) image, which the reader refuses.
    std::string rle(18, '\0');
    // These are fields of the 18-byte TGA header: byte 2 is the image type, 12 and 14 are the low
    // bytes of width and height, and 16 is the bits per pixel.
    rle[2] = 10;
    rle[12] = rle[14] = 1;
    rle[16] = 24;
    std::string path = testTempDir() + "/rle.tga";
    ASSERT_TRUE(testWriteFile(path, rle + "abc"));
    // This open has to come first: although it fails and returns 0, it creates the table, and that
    // turns the later messages from "bad input" into "cannot find image".
    EXPECT_EQ(vantuOpenTGA(path.c_str()), 0u);
    EXPECT_EQ(std::string(vantuGetErrorLine(0)), "TGA file is not type 2 (true color, uncompressed): " + path);
    // With the table now made, a name not in it is "cannot find".
    EXPECT_EQ(vantuCloseTGA(4), 0);
    EXPECT_STREQ(vantuGetErrorLine(0), "Error in vantuCloseTGA (cannot find image)");
    EXPECT_EQ(vantuBindTexture(4), 0);
    EXPECT_STREQ(vantuGetErrorLine(0), "Error in vantuBindTexture (cannot find image)");
    EXPECT_EQ(vantuSetInvisibleColorTGA(4, 0, 0, 0), 0u);
    EXPECT_STREQ(vantuGetErrorLine(0), "Error in vantuSetInvisibleColorTGA (cannot find image)");
    EXPECT_EQ(vantuInitTexture(4), 0);
    EXPECT_STREQ(vantuGetErrorLine(0), "Error in vantuInitTexture (cannot find image)");
    EXPECT_EQ(vantuFindImage(4), nullptr);
}

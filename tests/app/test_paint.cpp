// Paint mode's file side: which names of a folder count as images, counting them, and copying a
// chosen image over a texture file of the kit: only a readable TGA replaces it, names that would
// leave the kit folder are refused, and every copy prints its three lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/paint.h"
#include "app/state.h"
#include "helper_appkit.h"
#include "testutil.h"

namespace {

// Tests the name filter alone first, then counting and copying against real files in a temporary
// kit whose gear.tga starts out red. Each copy test runs the copy through one helper that returns
// the printed text and passes the result code out by pointer, then compares file bytes, so a
// refused copy has to leave the disk as it was and still print its lines.
TEST(PaintNames, LongerThanThreeAndEndingInLowerCaseTga) {
    struct Case {
        const char* name;
        int image;
    };
    // The suffix alone is enough: ".tga" has four characters and counts, "tga" has three and does
    // not. A null name gives 0.
    const Case cases[] = {
        {"x.tga", 1}, {".tga", 1},   {"atga", 1},   {"wood_grain.tga", 1}, {"tga", 0},       {"X.TGA", 0},
        {"x.Tga", 0}, {"x.tgA", 0},  {"x.tga.bak", 0}, {"x.tg", 0},       {".", 0},         {"..", 0},
        {"", 0},      {nullptr, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(paintIsImageName(c.name), c.image) << (c.name ? c.name : "(null)");
}

class PaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The kit has to exist before the reset, which takes its root folder.
        root = appTestMakeKit(appTestPartLine("Kit", "kit", 0));
        appTestReset(root);
        kit = root + "/drummock";
        std::filesystem::create_directories(kit + "/textures");
        std::filesystem::create_directories(kit + "/bonus");
        // The two images differ in size as well as colour, so their bytes can't be mistaken for
        // each other.
        red = appTestTGA(2, 2, 0xff0000);
        blue = appTestTGA(4, 2, 0x0000ff);
        ASSERT_TRUE(testWriteFile(kit + "/gear.tga", red));
        ASSERT_TRUE(testWriteFile(kit + "/textures/blue.tga", blue));
    }
    // Runs the copy with stdout captured; the lines it printed.
    std::string copy(const char* folder, const char* file, const char* targetFolder, const char* target,
                     int* result) {
        testing::internal::CaptureStdout();
        *result = paintCopyImage(folder, file, targetFolder, target);
        return testing::internal::GetCapturedStdout();
    }
    std::string lines(const std::string& file, const std::string& source, const std::string& target) {
        return "Copying " + file + "\nSource " + source + "\nTarget " + target + "\n";
    }
    std::string root, kit, red, blue;
};

TEST_F(PaintTest, CountImagesOfAFolder) {
    // The content is a bare "x", so counting goes by name and never needs a readable image.
    for (const char* name : {"a.tga", "b.tga", "C.TGA", "notes.txt", ".tga", "tga"})
        ASSERT_TRUE(testWriteFile(kit + "/bonus/" + name, "x"));
    EXPECT_EQ(paintCountImages("bonus"), 3);  // a.tga, b.tga, .tga
    EXPECT_EQ(paintCountImages("textures"), 1);
    std::filesystem::create_directories(kit + "/empty");
    EXPECT_EQ(paintCountImages("empty"), 0);
    // A folder that does not exist counts like an empty one.
    EXPECT_EQ(paintCountImages("missing"), 0);
}

TEST_F(PaintTest, AGoodImageReplacesTheTarget) {
    int result = 0;
    // A null target folder puts the target directly in the kit folder.
    std::string out = copy("textures", "blue.tga", nullptr, "gear.tga", &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(testReadFile(kit + "/gear.tga"), blue);
    EXPECT_EQ(out, lines("blue.tga", kit + "/textures/blue.tga", kit + "/gear.tga"));

    // Into a sub-folder of the kit, and over a larger file.
    ASSERT_TRUE(testWriteFile(kit + "/textures/old.tga", appTestTGA(16, 16, 0x00ff00)));
    out = copy("textures", "blue.tga", "textures", "old.tga", &result);
    EXPECT_EQ(result, 1);
    // The old file was 16 by 16, so bytes left over from it past the end of the shorter copy would
    // fail this comparison.
    EXPECT_EQ(testReadFile(kit + "/textures/old.tga"), blue);
    EXPECT_EQ(out, lines("blue.tga", kit + "/textures/blue.tga", kit + "/textures/old.tga"));
}

TEST_F(PaintTest, ABadSourceLeavesTheTargetUnchanged) {
    ASSERT_TRUE(testWriteFile(kit + "/bonus/empty.tga", ""));
    ASSERT_TRUE(testWriteFile(kit + "/bonus/text.tga", "this is not an image at all\n"));
    // The header still announces 4 by 2 pixels but the last five bytes are gone, so checking the
    // header alone would not refuse it.
    ASSERT_TRUE(testWriteFile(kit + "/bonus/short.tga", blue.substr(0, blue.size() - 5)));
    ASSERT_TRUE(testWriteFile(root + "/outside.tga", blue));
    // The last name leads from bonus up two levels to a valid image, so it must be refused for its
    // path, not its content.
    for (const char* file : {"empty.tga", "text.tga", "short.tga", "missing.tga", "../../outside.tga"}) {
        // Starting at -1 shows that the 0 is really written by the call.
        int result = -1;
        std::string out = copy("bonus", file, nullptr, "gear.tga", &result);
        EXPECT_EQ(result, 0) << file;
        EXPECT_EQ(testReadFile(kit + "/gear.tga"), red) << file;
        // The printed paths are plain joins, with any ".." left in them, and appear for a refused
        // copy too.
        EXPECT_EQ(out, lines(file, kit + "/bonus/" + file, kit + "/gear.tga")) << file;
    }
}

TEST_F(PaintTest, ATargetOutsideTheKitFolderIsRefused) {
    const std::string outside = root + "/outside.tga";
    ASSERT_TRUE(testWriteFile(outside, red));
    const std::string absolute = root + "/absolute.tga";
    struct Case {
        std::string target;
    };
    // The second target starts in an existing folder and then climbs out: textures, the kit, the
    // root. The third does the same with a backslash.
    const Case cases[] = {{"../outside.tga"}, {"textures/../../outside.tga"}, {"..\\outside.tga"}, {absolute}};
    for (const Case& c : cases) {
        int result = -1;
        std::string out = copy("textures", "blue.tga", nullptr, c.target.c_str(), &result);
        EXPECT_EQ(result, 0) << c.target;
        EXPECT_EQ(out, lines("blue.tga", kit + "/textures/blue.tga", kit + "/" + c.target)) << c.target;
    }
    EXPECT_EQ(testReadFile(outside), red);
    EXPECT_FALSE(std::filesystem::exists(absolute));
    // An absolute target could be taken as it stands or appended to the kit folder; neither file
    // may appear.
    EXPECT_FALSE(std::filesystem::exists(kit + root + "/absolute.tga"));
    EXPECT_EQ(testReadFile(kit + "/gear.tga"), red);
}

}  // namespace

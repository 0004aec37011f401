// The path functions (forms, the two alternating buffers of each family, paths that do not fit),
// the safe-name rule for names read from kit data, and the layout rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "app/paths.h"
#include "app/state.h"
#include "helper_appkit.h"

namespace {

class PathTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = "/kits/one";
        appTestReset(root);
    }
    std::string root;
};

TEST_F(PathTest, EachFunctionJoinsItsFolderWithSlashes) {
    EXPECT_STREQ(pathUi("menu.tga"), "/kits/one/ui/menu.tga");
    EXPECT_STREQ(pathAudio("select.wav"), "/kits/one/audio/select.wav");
    EXPECT_STREQ(pathKit("database.tcl"), "/kits/one/drummock/database.tcl");
    EXPECT_STREQ(pathKit(nullptr), "/kits/one/drummock");
    EXPECT_STREQ(pathKitImage("gear"), "/kits/one/drummock/vantu/gear.tga");
    EXPECT_STREQ(pathJoinAssetRoot("audio", nullptr), "/kits/one/audio");
    EXPECT_STREQ(pathJoinKitRoot("other", "x.mod"), "/kits/one/other/x.mod");

    appState()->uiFolder = "ui64";
    EXPECT_STREQ(pathUi("menu.tga"), "/kits/one/ui64/menu.tga");
    appState()->kitRoot = ".";
    EXPECT_STREQ(pathKit("axis.mod"), "./drummock/axis.mod");
    EXPECT_STREQ(pathUi("menu.tga"), "/kits/one/ui64/menu.tga");  // the asset root is separate
}

TEST_F(PathTest, TwoResultsOfOneFamilyStayValidAndAThirdOverwritesTheFirst) {
    // The kit pair, shared by pathKit and pathKitImage.
    const char* a = pathKit("a");
    const char* b = pathKitImage("b");
    EXPECT_STREQ(a, "/kits/one/drummock/a");
    EXPECT_STREQ(b, "/kits/one/drummock/vantu/b.tga");
    const char* c = pathKit("c");
    EXPECT_EQ(c, a);
    EXPECT_STREQ(a, "/kits/one/drummock/c");
    EXPECT_STREQ(b, "/kits/one/drummock/vantu/b.tga");

    // The asset pair, shared by pathUi and pathAudio; kit calls in between do not touch it.
    const char* u = pathUi("on.tga");
    const char* v = pathAudio("done.wav");
    pathKit("x");
    pathKit("y");
    pathKit("z");
    EXPECT_STREQ(u, "/kits/one/ui/on.tga");
    EXPECT_STREQ(v, "/kits/one/audio/done.wav");
    const char* w = pathUi("off.tga");
    EXPECT_EQ(w, u);
    EXPECT_STREQ(v, "/kits/one/audio/done.wav");
}

TEST_F(PathTest, APathThatDoesNotFitGivesTheEmptyText) {
    // "/kits/one/drummock/" is 19 characters: a name of 1004 fills 1023, the largest that fits.
    const size_t prefix = strlen("/kits/one/drummock/");
    std::string fits(PathSize - 1 - prefix, 'n');
    EXPECT_EQ(strlen(pathKit(fits.c_str())), (size_t)PathSize - 1);
    std::string tooLong = fits + "n";
    EXPECT_STREQ(pathKit(tooLong.c_str()), "");
    std::string huge(5000, 'h');
    EXPECT_STREQ(pathKit(huge.c_str()), "");
    EXPECT_STREQ(pathUi(huge.c_str()), "");
    EXPECT_STREQ(pathAudio(huge.c_str()), "");

    // A root too long on its own empties every path of its family, the folder path included.
    std::string longRoot(2000, 'r');
    appState()->kitRoot = longRoot.c_str();
    EXPECT_STREQ(pathKit(nullptr), "");
    EXPECT_STREQ(pathKitImage("gear"), "");
    appState()->kitRoot = root.c_str();

    // The kit image name "vantu/<name>.tga" has 255 characters of room.
    std::string image(255 - strlen("vantu/.tga"), 'i');
    EXPECT_EQ(std::string(pathKitImage(image.c_str())), "/kits/one/drummock/vantu/" + image + ".tga");
    std::string imageTooLong = image + "i";
    EXPECT_STREQ(pathKitImage(imageTooLong.c_str()), "");
}

TEST(PathSafeName, RefusesNamesThatLeaveTheKitFolder) {
    struct Case {
        const char* name;
        int plainId;
        int safe;
    };
    const Case cases[] = {
        {"gear", 1, 1},
        {"gear_2-b", 1, 1},
        {"a..b", 1, 1},          // dots inside a name are no '..' component
        {"...", 0, 1},
        {"sub/gear.tga", 0, 1},  // a texture may sit in a sub-folder
        {"sub\\gear.tga", 0, 1},
        {"./gear.tga", 0, 1},
        {".hidden.tga", 0, 1},
        {"sub/gear", 1, 0},      // a part id is a plain file name
        {"sub\\gear", 1, 0},
        {".gear", 1, 0},
        {".", 1, 0},
        {"..", 1, 0},
        {"..", 0, 0},
        {"../x.tga", 0, 0},
        {"a/../b.tga", 0, 0},
        {"a\\..\\b.tga", 0, 0},
        {"a/..", 0, 0},
        {"/abs/x.tga", 0, 0},
        {"\\abs\\x.tga", 0, 0},
        {"C:x.tga", 0, 0},
        {"c:/x.tga", 0, 0},
        {"a:1", 1, 0},           // a drive letter and ':' is absolute, also as a part id
        {"1:a", 1, 1},           // ':' after anything else is a plain character
        {":x.tga", 0, 1},
        {".~grip.tga.tmp", 0, 0},      // the name of a temporary file the program writes
        {"sub/.~grip.tga.tmp", 0, 0},
        {".~grip.tga", 0, 1},          // not ending in ".tmp": a plain hidden name
        {"grip.tga.tmp", 0, 1},
        {"~grip.tmp", 1, 1},
        {"", 0, 0},
        {"", 1, 0},
        {nullptr, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pathIsSafeName(c.name, c.plainId), c.safe)
            << (c.name ? c.name : "(null)") << " plainId " << c.plainId;
}

TEST(Layout, ClampSizeTruncatesAndClamps) {
    struct Case {
        float x;
        int32_t size;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {127.9f, 127}, {50.0f, 64},  {300.0f, 128}, {64.0f, 64},  {128.0f, 128}, {63.99f, 64},
        {100.5f, 100}, {-5.0f, 64},  {inf, 128},    {-inf, 64},   {std::nanf(""), 64},
    };
    for (const Case& c : cases) EXPECT_EQ(appClampSize(c.x), c.size) << c.x;
}

TEST(Layout, QuantitiesForWindowSizes) {
    struct Case {
        int32_t width, height;
        float s, m;
        int32_t B, b, rowY, margin;
    };
    const Case cases[] = {
        {1024, 768, 1.0f, 10.0f, 128, 64, 630, 10},
        {800, 600, 0.78125f, 7.8125f, 100, 64, 492, 7},   // b clamped up from 50
        {480, 320, 0.46875f, 4.6875f, 64, 64, 251, 4},    // both clamped up
        {1920, 1080, 1.875f, 18.75f, 128, 120, 933, 18},  // B clamped down from 240
    };
    for (const Case& c : cases) {
        AppState state{};
        state.width = c.width;
        state.height = c.height;
        AppLayout l = appLayout(&state);
        EXPECT_FLOAT_EQ(l.s, c.s) << c.width;
        EXPECT_FLOAT_EQ(l.m, c.m) << c.width;
        EXPECT_EQ((int32_t)l.m, c.margin) << c.width;
        EXPECT_EQ(l.B, c.B) << c.width;
        EXPECT_EQ(l.b, c.b) << c.width;
        EXPECT_EQ(l.rowY, c.rowY) << c.width;
    }
}

TEST(AppStateRecord, ResetGivesTheStartValues) {
    AppState* s = appState();
    s->difficulty = 0;
    s->mode = ModePaint;
    s->placing = 1;
    s->width = 10;
    s->splash = nullptr;
    appStateReset();
    EXPECT_EQ(s->width, 1024);
    EXPECT_EQ(s->height, 768);
    EXPECT_EQ(s->fullScreen, 1);
    EXPECT_EQ(s->difficulty, 2);
    EXPECT_EQ(s->mode, ModeBuild);
    EXPECT_EQ(s->state, StateRotate);
    EXPECT_EQ(s->returnState, StateNone);
    EXPECT_EQ(s->placing, 0);
    EXPECT_EQ(s->splash, appSplashPending());
    EXPECT_NE(s->splash, nullptr);
    for (float c : s->clearColor) EXPECT_FLOAT_EQ(c, 0.25f);
    EXPECT_FALSE(appPartIsPlaced(s));
}

}  // namespace

// The program's start and end as a user meets them: the console lines, a kit that cannot be
// found, the device option that skips the splash, and the two ways out.
#include <filesystem>
#include <string>
#include <vector>

#include "helper_driver.h"
#include "helper_kit.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> expectedStartLines() {
    return {"", "Left mouse = Rotate", "Middle mouse = Pan", "Right mouse = Zoom", "Using folder .", "Using folder ."};
}

TEST_F(E2eTest, StartPrintsBannerHelpAndFolders) {
    ASSERT_TRUE(e2eLaunch(&session));
    std::vector<std::string> lines = e2eOutputLines(&session);
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0].rfind("Tessimo (Drummock) v6.2 ", 0), 0u) << lines[0];
    std::vector<std::string> rest(lines.begin() + 1, lines.begin() + 7);
    EXPECT_EQ(rest, expectedStartLines());
}

// A kit that cannot be read: two lines, exit code 1, and no window content.
struct MissingKitCase {
    const char* name;
    const char* removed;  // under the kit copy
};

class MissingKit : public E2eTest, public ::testing::WithParamInterface<MissingKitCase> {};

TEST_P(MissingKit, PrintsTheTwoLinesAndExitsWithOne) {
    ASSERT_TRUE(e2eMakeKitCopy(&session));
    std::error_code ec;
    fs::remove_all(fs::path(session.kitDir) / GetParam().removed, ec);
    ASSERT_FALSE(ec);
    ASSERT_TRUE(e2eStartDisplay(&session));
    ASSERT_TRUE(e2eStartProgram(&session));
    ASSERT_TRUE(e2eWaitExit(&session, e2eWaitSeconds)) << "the program kept running";
    EXPECT_EQ(session.exitCode, 1);
    std::vector<std::string> lines = e2eOutputLines(&session);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0].rfind("Tessimo (Drummock) v6.2 ", 0), 0u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 7), expectedStartLines());
    EXPECT_EQ(lines[7], "Drummock data files are not found...");
    EXPECT_EQ(lines[8], "./drummock/database.tcl");
}

INSTANTIATE_TEST_SUITE_P(E2e, MissingKit,
                         ::testing::Values(MissingKitCase{"NoDatabase", "drummock/database.tcl"},
                                           MissingKitCase{"NoKitFolder", "drummock"}),
                         [](const ::testing::TestParamInfo<MissingKitCase>& info) { return info.param.name; });

TEST_F(E2eTest, DeviceOptionStartsOnTheMainScreen) {
    ASSERT_TRUE(e2eMakeKitCopy(&session));
    ASSERT_TRUE(e2eStartDisplay(&session));
    ASSERT_TRUE(e2eStartProgram(&session, {"-ipad"}));
    E2eImage root = e2eKitImage(&session, "drummock");
    bool splashSeen = false;
    bool barShown = e2eWaitUntil(&session, 30.0, [&](const E2eImage& shot) {
        splashSeen = splashSeen || e2eSplashShown(&session, shot);
        return e2eBarShows(shot, 0, root);
    });
    ASSERT_TRUE(barShown) << "the root's bar did not appear";
    EXPECT_FALSE(splashSeen);
    std::vector<std::string> lines = e2eOutputLines(&session);
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[5], "iOS mode enabled");
    // The menu button is there at once, top left.
    EXPECT_GT(e2eBestMatchNear(session.last, 10, 10, e2eUiImage(&session, "button_tsmo")), 0.9);
}

// Leaving the splash by clicking it shows the main screen with the root's bar; the README's
// picture of the main screen is taken here.
TEST_F(E2eTest, SplashClickShowsTheMainScreen) {
    ASSERT_TRUE(e2eLaunch(&session));
    ASSERT_TRUE(e2eClick(&session, 512, 384));
    E2eKit kit = e2eKitRead(&session);
    ASSERT_FALSE(kit.tree.empty());
    // The root, then its children, fly in; wait until every button stands in its place.
    std::vector<bool> none(kit.tree.size(), false);
    ASSERT_TRUE(e2eWaitBar(&session, kit, e2eExpectedBar(kit, 0, none), 20.0))
        << "the root's bar did not show the root and its children";
    EXPECT_FALSE(e2eSplashShown(&session, session.last));
    EXPECT_GT(e2eBestMatchNear(session.last, 10, 10, e2eUiImage(&session, "button_tsmo")), 0.9);
    EXPECT_GT(e2eBestMatchNear(session.last, 10, e2eBarY, e2eUiImage(&session, "buildmode")), 0.9);
    // Let the fade of the buttons settle before the picture is kept.
    e2ePause(0.5);
    ASSERT_TRUE(e2eShot(&session));
    EXPECT_TRUE(e2eSavePng(session.last, e2eScreenshotDir() + "/main-screen.png"));
}

// The two ways out, both from the main screen: exit code 0.
struct QuitCase {
    const char* name;
    bool useMenu;
};

class Quit : public E2eTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(Quit, EndsWithExitCodeZero) {
    ASSERT_TRUE(e2eLaunch(&session));
    ASSERT_TRUE(e2eClick(&session, 512, 384));
    E2eImage root = e2eKitImage(&session, "drummock");
    ASSERT_TRUE(e2eWaitUntil(&session, e2eWaitSeconds, [&](const E2eImage& shot) { return e2eBarShows(shot, 0, root); }));
    if (GetParam().useMenu) {
        ASSERT_TRUE(e2eClickButton(&session, 10, 10));
        E2eImage exitButton = e2eUiImage(&session, "button_exit");
        // The menu's row flies in; the exit button is pressed once it stands at (700, 10).
        ASSERT_TRUE(e2eWaitUntil(&session, e2eWaitSeconds,
                                 [&](const E2eImage& shot) { return e2eBestMatchNear(shot, 700, 10, exitButton) > 0.9; }))
            << "the exit button did not appear";
        ASSERT_TRUE(e2eClickButton(&session, 700, 10));
    } else {
        ASSERT_TRUE(e2eKey(&session, "Escape"));
    }
    ASSERT_TRUE(e2eWaitExit(&session, e2eWaitSeconds)) << "the program did not end";
    EXPECT_EQ(session.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(E2e, Quit, ::testing::Values(QuitCase{"EscKey", false}, QuitCase{"ExitButton", true}),
                         [](const ::testing::TestParamInfo<QuitCase>& info) { return info.param.name; });

}  // namespace

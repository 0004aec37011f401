// The screens in a real 1024 x 768 window: where the main screen's buttons stand with and without
// device mode, the bottom bars (interim, build, options, play), the keys and the start-up failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "app/actions.h"
#include "app/parts.h"
#include "app/screens.h"
#include "app/startup.h"
#include "app/state.h"
#include "helper_appkit.h"
#include "helper_appwindow.h"
#include "testdisplay.h"
#include "testutil.h"
#include "toolkit/panel.h"
#include "toolkit/window.h"

namespace {

struct Expected {
    const char* name;
    const char* panel;
    const char* pos;
};

void expectPositions(const Expected* rows, size_t count) {
    for (size_t i = 0; i < count; i++) EXPECT_EQ(rows[i].pos, appWinPos(rows[i].name, rows[i].panel)) << rows[i].name;
}

bool visible(const char* name, const char* panel = nullptr) {
    VantuWidget* w = appWinWidget(name, panel);
    return w && w->visible;
}

// The program started in device mode with the fixture kit, the root's bar shown.
void startDevice() {
    ASSERT_TRUE(appWinStart(appWinMakeKit(), {"-ipad"}));
    appWinSettle();
    ASSERT_EQ(1024, appState()->width);
    ASSERT_EQ(768, appState()->height);
}

// Starts the fixture kit with every part built at difficulty 2, so the options bar shows.
bool startFinishedKit() {
    std::string root = appWinMakeKit();
    const int built[6] = {1, 1, 1, 1, 1, 0};
    if (!testWriteFile(root + "/drummock/saved_state.dat", appWinStateBytes(2, built))) return false;
    if (!appWinStart(root, {"-ipad"})) return false;
    appWinSettle();
    return true;
}

}  // namespace

TEST(AppScreensGl, MainScreenLayoutOutsideDeviceMode) {
    ASSERT_TRUE(appWinStart(appWinMakeKit(), {}));
    AppState* s = appState();
    ASSERT_EQ(1024, s->width);
    ASSERT_EQ(768, s->height);
    // The splash shows until it is left; the loading behind it ends with its start button.
    EXPECT_NE(nullptr, vantuFindPanel("splash"));
    EXPECT_EQ(nullptr, vantuFindPanel("topleft"));
    appWinSettle();
    EXPECT_EQ("10,630", appWinPos("start", "splash"));
    ASSERT_EQ(1, vantuPressWidget("welcome"));
    EXPECT_EQ(nullptr, s->splash);
    EXPECT_EQ(nullptr, vantuFindPanel("splash"));
    appWinSettle();

    const Expected rows[] = {
        {"menu", "topleft", "10,10"},        {"fullscreen", "topleft", "10,148"},
        {screensWebAddresses[0], "topleft", "10,286"}, {screensWebAddresses[1], "topleft", "10,424"},
        {"diff0", "topleft", "148,10"},      {"diff1", "topleft", "286,10"},
        {"diff2", "topleft", "424,10"},      {"diff3", "topleft", "562,10"},
        {"cancel", "topleft", "700,10"},     {"zoom", "topright", "886,10"},
        {"pan", "topright", "748,10"},       {"rotate", "topright", "610,10"},
        {"stickyblue", "topright", "472,10"}, {"stickygreen", "topright", "334,10"},
        {"stickyred", "topright", "196,10"}, {"build", "bottom", "10,630"},
        {"kit", "bottom", "148,630"},        {"asm", "bottom", "286,630"},
        {"base", "bottom", "424,630"},
    };
    expectPositions(rows, sizeof rows / sizeof rows[0]);

    // Menu closed: the view buttons show, the menu's column and row do not.
    EXPECT_TRUE(visible("rotate"));
    EXPECT_FALSE(visible("fullscreen"));
    EXPECT_FALSE(visible("diff0"));
    EXPECT_FALSE(visible("cancel"));
    // The full-screen toggle is checked in full screen.
    EXPECT_EQ(1, vantuIsWidgetChecked("fullscreen"));
    ASSERT_EQ(1, vantuPressWidget("menu"));
    EXPECT_EQ(1, s->menuOpen);
    for (const char* name : {"fullscreen", screensWebAddresses[0], screensWebAddresses[1], "diff0", "diff3", "cancel"})
        EXPECT_TRUE(visible(name)) << name;
    EXPECT_FALSE(visible("rotate"));
    ASSERT_EQ(1, vantuPressWidget("menu"));
    EXPECT_EQ(0, s->menuOpen);
    EXPECT_TRUE(visible("rotate"));
}

TEST(AppScreensGl, DeviceModeLeavesFullscreenWebAndExitOut) {
    startDevice();
    AppState* s = appState();
    EXPECT_EQ(nullptr, s->splash);
    EXPECT_EQ(nullptr, vantuFindPanel("splash"));
    for (const char* name : {"fullscreen", screensWebAddresses[0], screensWebAddresses[1], "cancel"})
        EXPECT_EQ(nullptr, vantuFindWidget(name)) << name;
    const Expected rows[] = {
        {"menu", "topleft", "10,10"},  {"diff0", "topleft", "148,10"}, {"diff3", "topleft", "562,10"},
        {"zoom", "topright", "886,10"}, {"stickyred", "topright", "196,10"},
    };
    expectPositions(rows, sizeof rows / sizeof rows[0]);
    // The open menu shows the restart buttons only.
    ASSERT_EQ(1, vantuPressWidget("menu"));
    EXPECT_TRUE(visible("diff0"));
    EXPECT_TRUE(visible("diff3"));
    EXPECT_FALSE(visible("rotate"));
}

TEST(AppScreensGl, BarsAlongTheRowAndThePictureShowsThem) {
    startDevice();
    AppState* s = appState();
    // The root's bar: the mode button, the root lit, its children dimmed, 138 apart.
    VantuWidget* root = appWinWidget("kit", "bottom");
    VantuWidget* child = appWinWidget("asm", "bottom");
    ASSERT_NE(nullptr, root);
    ASSERT_NE(nullptr, child);
    EXPECT_FLOAT_EQ(1.0f, root->alpha);
    EXPECT_FLOAT_EQ(0.45f, child->alpha);
    EXPECT_FALSE(visible("paint", "bottom"));
    EXPECT_FALSE(visible("play", "bottom"));

    // Three levels deep: root, grandparent, parent, then the node.
    ASSERT_EQ(1, vantuPressWidget("asm"));
    // The interim bar at once: mode button and kit icon.
    EXPECT_EQ("148,630", appWinPos("toplevel", "bottom"));
    EXPECT_EQ("10,630", appWinPos("build", "bottom"));
    appWinSettle();
    ASSERT_EQ(1, vantuPressWidget("sub"));
    appWinSettle();
    ASSERT_EQ(1, vantuPressWidget("peg"));
    appWinSettle();
    const Expected deep[] = {
        {"kit", "bottom", "148,630"}, {"asm", "bottom", "286,630"}, {"sub", "bottom", "424,630"},
        {"peg", "bottom", "562,630"}, {"glue", "bottom", "700,630"},
    };
    expectPositions(deep, sizeof deep / sizeof deep[0]);
    EXPECT_EQ(838, s->barEndX);

    // Pixels: the node's button shows its kit image at full alpha, an ancestor's is dimmed.
    appWinFrames(1);
    unsigned peg = appWinKitColour("peg");
    AppWinRgb shown = appWinMeanColour(562 + 16, 630 + 16, 96, 96);
    EXPECT_NEAR((peg >> 16) & 255, shown.r, 12);
    EXPECT_NEAR((peg >> 8) & 255, shown.g, 12);
    EXPECT_NEAR(peg & 255, shown.b, 12);
    // The parent's button at alpha 0.45: blended with what lies behind it, not its own colour.
    unsigned sub = appWinKitColour("sub");
    AppWinRgb dim = appWinMeanColour(424 + 16, 630 + 16, 96, 96);
    EXPECT_GT(std::fabs(dim.r - ((sub >> 16) & 255)) + std::fabs(dim.g - ((sub >> 8) & 255)) +
                  std::fabs(dim.b - (sub & 255)),
              30.0);
}

TEST(AppScreensGl, OptionsBarAtDifficultyTwo) {
    ASSERT_TRUE(startFinishedKit());
    AppState* s = appState();
    ASSERT_EQ(2, s->difficulty);
    EXPECT_EQ("10,630", appWinPos("build", "bottom"));
    EXPECT_EQ("148,630", appWinPos("toplevel", "bottom"));
    static const char* const words[10] = {"wireframe", "textures", "transparency", "lighting", "reflect",
                                          "mirror",    "normals",  "points",       "triangles", "lines"};
    for (int i = 0; i < 10; i++) {
        VantuWidget* w = appWinWidget(words[i], "bottom");
        ASSERT_NE(nullptr, w) << words[i];
        EXPECT_EQ(std::to_string(286 + 138 * i) + ",630", appWinPos(words[i], "bottom"));
        EXPECT_EQ(i < 6 ? VantuWidgetToggle : VantuWidgetButton, w->kind) << words[i];
        EXPECT_FLOAT_EQ(i < 6 ? 1.0f : 0.45f, w->alpha) << words[i];
    }
    // A locked option opens the menu with its restart buttons.
    ASSERT_EQ(0, s->menuOpen);
    ASSERT_EQ(1, vantuPressWidget("normals"));
    EXPECT_EQ(1, s->menuOpen);
    EXPECT_TRUE(visible("diff0"));
    EXPECT_TRUE(visible("diff3"));
}

TEST(AppScreensGl, PlayBarHasAToggleForEachAction) {
    startDevice();
    AppState* s = appState();
    ASSERT_EQ(2, actionsRecord()->count);
    ASSERT_EQ(1, vantuPressWidget("play"));
    EXPECT_EQ(ModePlay, s->mode);
    appWinSettle();
    EXPECT_EQ("10,630", appWinPos("play", "bottom"));
    EXPECT_EQ("148,630", appWinPos("toplevel", "bottom"));
    EXPECT_EQ("286,630", appWinPos("0", "bottom"));
    EXPECT_EQ("424,630", appWinPos("1", "bottom"));
    EXPECT_EQ("none", appWinPos("2", "bottom"));
    ASSERT_NE(nullptr, appWinWidget("0", "bottom"));
    EXPECT_EQ(VantuWidgetToggle, appWinWidget("0", "bottom")->kind);
    // A press plays the action forward; frames move it along the clock.
    ASSERT_EQ(1, vantuPressWidget("0"));
    EXPECT_EQ(PlayForward, actionsRecord()->slots[0]->playState);
    EXPECT_EQ(PlayAtStart, actionsRecord()->slots[1]->playState);
    float before = actionsRecord()->slots[0]->progress;
    usleep(100 * 1000);
    appWinFrames(1);
    EXPECT_GT(actionsRecord()->slots[0]->progress, before);
    ASSERT_EQ(1, vantuPressWidget("0"));
    EXPECT_EQ(PlayBackward, actionsRecord()->slots[0]->playState);
}

TEST(AppScreensGl, SpaceSwitchesFullScreenButNotTheToggle) {
    ASSERT_TRUE(appWinStart(appWinMakeKit(), {}));
    ASSERT_EQ(1, vantuPressWidget("welcome"));
    AppState* s = appState();
    ASSERT_EQ(1, s->fullScreen);
    ASSERT_EQ(1, vantuIsWidgetChecked("fullscreen"));
    // Through the window layer's keyboard callback, as GLUT delivers the key.
    vantuOnKeyboard(' ', 5, 5);
    EXPECT_EQ(0, s->fullScreen);
    EXPECT_EQ(1, vantuIsWidgetChecked("fullscreen"));
    EXPECT_EQ(0, s->menuOpen);
    vantuOnKeyboard(' ', 5, 5);
    EXPECT_EQ(1, s->fullScreen);
    EXPECT_EQ(1, vantuIsWidgetChecked("fullscreen"));
    // Other keys do nothing.
    vantuOnKeyboard('a', 5, 5);
    EXPECT_EQ(1, s->fullScreen);
}

TEST(AppScreensGlDeathTest, EscEndsTheProgramWithCodeZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(appWinStart(appWinMakeKit(), {"-ipad"}));
    appWinSettle();
    EXPECT_EXIT(vantuOnKeyboard(27, 5, 5), testing::ExitedWithCode(0), "");
}

TEST(AppScreensGlDeathTest, CancelButtonEndsTheProgramWithCodeZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(appWinStart(appWinMakeKit(), {}));
    ASSERT_EQ(1, vantuPressWidget("welcome"));
    appWinSettle();
    ASSERT_NE(nullptr, vantuFindWidget("cancel"));
    EXPECT_EXIT(vantuPressWidget("cancel"), testing::ExitedWithCode(0), "");
}

// A kit folder whose database is missing or holds no part: the two console lines, exit code 1.
class AppStartFailureGlDeathTest : public testing::TestWithParam<const char*> {};

TEST_P(AppStartFailureGlDeathTest, PrintsTheTwoLinesAndExitsWithOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string root = appTestMakeKit("");
    std::string database = GetParam();
    if (database.empty())
        ASSERT_EQ(0, unlink((root + "/drummock/database.tcl").c_str()));
    else
        ASSERT_TRUE(appTestWriteKitFile(root, "database.tcl", database));
    ASSERT_EQ(0, chdir(root.c_str()));
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    static char program[] = "tessimo", ipad[] = "-ipad";
    static char* argv[] = {program, ipad, nullptr};
    // The display is held first, so a window opened before the check meets no X server's reset.
    ASSERT_TRUE(testDisplayHold());
    // The lines go to the console (stdout); the death test reads stderr.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            startupInit(2, argv);
        },
        testing::ExitedWithCode(1), "Drummock data files are not found\\.\\.\\.\n\\./drummock/database\\.tcl\n");
}

INSTANTIATE_TEST_SUITE_P(Kits, AppStartFailureGlDeathTest,
                         testing::Values("", "set title Drummock\n# no part lines\nset x {1 2}\n"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[0] ? "NoPartLine" : "Missing");
                         });

TEST(AppScreensGl, ReshapeReturnsRenderOptionsToTheirDefaults) {
    ASSERT_TRUE(startFinishedKit());
    AppState* s = appState();
    ASSERT_NE(nullptr, appWinWidget("textures", "bottom"));
    // The finished kit faces the camera with the red-textured base.
    appWinFrames(1);
    AppWinRgb textured = appWinMeanColour(502, 374, 20, 20);
    EXPECT_GT(textured.r, textured.g + 60);

    ASSERT_EQ(1, vantuPressWidget("textures"));
    EXPECT_EQ(0, s->renderOptions[1]);
    EXPECT_EQ(0, s->scene->options.textures);
    ASSERT_EQ(1, vantuPressWidget("wireframe"));
    EXPECT_EQ(1, s->scene->options.wireframe);
    appWinFrames(1);
    AppWinRgb plain = appWinMeanColour(502, 374, 20, 20);
    EXPECT_LT(std::fabs(plain.r - plain.g), 30.0);

    appWinSend(VantuEventReshape);
    const int32_t defaults[10] = {0, 1, 1, 1, 0, 1, 1, 0, 1, 1};
    for (int i = 0; i < 10; i++) EXPECT_EQ(defaults[i], s->renderOptions[i]) << i;
    EXPECT_EQ(1, s->scene->options.textures);
    EXPECT_EQ(0, s->scene->options.wireframe);
    appWinFrames(1);
    AppWinRgb again = appWinMeanColour(502, 374, 20, 20);
    EXPECT_GT(again.r, again.g + 60);
    // The bar is the options bar again, its toggles unchecked.
    EXPECT_EQ("424,630", appWinPos("textures", "bottom"));
    EXPECT_EQ(0, vantuIsWidgetChecked("textures"));
}

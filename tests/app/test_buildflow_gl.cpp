// The build flow in a real window: opening an assembly one child per frame, placing a part with
// the axis handles, the glue at each difficulty, what must never be glued, re-opening the current
// node, stepping up the tree, and a resize in the middle of placing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>

#include "app/build.h"
#include "app/frame.h"
#include "app/parts.h"
#include "app/state.h"
#include "helper_appkit.h"
#include "helper_appwindow.h"
#include "testutil.h"
#include "common/matrix.h"
#include "toolkit/panel.h"
#include "toolkit/view.h"
#include "toolkit/window.h"

namespace {

std::string kitRoot;

std::string statePath() { return kitRoot + "/drummock/saved_state.dat"; }

bool stateFileExists() {
    struct stat st;
    return stat(statePath().c_str(), &st) == 0;
}

// The inode of the saved state: every write replaces the file by a new one.
ino_t stateInode() {
    struct stat st;
    return stat(statePath().c_str(), &st) == 0 ? st.st_ino : 0;
}

PartNode* node(const char* id) { return partsFind(appState(), id); }

bool inBar(const char* name) { return vantuFindPanelWidget(name, "bottom") != nullptr; }

// Device mode in the fixture kit, the root's bar shown; with difficulty >= 0 the kit is restarted
// at it through its restart button.
void start(int difficulty = -1) {
    kitRoot = appWinMakeKit();
    ASSERT_TRUE(appWinStart(kitRoot, {"-ipad"}));
    appWinSettle();
    if (difficulty >= 0) {
        std::string name = "diff" + std::to_string(difficulty);
        ASSERT_EQ(1, vantuPressWidget(name.c_str()));
        appWinSettle();
        ASSERT_EQ(difficulty, appState()->difficulty);
    }
    ASSERT_TRUE(inBar("asm"));
}

// Pixels a drag must move along x for the part's x offset to come back to 0, under the modelview
// and zoom the drag will see.
int dragPixelsToPlace(float offset) {
    VantuMatrix m;
    vantuGetModelviewMatrix(&m);
    float perPixel = frameMoveAmount(m.m, 0, 1.0f, 0.0f, vantuGetZoom());
    return (int)std::lround(-offset / perPixel);
}

}  // namespace

TEST(AppBuildFlowGl, OpeningTheRootLoadsOneChildPerFrameThenTheBar) {
    kitRoot = appWinMakeKit();
    ASSERT_TRUE(appWinStart(kitRoot, {"-ipad"}));
    AppState* s = appState();
    ASSERT_EQ(node("asm"), buildQueuedChild());
    EXPECT_EQ(1, s->loadingChildren);
    EXPECT_TRUE(inBar("toplevel"));

    appWinFrames(1);
    EXPECT_GT(node("asm")->model, 0);
    EXPECT_EQ(0, node("base")->model);
    EXPECT_FALSE(inBar("asm"));
    appWinFrames(1);
    EXPECT_GT(node("base")->model, 0);
    EXPECT_EQ(nullptr, buildQueuedChild());
    EXPECT_EQ(1, s->loadingChildren);
    EXPECT_FALSE(inBar("asm"));
    // The frame after the last child shows the bar.
    appWinFrames(1);
    EXPECT_EQ(0, s->loadingChildren);
    EXPECT_EQ(BarNone, s->pendingBar);
    EXPECT_TRUE(inBar("asm"));
    EXPECT_TRUE(inBar("base"));
    EXPECT_FALSE(inBar("toplevel"));
}

TEST(AppBuildFlowGl, ChoosingAPartStartsPlacingWithItsHandles) {
    start();
    AppState* s = appState();
    ASSERT_EQ(2, s->difficulty);
    ASSERT_EQ(1, vantuPressWidget("base"));
    EXPECT_EQ(1, s->placing);
    EXPECT_EQ(node("base"), s->placedPart);
    EXPECT_GT(s->partModel, 0);
    EXPECT_GT(buildRecord()->gizmoModel, 0);
    EXPECT_NEAR(120.0f, s->handleDistance, 0.01f);
    // x and y displaced (at most 70 % of the handle distance), z in place.
    EXPECT_EQ(0, s->inPlace[0]);
    EXPECT_EQ(0, s->inPlace[1]);
    EXPECT_EQ(1, s->inPlace[2]);
    EXPECT_NE(0.0f, s->offset[0]);
    EXPECT_LE(std::fabs(s->offset[0]), 84.0f);
    EXPECT_LE(std::fabs(s->offset[1]), 84.0f);
    EXPECT_EQ(0.0f, s->offset[2]);
    for (int i = 0; i < 3; i++) EXPECT_TRUE(s->stickyButtons[i]->visible) << i;

    appWinSettle();
    EXPECT_TRUE(inBar("base"));
    EXPECT_EQ("286,630", appWinPos("base", "bottom"));
    // The frame shows the handles of the displaced axes and the sticky buttons of those axes.
    for (int i = 0; i < 6; i++) EXPECT_EQ(i < 4 ? 1 : 0, s->axisHandles[i]->visible) << i;
    EXPECT_TRUE(s->stickyButtons[0]->visible);
    EXPECT_TRUE(s->stickyButtons[1]->visible);
    EXPECT_FALSE(s->stickyButtons[2]->visible);
    // With the view unturned, the red handles lie left and right of the part, the green ones above
    // and below it.
    VantuWidget* const* h = s->axisHandles;
    EXPECT_LT(h[0]->x + 40, h[1]->x);
    EXPECT_NEAR(h[0]->y, h[1]->y, 2);
    EXPECT_GT(h[2]->y, h[3]->y + 40);
    EXPECT_NEAR(h[2]->x, h[3]->x, 2);
    EXPECT_EQ(64, h[0]->width);
    // Pressing a red handle moves along x while held: its handles light up.
    ASSERT_EQ(1, vantuPressWidget("red"));
    EXPECT_EQ(StateMoveX, s->state);
    EXPECT_EQ(StateRotate, s->returnState);
    EXPECT_FLOAT_EQ(1.0f, h[0]->alpha);
    EXPECT_FLOAT_EQ(0.45f, h[2]->alpha);
    EXPECT_FLOAT_EQ(1.0f, s->stickyButtons[0]->alpha);
}

TEST(AppBuildFlowGl, DifficultyZeroGluesThePartOnceInTheNextFrame) {
    start(0);
    AppState* s = appState();
    appWinChoose({"asm"});
    ASSERT_EQ(1, vantuPressWidget("plate"));
    // In place from the start: the start itself glues nothing.
    EXPECT_EQ(3, s->inPlace[0] + s->inPlace[1] + s->inPlace[2]);
    EXPECT_EQ(node("plate"), s->placedPart);
    EXPECT_EQ(0, node("plate")->built);
    EXPECT_FALSE(stateFileExists());

    appWinFrames(1);
    EXPECT_EQ(1, node("plate")->built);
    const int built[6] = {0, 0, 1, 0, 0, 0};
    EXPECT_EQ(appWinStateBytes(0, built), testReadFile(statePath()));
    ino_t written = stateInode();
    EXPECT_EQ(nullptr, s->placedPart);
    EXPECT_EQ(StateRotate, s->state);
    // The bar moves on to the assembly, without the glued part.
    EXPECT_EQ(node("asm"), buildRecord()->currentNode);
    EXPECT_FALSE(inBar("plate"));
    EXPECT_EQ("286,630", appWinPos("asm", "bottom"));
    EXPECT_EQ("424,630", appWinPos("sub", "bottom"));

    // Later frames glue nothing more: no new write, the parent stays unbuilt.
    appWinFrames(3);
    EXPECT_EQ(written, stateInode());
    EXPECT_EQ(appWinStateBytes(0, built), testReadFile(statePath()));
    EXPECT_EQ(0, node("asm")->built);
    EXPECT_EQ(0, node("kit")->built);
    EXPECT_EQ(node("asm"), buildRecord()->currentNode);
}

TEST(AppBuildFlowGl, DifficultyOneDragAlongXSnapsAndGlues) {
    start(1);
    AppState* s = appState();
    ASSERT_EQ(1, vantuPressWidget("base"));
    appWinSettle();
    ASSERT_EQ(0, s->inPlace[0]);
    ASSERT_EQ(1, s->inPlace[1]);
    ASSERT_EQ(1, s->inPlace[2]);
    ASSERT_EQ(0.0f, s->offset[1]);
    ASSERT_EQ(1, vantuPressWidget("red"));
    ASSERT_EQ(StateMoveX, s->state);

    int x = 500, y = 400;
    appWinSend(VantuEventButton, x, y, VantuButtonLeft);
    // A drag away from the place moves the part and its handle, nothing snaps.
    float before = s->offset[0];
    float step = before > 0 ? 20.0f : -20.0f;
    int away = -dragPixelsToPlace(step);
    x += away;
    appWinSend(VantuEventDrag, x, y, VantuButtonLeft);
    EXPECT_NEAR(before + step, s->offset[0], 1.0f);
    EXPECT_EQ(0, s->inPlace[0]);
    EXPECT_EQ(0, node("base")->built);
    EXPECT_FALSE(stateFileExists());

    // A drag that ends within 1 % of the handle distance snaps x to exactly 0: all three axes in
    // place, so the part is glued.
    x += dragPixelsToPlace(s->offset[0]);
    appWinSend(VantuEventDrag, x, y, VantuButtonLeft);
    EXPECT_EQ(0.0f, s->offset[0]);
    EXPECT_EQ(1, s->inPlace[0]);
    EXPECT_EQ(1, node("base")->built);
    EXPECT_EQ(nullptr, s->placedPart);
    EXPECT_EQ(StateRotate, s->state);
    const int built[6] = {0, 0, 0, 0, 1, 0};
    EXPECT_EQ(appWinStateBytes(1, built), testReadFile(statePath()));
    EXPECT_FALSE(inBar("base"));
    EXPECT_TRUE(inBar("asm"));
    appWinSend(VantuEventButton, x, y, VantuButtonNone);
    EXPECT_EQ(StateRotate, s->state);
}

TEST(AppBuildFlowGl, StickyMoveSurvivingARestartNeverGluesTheRoot) {
    start(1);
    AppState* s = appState();
    ASSERT_EQ(1, vantuPressWidget("base"));
    appWinSettle();
    ASSERT_EQ(0, s->inPlace[0]);
    ASSERT_EQ(1, vantuPressWidget("stickyred"));
    ASSERT_EQ(StateMoveX, s->state);
    ASSERT_EQ(StateNone, s->returnState);
    ASSERT_EQ(1, vantuPressWidget("diff1"));
    ASSERT_EQ(s->root, s->placedPart);
    appWinSettle();
    appWinFrames(2);

    // The drag that would have brought the old part in place moves nothing now.
    float offset = s->offset[0];
    int x = 500, y = 400;
    appWinSend(VantuEventButton, x, y, VantuButtonLeft);
    appWinSend(VantuEventDrag, x + dragPixelsToPlace(offset), y, VantuButtonLeft);
    appWinSend(VantuEventButton, x, y, VantuButtonNone);
    appWinFrames(3);
    EXPECT_EQ(offset, s->offset[0]);
    EXPECT_EQ(0, s->root->built);
    EXPECT_EQ(0, node("base")->built);
    EXPECT_FALSE(stateFileExists());
    EXPECT_TRUE(inBar("asm"));
    EXPECT_TRUE(inBar("base"));

    // buildGlue itself refuses the root as the placed part.
    buildGlue("glue");
    EXPECT_EQ(0, s->root->built);
    EXPECT_FALSE(stateFileExists());
}

TEST(AppBuildFlowGl, PressingTheCurrentNodeAgainReloadsItsChildren) {
    start();
    AppState* s = appState();
    appWinChoose({"asm"});
    ASSERT_EQ(node("asm"), buildRecord()->currentNode);
    int before = node("sub")->model;
    ASSERT_GT(before, 0);

    ASSERT_EQ(1, vantuPressWidget("asm"));
    EXPECT_EQ(node("sub"), buildQueuedChild());
    EXPECT_EQ(1, s->loadingChildren);
    EXPECT_EQ(BarNone, s->pendingBar);
    appWinFrames(2);
    EXPECT_EQ(nullptr, buildQueuedChild());
    EXPECT_GT(node("sub")->model, before);
    EXPECT_GT(node("plate")->model, 0);
    EXPECT_EQ(0, s->loadingChildren);

    // With loading over, a resize shows the bar again rather than leaving the kit icon alone.
    appWinSend(VantuEventReshape);
    EXPECT_FALSE(inBar("toplevel"));
    EXPECT_EQ("286,630", appWinPos("asm", "bottom"));
    EXPECT_EQ("424,630", appWinPos("sub", "bottom"));
    EXPECT_EQ("562,630", appWinPos("plate", "bottom"));
}

TEST(AppBuildFlowGl, GlueOfTheLastChildStepsUpOneLevel) {
    start(0);
    AppState* s = appState();
    appWinChoose({"asm", "sub"});
    ASSERT_EQ(1, vantuPressWidget("peg"));
    appWinFrames(1);
    EXPECT_EQ(1, node("peg")->built);
    // One level up: the assembly that held the part, now with no child left.
    EXPECT_EQ(node("sub"), buildRecord()->currentNode);
    EXPECT_EQ("148,630", appWinPos("kit", "bottom"));
    EXPECT_EQ("286,630", appWinPos("asm", "bottom"));
    EXPECT_EQ("424,630", appWinPos("sub", "bottom"));
    EXPECT_FALSE(inBar("peg"));
    VantuWidget* tick = appWinWidget("glue", "bottom");
    ASSERT_NE(nullptr, tick);
    EXPECT_EQ("562,630", appWinPos("glue", "bottom"));
    EXPECT_FALSE(tick->visible);
    appWinFrames(2);
    EXPECT_EQ(node("sub"), buildRecord()->currentNode);
    EXPECT_EQ(0, node("sub")->built);

    // In its parent's bar the finished sub-assembly is placed like a part, and glued.
    appWinChoose({"asm"});
    ASSERT_TRUE(inBar("sub"));
    ASSERT_EQ(1, vantuPressWidget("sub"));
    EXPECT_EQ(node("sub"), s->placedPart);
    EXPECT_GT(buildRecord()->gizmoModel, 0);
    appWinFrames(1);
    EXPECT_EQ(1, node("sub")->built);
    EXPECT_EQ(node("asm"), buildRecord()->currentNode);
    const int built[6] = {1, 1, 0, 0, 0, 0};
    EXPECT_EQ(appWinStateBytes(0, built), testReadFile(statePath()));
}

TEST(AppBuildFlowGl, ResizeWhilePlacingKeepsThePartDisplaced) {
    start();
    AppState* s = appState();
    ASSERT_EQ(1, vantuPressWidget("base"));
    appWinSettle();
    float offset[3] = {s->offset[0], s->offset[1], s->offset[2]};
    ASSERT_EQ(1, s->placing);

    ASSERT_TRUE(appWinResize(800, 600));
    ASSERT_EQ(800, s->width);
    ASSERT_EQ(600, s->height);
    EXPECT_EQ(1, s->placing);
    EXPECT_EQ(node("base"), s->placedPart);
    for (int i = 0; i < 3; i++) EXPECT_EQ(offset[i], s->offset[i]) << i;
    // The part's bar at the new size: B = 100, margin 7.8, row at 600 - 107.8.
    EXPECT_EQ("7,492", appWinPos("build", "bottom"));
    EXPECT_EQ("115,492", appWinPos("kit", "bottom"));
    EXPECT_EQ("222,492", appWinPos("base", "bottom"));
    EXPECT_EQ("692,7", appWinPos("zoom", "topright"));
    EXPECT_TRUE(s->stickyButtons[0]->visible);
    EXPECT_TRUE(s->stickyButtons[1]->visible);
    appWinFrames(1);
    for (int i = 0; i < 6; i++) EXPECT_EQ(i < 4 ? 1 : 0, s->axisHandles[i]->visible) << i;
    EXPECT_FALSE(s->stickyButtons[2]->visible);
    EXPECT_EQ(64, s->axisHandles[0]->width);
    // Placing goes on: a drag along x still moves the part.
    ASSERT_EQ(1, vantuPressWidget("stickyred"));
    appWinSend(VantuEventButton, 400, 300, VantuButtonLeft);
    appWinSend(VantuEventDrag, 400 + dragPixelsToPlace(s->offset[0]), 300, VantuButtonLeft);
    EXPECT_EQ(0.0f, s->offset[0]);
    EXPECT_EQ(1, s->inPlace[0]);
    EXPECT_EQ(0, s->inPlace[1]);
}

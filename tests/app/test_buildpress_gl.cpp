// Presses on the build bar that must keep or end a placement: the part being placed pressed again
// changes nothing, the root pressed while a part is placed lets that part be chosen anew, and the
// current node, a finished sub-assembly, pressed again is opened rather than placed.
#include <gtest/gtest.h>

#include <string>

#include "app/build.h"
#include "app/parts.h"
#include "app/state.h"
#include "helper_appcase.h"
#include "helper_appwindow.h"
#include "testutil.h"
#include "toolkit/panel.h"

namespace {

PartNode* node(const char* id) { return partsFind(appState(), id); }

}  // namespace

class AppBuildPressGl : public AppGlCase {};

TEST_F(AppBuildPressGl, ThePartBeingPlacedPressedAgainChangesNothing) {
    startKit();
    AppState* s = appState();
    appWinChoose({"base"});
    ASSERT_EQ(node("base"), s->placedPart);
    ASSERT_EQ(1, s->placing);
    const int part = s->partModel, handle = buildRecord()->gizmoModel;
    const float offset[3] = {s->offset[0], s->offset[1], s->offset[2]};
    VantuWidget* button = appWinWidget("base", "bottom");
    ASSERT_NE(nullptr, button);

    ASSERT_EQ(1, vantuPressWidget("base"));
    appWinFrames(2);
    EXPECT_EQ(node("base"), s->placedPart);
    EXPECT_EQ(1, s->placing);
    EXPECT_EQ(part, s->partModel);
    EXPECT_EQ(handle, buildRecord()->gizmoModel);
    for (int i = 0; i < 3; i++) EXPECT_EQ(offset[i], s->offset[i]) << i;
    // The bar was not rebuilt.
    EXPECT_EQ(button, appWinWidget("base", "bottom"));
}

TEST_F(AppBuildPressGl, TheRootPressedWhilePlacingLetsThePartBeChosenAnew) {
    startKit();
    AppState* s = appState();
    appWinChoose({"base"});
    const int first = s->partModel;
    ASSERT_GT(first, 0);

    appWinChoose({"kit"});
    EXPECT_EQ(0, s->placing);
    EXPECT_NE(node("base"), s->placedPart);
    ASSERT_NE(nullptr, appWinWidget("asm", "bottom"));
    // The same part chosen again is placed again, with a model of its own.
    appWinChoose({"base"});
    EXPECT_EQ(node("base"), s->placedPart);
    EXPECT_EQ(1, s->placing);
    EXPECT_GT(s->partModel, first);
    EXPECT_GT(buildRecord()->gizmoModel, 0);
}

TEST_F(AppBuildPressGl, TheCurrentFinishedSubAssemblyPressedAgainIsOpenedNotPlaced) {
    startKit();
    AppState* s = appState();
    // At difficulty 0 a part placed is glued by the next frame.
    appWinChoose({"diff0"});
    ASSERT_EQ(0, s->difficulty);
    appWinChoose({"asm", "sub", "peg"});
    ASSERT_EQ(1, node("peg")->built);
    ASSERT_EQ(node("sub"), buildRecord()->currentNode);
    const std::string saved = testReadFile(root + "/drummock/saved_state.dat");
    const int pegModel = node("peg")->model;

    ASSERT_EQ(1, vantuPressWidget("sub"));
    EXPECT_NE(node("sub"), s->placedPart);
    EXPECT_EQ(0, buildRecord()->gizmoModel);
    appWinSettle();
    appWinFrames(2);
    // Opened: its child's model loaded again, the sub-assembly neither placed nor glued.
    EXPECT_NE(pegModel, node("peg")->model);
    EXPECT_GT(node("peg")->model, 0);
    EXPECT_EQ(0, buildRecord()->gizmoModel);
    EXPECT_EQ(0, node("sub")->built);
    EXPECT_EQ(saved, testReadFile(root + "/drummock/saved_state.dat"));
    EXPECT_EQ(node("sub"), buildRecord()->currentNode);
    EXPECT_NE(nullptr, appWinWidget("sub", "bottom"));
}

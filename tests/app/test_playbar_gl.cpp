// The play bar as a user meets it: its kit icon puts every action back at rest and opens the kit
// afresh, its bar following; and every showing of the play bar (here after a resize) puts the
// actions back at rest.
#include <gtest/gtest.h>

#include <string>

#include "app/actions.h"
#include "app/parts.h"
#include "app/state.h"
#include "helper_appcase.h"
#include "helper_appwindow.h"
#include "platform/platform.h"
#include "toolkit/panel.h"
#include "toolkit/window.h"

namespace {

// Every step of every action at rest.
bool allAtRest() {
    const ActionsRecord* a = actionsRecord();
    for (int i = 0; i < a->count; i++)
        for (ActionStep* st = a->slots[i]; st; st = st->next)
            if (st->playState != PlayAtStart || st->progress != 0.0f) return false;
    return true;
}

// Runs frames until the first action has moved on from rest, for up to thirty seconds.
bool firstActionMoves() {
    const ActionsRecord* a = actionsRecord();
    unsigned int end = platformMilliseconds() + 30000;
    while (a->slots[0]->progress == 0.0f && platformMilliseconds() < end) {
        platformSleep(5);
        appWinFrames(1);
    }
    return a->slots[0]->progress > 0.0f;
}

bool inBar(const char* name) { return vantuFindPanelWidget(name, "bottom") != nullptr; }

}  // namespace

class AppPlayBarGl : public AppGlCase {
protected:
    // Play mode with the first action played forward and on its way.
    void startPlaying() {
        startKit();
        ASSERT_EQ(1, vantuPressWidget("play"));
        appWinSettle();
        ASSERT_TRUE(inBar("0"));
        ASSERT_EQ(1, vantuPressWidget("0"));
        ASSERT_EQ(PlayForward, actionsRecord()->slots[0]->playState);
        ASSERT_TRUE(firstActionMoves());
        ASSERT_FALSE(allAtRest());
    }
};

TEST_F(AppPlayBarGl, KitIconPutsTheActionsAtRestAndOpensTheKitAfresh) {
    startPlaying();
    AppState* s = appState();
    const int before = s->root->firstChild->model;
    ASSERT_TRUE(inBar("toplevel"));
    ASSERT_EQ(1, vantuPressWidget("toplevel"));
    EXPECT_TRUE(allAtRest());
    // The interim bar while the kit loads again; then the play bar, its toggles unchecked.
    EXPECT_FALSE(inBar("0"));
    EXPECT_TRUE(inBar("toplevel"));
    appWinSettle();
    EXPECT_NE(before, s->root->firstChild->model);
    ASSERT_TRUE(inBar("0"));
    ASSERT_TRUE(inBar("1"));
    EXPECT_EQ(0, vantuIsWidgetChecked("0"));
    appWinFrames(2);
    EXPECT_TRUE(allAtRest());
    EXPECT_EQ(ModePlay, s->mode);
}

TEST_F(AppPlayBarGl, ShowingThePlayBarPutsTheActionsAtRest) {
    startPlaying();
    appWinSend(VantuEventReshape);
    EXPECT_TRUE(inBar("0"));
    EXPECT_EQ(0, vantuIsWidgetChecked("0"));
    EXPECT_TRUE(allAtRest());
}

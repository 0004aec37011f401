// The event handler and the frame in a real window: a rotation drag halved and bounded by the time
// since the previous event, the frame's cycle of the move states, the console line of a reshape,
// the second present of a frame that glues, and the zoom range the start sets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "app/parts.h"
#include "app/state.h"
#include "helper_appcase.h"
#include "helper_appwindow.h"
#include "platform/platform.h"
#include "toolkit/panel.h"
#include "toolkit/view.h"
#include "toolkit/window.h"

namespace {

// Waits on the clock until it reads at least ms (no sleeping past it by much).
void waitUntilClock(unsigned int ms) {
    while (platformMilliseconds() < ms) platformSleep(1);
}

}  // namespace

class AppEventsGl : public AppGlCase {};

TEST_F(AppEventsGl, RotationDragIsHalvedAndBoundedByTheTimeSinceThePreviousEvent) {
    startKit();
    ASSERT_EQ(StateRotate, appState()->state);
    const VantuView* view = vantuGetView();

    // A small drag 20 ms or more after the press: the bound (1.8 degrees a millisecond) is far
    // above it, so it turns by half the pixels.
    appWinSend(VantuEventButton, 500, 400, VantuButtonLeft);
    waitUntilClock(platformMilliseconds() + 20);
    appWinSend(VantuEventDrag, 520, 388, VantuButtonLeft);
    EXPECT_FLOAT_EQ(10.0f, view->spinAboutZ);
    EXPECT_FLOAT_EQ(-6.0f, view->spinAboutX);

    // A huge drag turns by the bound: 120 x 0.015 degrees for each millisecond between the two
    // events, which lies between the clock's readings around them.
    unsigned int pressBefore = platformMilliseconds();
    appWinSend(VantuEventButton, 500, 400, VantuButtonLeft);
    unsigned int pressAfter = platformMilliseconds();
    waitUntilClock(pressAfter + 20);
    unsigned int dragBefore = platformMilliseconds();
    appWinSend(VantuEventDrag, 500 + 1000000, 400 - 1000000, VantuButtonLeft);
    unsigned int dragAfter = platformMilliseconds();
    const float low = 1.8f * (float)(dragBefore - pressAfter - 1);
    const float high = 1.8f * (float)(dragAfter - pressBefore + 1);
    EXPECT_GE(view->spinAboutZ, low);
    EXPECT_LE(view->spinAboutZ, high);
    EXPECT_FLOAT_EQ(-view->spinAboutZ, view->spinAboutX);
    appWinSend(VantuEventButton, 500, 400, VantuButtonNone);
}

TEST_F(AppEventsGl, AFrameMovesAMoveStateOnToTheNextAxisNotInPlace) {
    struct Case {
        int32_t state;
        int x, y, z;  // in place
        int32_t after;
    };
    const Case cases[] = {
        {StateMoveX, 0, 0, 0, StateMoveX}, {StateMoveX, 1, 0, 0, StateMoveY}, {StateMoveX, 1, 1, 0, StateMoveZ},
        {StateMoveX, 1, 0, 1, StateMoveY}, {StateMoveY, 0, 1, 0, StateMoveZ}, {StateMoveY, 0, 1, 1, StateMoveX},
        {StateMoveZ, 0, 0, 1, StateMoveX}, {StateMoveZ, 1, 0, 1, StateMoveY}, {StateMoveX, 1, 1, 1, StateRotate},
        {StateMoveY, 1, 1, 1, StateRotate}, {StateMoveZ, 1, 1, 1, StateRotate}, {StatePan, 1, 1, 1, StatePan},
    };
    startKit();
    AppState* s = appState();
    ASSERT_EQ(0, s->placing);
    for (const Case& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + " in place " + std::to_string(c.x) +
                     std::to_string(c.y) + std::to_string(c.z));
        s->state = c.state;
        s->inPlace[0] = c.x;
        s->inPlace[1] = c.y;
        s->inPlace[2] = c.z;
        appWinFrames(1);
        EXPECT_EQ(c.after, s->state);
    }
}

TEST_F(AppEventsGl, AReshapePrintsTheWindowSize) {
    startKit();
    testing::internal::CaptureStdout();
    appWinSend(VantuEventReshape);
    EXPECT_EQ("Width: 1024, Height: 768\n", testing::internal::GetCapturedStdout());
    testing::internal::CaptureStdout();
    bool resized = appWinResize(800, 600);
    EXPECT_EQ("Width: 800, Height: 600\n", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(resized);
}

TEST_F(AppEventsGl, AFrameThatGluesPresentsTwice) {
    startKit();
    appWinChoose({"diff0", "asm"});
    // The zoom button, at alpha 0.45 over the background: each present draws it once more over the
    // picture, which the swap leaves in the back buffer.
    const unsigned c = appWinUiColour("button_zoom.tga");
    const double button[3] = {double((c >> 16) & 255), double((c >> 8) & 255), double(c & 255)};
    auto zoomButton = [] { return appWinMeanColour(886 + 16, 10 + 16, 96, 96); };
    appWinFrames(1);
    const AppWinRgb once = zoomButton();
    ASSERT_EQ(1, vantuPressWidget("plate"));
    // In place from the start: the next frame glues it.
    appWinFrames(1);
    ASSERT_EQ(1, partsFind(appState(), "plate")->built);
    const AppWinRgb glued = zoomButton();
    appWinFrames(1);
    const AppWinRgb after = zoomButton();

    const double onceRgb[3] = {once.r, once.g, once.b}, gluedRgb[3] = {glued.r, glued.g, glued.b},
                 afterRgb[3] = {after.r, after.g, after.b};
    double apart = 0;
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(onceRgb[i], afterRgb[i], 3.0);
        // Drawn a second time at alpha 0.45 over what the first present left.
        EXPECT_NEAR(0.45 * button[i] + 0.55 * onceRgb[i], gluedRgb[i], 4.0);
        apart += std::fabs(gluedRgb[i] - onceRgb[i]);
    }
    EXPECT_GT(apart, 20.0);
}

TEST_F(AppEventsGl, TheStartSetsTheZoomRange) {
    startKit();
    ASSERT_EQ(StateRotate, appState()->state);
    // The right button held zooms; a downward drag zooms in.
    appWinSend(VantuEventButton, 500, 400, VantuButtonRight);
    ASSERT_EQ(StateZoom, appState()->state);
    appWinSend(VantuEventDrag, 500, 400 + 2000, VantuButtonRight);
    EXPECT_FLOAT_EQ(2.0f, vantuGetZoom());
    appWinSend(VantuEventDrag, 500, 400 - 4000, VantuButtonRight);
    EXPECT_FLOAT_EQ(0.6f, vantuGetZoom());
    appWinSend(VantuEventButton, 500, 400, VantuButtonNone);
    EXPECT_EQ(StateRotate, appState()->state);
}

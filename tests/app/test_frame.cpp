// The event handler's window-free side: the amount a drag moves the part along an axis, the
// interaction states that mouse buttons and gestures switch (with the one remembered state), the
// pan and zoom drags, and a move drag with no part placed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/frame.h"
#include "app/state.h"
#include "common/matrix.h"
#include "helper_appkit.h"
#include "toolkit/view.h"
#include "toolkit/window.h"

namespace {

TEST(MoveAmount, TheDragProjectedOnTheScreenImageOfTheAxis) {
    VantuMatrix identity;
    vantuMatIdentity(&identity);
    // A quarter turn about z: the model's x axis points up the screen, its y axis to the left.
    VantuMatrix quarter;
    vantuMatIdentity(&quarter);
    quarter.m[0] = 0;
    quarter.m[1] = -1;
    quarter.m[4] = 1;
    quarter.m[5] = 0;
    struct Case {
        const char* label;
        const VantuMatrix* m;
        int axis;
        float dx, dy, zoom, amount;
    };
    const Case cases[] = {
        {"x follows dx", &identity, 0, 10, 0, 1, 15},
        {"x ignores dy", &identity, 0, 0, 10, 1, 0},
        {"y follows an upward drag", &identity, 1, 0, -10, 1, 15},
        {"y against a downward drag", &identity, 1, 0, 10, 1, -15},
        {"y ignores dx", &identity, 1, 10, 0, 1, 0},
        {"z never moves facing the screen", &identity, 2, 10, -10, 1, 0},
        {"zoom scales", &identity, 0, 10, 0, 2, 30},
        {"turned: x follows an upward drag", &quarter, 0, 0, -10, 1, 15},
        {"turned: x ignores dx", &quarter, 0, 10, 0, 1, 0},
        {"turned: y follows a left drag", &quarter, 1, -10, 0, 1, 15},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(frameMoveAmount(c.m->m, c.axis, c.dx, c.dy, c.zoom), c.amount) << c.label;
}

class EventTest : public ::testing::Test {
protected:
    void SetUp() override {
        appTestReset("/kits");
        vantuResetView();
        vantuSetZoomLimits(0.6f, 2.0f);
    }
    void send(int32_t type, int32_t button = VantuButtonNone, int32_t x = 0, int32_t y = 0, float value = 0) {
        VantuEvent e{};
        e.type = type;
        e.button = button;
        e.x = x;
        e.y = y;
        e.value = value;
        frameOnEvent(&e);
    }
    void press(int32_t button, int32_t x = 0, int32_t y = 0) { send(VantuEventButton, button, x, y); }
    void release(int32_t x = 0, int32_t y = 0) { send(VantuEventButton, VantuButtonNone, x, y); }
    AppState* s() { return appState(); }
};

TEST_F(EventTest, MiddleAndRightButtonsPanAndZoomWhileHeld) {
    struct Case {
        int32_t start, button, held;
    };
    const Case cases[] = {
        {StateRotate, VantuButtonMiddle, StatePan}, {StateRotate, VantuButtonRight, StateZoom},
        {StatePan, VantuButtonRight, StateZoom},    {StateZoom, VantuButtonMiddle, StatePan},
        {StateRotate, VantuButtonLeft, StateRotate},
    };
    for (const Case& c : cases) {
        s()->state = c.start;
        s()->returnState = StateNone;
        press(c.button);
        EXPECT_EQ(s()->state, c.held) << c.start << " " << c.button;
        release();
        EXPECT_EQ(s()->state, c.start) << c.start << " " << c.button;
        EXPECT_EQ(s()->returnState, StateNone);
    }
}

TEST_F(EventTest, APressInAMoveStateChangesNothing) {
    for (int32_t move : {StateMoveX, StateMoveY, StateMoveZ}) {
        s()->state = move;
        s()->returnState = StateNone;
        press(VantuButtonMiddle);
        press(VantuButtonRight);
        EXPECT_EQ(s()->state, move);
        release();
        EXPECT_EQ(s()->state, move);  // a sticky move state stays
    }
    // A handle held from Pan: the release goes back to Pan.
    s()->state = StateMoveX;
    s()->returnState = StatePan;
    press(VantuButtonMiddle);
    release();
    EXPECT_EQ(s()->state, StatePan);
}

TEST_F(EventTest, OnlyOneStateIsRemembered) {
    s()->state = StateRotate;
    press(VantuButtonMiddle);
    press(VantuButtonRight);  // remembers Pan, forgetting Rotate
    EXPECT_EQ(s()->state, StateZoom);
    release();
    EXPECT_EQ(s()->state, StatePan);
    release();
    EXPECT_EQ(s()->state, StatePan);
}

// The gesture numbers the window layer hands on.
static_assert(FrameGestureSwapRotatePan == 9 && FrameGestureResetView == 11 && FrameGestureGoToRoot == 12 &&
                  VantuEventPinch == 8,
              "gesture event types");

TEST_F(EventTest, GestureEvents) {
    s()->state = StateRotate;
    send(FrameGestureSwapRotatePan);
    EXPECT_EQ(s()->state, StatePan);
    send(FrameGestureSwapRotatePan);
    EXPECT_EQ(s()->state, StateRotate);
    s()->state = StateMoveY;
    send(FrameGestureSwapRotatePan);
    EXPECT_EQ(s()->state, StateMoveY);

    // A pinch zooms and holds Zoom until it ends.
    s()->state = StatePan;
    float zoom = vantuGetZoom();
    send(VantuEventPinch, VantuButtonNone, 0, 0, 20.0f);
    EXPECT_EQ(s()->state, StateZoom);
    EXPECT_FLOAT_EQ(vantuGetZoom(), zoom + 0.1f);
    send(VantuEventPinch, VantuButtonNone, 0, 0, 20.0f);
    EXPECT_EQ(s()->returnState, StatePan);
    send(VantuEventPinch, VantuButtonNone, 0, 0, 0.0f);
    EXPECT_EQ(s()->state, StatePan);

    // Events without a reaction.
    for (int32_t type : {0, 4, 10, 13, -1}) send(type);
    send(VantuEventKey);  // key 0
    EXPECT_EQ(s()->state, StatePan);
    EXPECT_EQ(s()->returnState, StateNone);
}

TEST_F(EventTest, DragsPanAndZoomFromThePreviousPointer) {
    s()->state = StateRotate;
    VantuView* view = vantuGetView();
    float panX = view->panX, panY = view->panY;
    press(VantuButtonMiddle, 100, 100);
    send(VantuEventDrag, VantuButtonMiddle, 110, 90);  // half of (10, -10), five times
    EXPECT_FLOAT_EQ(view->panX, panX - 25.0f);
    EXPECT_FLOAT_EQ(view->panY, panY - 25.0f);
    send(VantuEventDrag, VantuButtonMiddle, 112, 90);  // from the last drag, not from the press
    EXPECT_FLOAT_EQ(view->panX, panX - 30.0f);
    release(112, 90);
    EXPECT_EQ(s()->state, StateRotate);

    s()->state = StateZoom;
    float zoom = vantuGetZoom();
    send(VantuEventDrag, VantuButtonNone, 0, 0);  // no button: only the pointer is taken
    send(VantuEventDrag, VantuButtonLeft, 0, 20);  // down: closer by 0.01 x 10
    EXPECT_FLOAT_EQ(vantuGetZoom(), zoom + 0.1f);
    send(VantuEventDrag, VantuButtonLeft, 0, 1000);  // clamped to the limit
    EXPECT_FLOAT_EQ(vantuGetZoom(), 2.0f);
}

TEST_F(EventTest, AMoveDragWithoutAPlacedPartMovesNothing) {
    // A move state left over after a glue or a restart.
    s()->state = StateMoveX;
    s()->handleDistance = 100;
    s()->offset[0] = 5;
    for (int placing : {0, 1}) {
        s()->placing = placing;
        s()->placedPart = nullptr;
        press(VantuButtonLeft, 0, 0);
        send(VantuEventDrag, VantuButtonLeft, 50, 0);
        EXPECT_EQ(s()->offset[0], 5.0f) << placing;
        EXPECT_EQ(s()->inPlace[0], 0) << placing;
        release(50, 0);
    }
}

}  // namespace

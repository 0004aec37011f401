// The input state machine fed raw input records without a window: widget presses, drag-scrolling
// and the events the application receives, in their order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/panel.h"
#include "toolkit/view.h"
#include "toolkit/window.h"

namespace {

// Events and widget presses go into this one log, so their order relative to each other can be
// compared as well as their contents.
std::vector<std::string> logLines;

const char* typeName(int type) {
    switch (type) {
        case VantuEventNone: return "None";
        case VantuEventDrag: return "Drag";
        case VantuEventButton: return "Button";
        case VantuEventKey: return "Key";
        case VantuEventReshape: return "Reshape";
        case VantuEventRedraw: return "Redraw";
        case VantuEventIdle: return "Idle";
        default: return "?";
    }
}

void recordEvent(VantuEvent* e) {
    char line[96];
    // A nonzero value field only adds a suffix. The expected lines never carry it, so a value set
    // by mistake makes the comparison fail.
    snprintf(line, sizeof line, "%s %d,%d k%d b%d%s", typeName(e->type), e->x, e->y, e->key, e->button,
             e->value != 0 ? " value" : "");
    logLines.push_back(line);
}

void recordPress(const char* name) { logLines.push_back(std::string("press:") + name); }

// Deletes the panel that owns the widget whose callback is running. The name is logged first and
// not touched after the deletion.
void deleteStrip(const char* name) {
    recordPress(name);
    vantuDeletePanel("strip");
}

// One raw input record: press, release, motion or key.
VantuRawInput P(int button, int x, int y) { return {0, button, 0, x, y}; }
VantuRawInput R(int button, int x, int y) { return {0, button, 1, x, y}; }
// Motion is the record with neither key nor button, so K(0, x, y) builds exactly the same record
// and a key of code 0 cannot be told from a movement.
VantuRawInput M(int x, int y) { return {0, 0, 0, x, y}; }
VantuRawInput K(int key, int x, int y) { return {key, 0, 0, x, y}; }

// A window of 1024 x 768 with three panels:
//  "bar":    "fire" (fires on press) at (10, 10) and "plain" at (100, 10), both 50 x 50; cannot scroll.
//  "strip":  "left" at (0, 600) and "right" at (1450, 600): wider than the window, scrolls sideways.
//  "column": "top" at (900, 0) and "low" at (900, 1000): taller than the window, scrolls vertically.
class InputTest : public ::testing::Test {
protected:
    // Also called again for every case of the sequence table, so it must clear whatever the
    // previous input left behind.
    void SetUp() override {
        VantuView* view = vantuGetView();
        view->viewWidth = 1024;
        view->viewHeight = 768;
        vantuDeleteAllPanels();
        vantuSetEventHandler(recordEvent);
        // Some sequences end with a button still down. This release ends that hold and any grab;
        // with the panels already deleted it cannot press a widget.
        feed(R(1, -100, -100));  // no button held, no grab

        VantuPanel* bar = vantuNewPanel("bar", 0, 0, 10, 0, 0);
        vantuSetWidgetFiresOnPress(vantuNewButton(bar, "fire", 10, 10, 10, 50, 50, nullptr, nullptr, recordPress), 1);
        vantuNewButton(bar, "plain", 100, 10, 10, 50, 50, nullptr, nullptr, recordPress);
        // Its content reaches to x 1500, 476 beyond the window, while its height fits. "column"
        // reaches to y 1050, 282 beyond the window. "bar" ends at (150, 60) and has nothing to
        // scroll.
        VantuPanel* strip = vantuNewPanel("strip", 0, 0, 10, 0, 0);
        vantuNewButton(strip, "left", 0, 600, 10, 50, 50, nullptr, nullptr, recordPress);
        vantuNewButton(strip, "right", 1450, 600, 10, 50, 50, nullptr, nullptr, recordPress);
        VantuPanel* column = vantuNewPanel("column", 0, 0, 10, 0, 0);
        vantuNewButton(column, "top", 900, 0, 10, 50, 50, nullptr, nullptr, recordPress);
        vantuNewButton(column, "low", 900, 1000, 10, 50, 50, nullptr, nullptr, recordPress);
        // Removes the Button event which the release above has just logged.
        logLines.clear();
    }
    void TearDown() override {
        vantuDeleteAllPanels();
        // Takes the handler out, so events from later tests do not reach this log.
        vantuSetEventHandler(nullptr);
    }
    // Taking the record by value gives records built in place, such as P(1, 20, 20), an address to
    // pass on.
    static void feed(VantuRawInput raw) { vantuHandleInput(&raw); }
    static void feedAll(const std::vector<VantuRawInput>& records) {
        for (VantuRawInput raw : records) feed(raw);
    }
};

}  // namespace

// Each case replays raw records and compares the whole log. A press reports its button number, a
// release reports 0, and widget callbacks come before the event. Moving after a press on a panel
// cancels the press at release even if nothing can scroll: in the scroll case the release at (0,
// 625) is still inside "left", yet no press is logged. A drag begun outside every panel does not
// cancel it. Only one held button is remembered, so releasing either of two ends the drag.
TEST_F(InputTest, SequencesGiveWidgetPressesAndEventsInOrder) {
    struct Case {
        const char* what;
        std::vector<VantuRawInput> input;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"passive motion is a None event with every field 0",
         {M(30, 40)},
         {"None 0,0 k0 b0"}},
        {"a click on a fires-on-press widget presses it twice, each time before the event",
         {P(1, 20, 20), R(1, 20, 20)},
         {"press:fire", "Button 20,20 k0 b1", "press:fire", "Button 20,20 k0 b0"}},
        {"a plain widget is pressed on the release",
         {P(1, 110, 20), R(1, 110, 20)},
         {"Button 110,20 k0 b1", "press:plain", "Button 110,20 k0 b0"}},
        {"the release presses whatever lies under it",
         {P(1, 20, 20), R(1, 110, 20)},
         {"press:fire", "Button 20,20 k0 b1", "press:plain", "Button 110,20 k0 b0"}},
        {"a one-pixel drag on a panel that cannot scroll: Drag events and no press",
         {P(3, 110, 20), M(111, 20), R(3, 110, 20)},
         {"Button 110,20 k0 b3", "Drag 111,20 k0 b3", "Button 110,20 k0 b0"}},
        {"a drag that starts outside every panel still presses at the release",
         {P(2, 500, 300), M(400, 200), M(110, 20), R(2, 110, 20)},
         {"Button 500,300 k0 b2", "Drag 400,200 k0 b2", "Drag 110,20 k0 b2", "press:plain",
          "Button 110,20 k0 b0"}},
        {"a drag on a scrollable panel arrives as Redraw events, also without movement",
         {P(1, 20, 620), M(10, 620), M(10, 620), M(0, 625), R(1, 0, 625)},
         {"Button 20,620 k0 b1", "Redraw 0,0 k0 b0", "Redraw 0,0 k0 b0", "Redraw 0,0 k0 b0",
          "Button 0,625 k0 b0"}},
        {"a key typed while dragging a scrollable panel becomes a Redraw event",
         {P(1, 20, 620), M(10, 620), K('a', 10, 620)},
         {"Button 20,620 k0 b1", "Redraw 0,0 k0 b0", "Redraw 0,0 k0 b0"}},
        {"a key typed while a button is held elsewhere is a Key event",
         {P(1, 500, 300), K('a', 500, 300)},
         {"Button 500,300 k0 b1", "Key 500,300 k97 b0"}},
        {"keys and special keys share one field",
         {K('d', 3, 4), K(100, 3, 4), K(255, 1, 1)},
         {"Key 3,4 k100 b0", "Key 3,4 k100 b0", "Key 1,1 k255 b0"}},
        {"a key whose code is 0 is a None event",
         {K(0, 3, 4)},
         {"None 0,0 k0 b0"}},
        {"two buttons down, one released: motion is no longer a drag",
         {P(1, 500, 300), P(3, 500, 300), R(1, 500, 300), M(510, 300)},
         {"Button 500,300 k0 b1", "Button 500,300 k0 b3", "Button 500,300 k0 b0", "None 0,0 k0 b0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilds panels and input state between cases; gtest itself runs SetUp only once for the
        // whole test.
        SetUp();
        feedAll(c.input);
        // Comparing complete vectors catches missing, extra and reordered lines alike.
        EXPECT_EQ(c.expected, logLines);
    }
}

TEST_F(InputTest, DragScrollsTheContentWithThePointer) {
    VantuPanel* strip = vantuFindPanel("strip");
    ASSERT_NE(nullptr, strip);
    // The press lands on the empty stretch between "left" and "right", which still grabs the
    // strip. The two moves add up 10 + 40 = 50; the upward 10 has no effect because the strip fits
    // vertically.
    feedAll({P(1, 300, 620), M(290, 620), M(250, 610)});
    EXPECT_EQ(50, strip->scrollX);  // moved left by 50: content moved left by 50
    EXPECT_EQ(0, strip->scrollY);
    // Moving right by 100 would give 50 - 100 = -50, which is held at 0.
    feedAll({M(350, 610)});
    EXPECT_EQ(0, strip->scrollX);  // never below 0

    VantuPanel* column = vantuFindPanel("column");
    // The release comes first so that the strip's grab ends and the next press can grab the column
    // instead.
    feedAll({R(1, 0, 0), P(1, 920, 400), M(920, 390), M(920, 370)});
    EXPECT_EQ(30, column->scrollY);  // moved up by 30: content moved up to show what is below
    // The hit test agrees: "low" (at y 1000) is now hit 30 pixels higher.
    VantuWidget* hit = vantuWidgetAt(vantuGetPanels(), 920, 975);
    ASSERT_NE(nullptr, hit);
    EXPECT_STREQ("low", hit->name);
}

TEST_F(InputTest, DeletingTheGrabbedPanelEndsTheGrab) {
    // Firing on press makes the callback delete the strip in the middle of handling that press,
    // before any movement could use the grab.
    vantuSetWidgetFiresOnPress(vantuNewButton(vantuFindPanel("strip"), "killer", 200, 600, 5, 50, 50,
                                              nullptr, nullptr, deleteStrip),
                               1);
    logLines.clear();
    // The motions arrive as Drag with button 1 still held, not as Redraw: no scrollable panel is
    // grabbed any more. A grab kept on the deleted strip would make the first movement scroll
    // freed memory.
    feedAll({P(1, 210, 610), M(200, 610), M(190, 610), R(1, 190, 610)});
    EXPECT_EQ(nullptr, vantuFindPanel("strip"));
    const std::vector<std::string> expected = {"press:killer", "Button 210,610 k0 b1", "Drag 200,610 k0 b1",
                                               "Drag 190,610 k0 b1", "Button 190,610 k0 b0"};
    EXPECT_EQ(expected, logLines);
}

TEST_F(InputTest, WithoutAHandlerWidgetsAreStillPressed) {
    vantuSetEventHandler(nullptr);
    feedAll({P(1, 20, 20), R(1, 20, 20), P(1, 110, 20), R(1, 110, 20)});
    // With no handler this has no receiver, so it must return quietly and add no line.
    vantuSendRedrawEvent();
    const std::vector<std::string> expected = {"press:fire", "press:fire", "press:plain"};
    EXPECT_EQ(expected, logLines);
}

TEST_F(InputTest, NullRecordIsIgnored) {
    vantuHandleInput(nullptr);
    EXPECT_TRUE(logLines.empty());
    // Shows that the recorder is connected, so the empty log after the null record means that no
    // event was sent.
    vantuSendRedrawEvent();
    const std::vector<std::string> expected = {"Redraw 0,0 k0 b0"};
    EXPECT_EQ(expected, logLines);
}

TEST(WindowClock, CountsFromProcessStart) {
    double now = vantuTime();
    EXPECT_GE(now, 1.0);
    // Each test runs in a process of its own that began moments ago; a clock counted from boot
    // would read far more.
    EXPECT_LT(now, 60000.0);
    // Two readings may be equal, but the clock must not run backwards.
    EXPECT_GE(vantuTime(), now);
}

TEST(WindowLayer, NothingHappensBeforeAWindowExists) {
    // Starting at -1 proves that both sizes are written as 0 rather than left alone.
    int width = -1, height = -1;
    vantuPlatformWindowSize(&width, &height);
    EXPECT_EQ(0, width);
    EXPECT_EQ(0, height);
    // These two calls have no result to check; the test passes if they return without a window to
    // act on.
    vantuSetFullScreen(1);
    vantuSwapBuffers();
}

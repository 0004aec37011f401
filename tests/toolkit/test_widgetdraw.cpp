// The fly-in animation with an injected clock, the random scatter and the draw offset (no display).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/strings.h"
#include "toolkit/panel.h"
#include "toolkit/view.h"
#include "toolkit/widgetdraw.h"

namespace {

// Steps the fly-in offset of a widget by passing the clock in as a number, so the expected
// positions can be worked out exactly without a display. The fixture sets the shared view to 1024
// x 768, which the scatter ranges depend on, and makes a 50 x 40 image on no panel, so the
// teardown frees it separately from the panels. Setting or scattering an offset puts lastStepMs
// back to 0, the first step after that records the time, and later steps shrink the offset by rate
// times the gap in units of 100 ms. The draw offset is tested without the fixture.
struct FlyIn : ::testing::Test {
    VantuWidget* widget = nullptr;
    void SetUp() override {
        vantuGetView()->viewWidth = 1024;
        vantuGetView()->viewHeight = 768;
        widget = vantuNewImage(nullptr, "w", 100, 100, 1, 50, 40, nullptr);
        ASSERT_NE(widget, nullptr);
    }
    void TearDown() override {
        vantuFreeWidget(widget);
        vantuDeleteAllPanels();
    }
};

}  // namespace

TEST_F(FlyIn, ElapsedIsZeroOnTheFirstStepThenTheGap) {
    EXPECT_EQ(vantuWidgetElapsedAt(nullptr, 50.0f), 0.0f);
    EXPECT_EQ(vantuWidgetElapsedAt(widget, 1000.0f), 0.0f);
    EXPECT_EQ(widget->lastStepMs, 1000.0f);
    EXPECT_EQ(vantuWidgetElapsedAt(widget, 1033.0f), 33.0f);
    EXPECT_EQ(widget->lastStepMs, 1033.0f);
    vantuSetWidgetOffset(widget, 1, 2, 0.3f);
    EXPECT_EQ(widget->lastStepMs, 0.0f);
    // A lastStepMs of 0 means the clock has not started, so this answers 0 rather than 5000 - 1033
    // = 3967, and a new flight does not jump on its first frame.
    EXPECT_EQ(vantuWidgetElapsedAt(widget, 5000.0f), 0.0f);
}

TEST_F(FlyIn, ShrinksBy16AndAHalfPercentEvery33MsThenSnaps) {
    EXPECT_EQ(vantuSetWidgetOffset(widget, 300.0f, 0.0f, 0.5f), widget);
    float now = 10000.0f;
    vantuAnimateWidgetsAt(widget, now);  // the first step only records the clock
    EXPECT_EQ(widget->flyOffsetX, 300.0f);
    float expected = 300.0f;
    int frames = 0;
    // The cap on frames ends the loop if the offset never snaps to 0.
    while (widget->flyOffsetX != 0.0f && frames < 100) {
        now += 33.0f;
        vantuAnimateWidgetsAt(widget, now);
        frames++;
        // 33 ms is 0.33 of the 100 ms unit, so the first pass gives 300 - 300 x 0.5 x 0.33 =
        // 250.5.
        expected -= expected * 0.5f * 0.33f;
        if (expected > -3.0f && expected < 3.0f) expected = 0.0f;
        ASSERT_NEAR(widget->flyOffsetX, expected, 1e-3f) << "frame " << frames;
        EXPECT_EQ(widget->flyOffsetY, 0.0f);
    }
    // 300 x 0.835^n falls below 3 at n = 26.
    EXPECT_EQ(frames, 26);
    EXPECT_EQ(widget->flyOffsetX, 0.0f);
}

TEST_F(FlyIn, LongGapOvershootsThenShrinksAgain) {
    // Two seconds with the panel hidden: dt = 20, so rate 0.5 multiplies the offset by -9.
    vantuSetWidgetOffset(widget, 10.0f, -20.0f, 0.5f);
    vantuAnimateWidgetsAt(widget, 1000.0f);
    vantuAnimateWidgetsAt(widget, 3000.0f);
    EXPECT_FLOAT_EQ(widget->flyOffsetX, -90.0f);
    EXPECT_FLOAT_EQ(widget->flyOffsetY, 180.0f);
    // A gap of 100 ms gives a factor of 1 - 0.5 x 1 = 0.5, which halves both offsets and keeps
    // their signs.
    vantuAnimateWidgetsAt(widget, 3100.0f);
    EXPECT_FLOAT_EQ(widget->flyOffsetX, -45.0f);
    EXPECT_FLOAT_EQ(widget->flyOffsetY, 90.0f);
}

TEST_F(FlyIn, SnapsOnlyStrictlyInsideThreePixels) {
    struct Case {
        float offset, rate, gapMs, after;
    };
    const Case cases[] = {
        {6.0f, 0.5f, 100.0f, 3.0f},     // exactly 3 stays
        {-6.0f, 0.5f, 100.0f, -3.0f},
        {5.0f, 0.5f, 100.0f, 0.0f},     // 2.5 snaps
        {-5.0f, 0.5f, 100.0f, 0.0f},
        {100.0f, 0.0f, 100.0f, 100.0f},  // rate 0 never moves
        {2.0f, 0.0f, 100.0f, 0.0f},      // a small offset snaps at the next step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // Also restarts the clock; otherwise the step at 500 would be measured from the 600 where
        // the previous case ended.
        vantuSetWidgetOffset(widget, c.offset, 0.0f, c.rate);
        vantuAnimateWidgetsAt(widget, 500.0f);
        vantuAnimateWidgetsAt(widget, 500.0f + c.gapMs);
        EXPECT_FLOAT_EQ(widget->flyOffsetX, c.after);
    }
}

TEST_F(FlyIn, EveryWidgetOfTheListStepsVisibleOrNot) {
    VantuPanel* panel = vantuNewPanel("p", 0, 0, 1, 0, 0);
    VantuWidget* a = vantuNewImage(panel, "a", 0, 0, 1, 10, 10, nullptr);
    VantuWidget* b = vantuNewImage(panel, "b", 0, 0, 1, 10, 10, nullptr);
    vantuSetWidgetVisible(b, 0);
    vantuSetWidgetOffset(a, 100.0f, 0.0f, 0.5f);
    vantuSetWidgetOffset(b, 0.0f, 100.0f, 0.5f);
    // Takes the head of the panel's list and reaches both widgets through it, in one call.
    vantuAnimateWidgetsAt(panel->widgets, 100.0f);
    vantuAnimateWidgetsAt(panel->widgets, 200.0f);
    EXPECT_FLOAT_EQ(a->flyOffsetX, 50.0f);
    EXPECT_FLOAT_EQ(b->flyOffsetY, 50.0f);

    // A hidden panel's widgets neither step nor advance their clocks.
    vantuSetPanelVisible(panel, 0);
    vantuDrawPanel(panel);
    EXPECT_EQ(a->lastStepMs, 200.0f);
    EXPECT_FLOAT_EQ(a->flyOffsetX, 50.0f);
}

namespace {
// The shared sequence: state 1, times 214013 plus 2531011, bits 16 to 30.
struct Sequence {
    // Unsigned arithmetic wraps at 32 bits. The first state is 2745024, whose upper bits give 41,
    // so a range of -1024 to 974 yields about -1021.5.
    uint32_t state = 1;
    float next(float lo, float hi) {
        state = state * 214013u + 2531011u;
        return lo + (hi - lo) * ((float)((state >> 16) & 32767u) / 32767.0f);
    }
};
}  // namespace

TEST_F(FlyIn, ScatterDrawsXThenYThenRateFromTheSharedSequence) {
    vantuRandomReset();  // the sequence from its start, whatever ran before
    // Any value but 0 would do: it lets the check below see that scattering restarts the clock.
    widget->lastStepMs = 77.0f;
    EXPECT_EQ(vantuScatterWidget(widget), widget);
    Sequence s;
    EXPECT_FLOAT_EQ(widget->flyOffsetX, s.next(-1024.0f, 1024.0f - 50.0f));
    EXPECT_FLOAT_EQ(widget->flyOffsetY, s.next(-768.0f, 768.0f - 40.0f));
    EXPECT_FLOAT_EQ(widget->flyRate, s.next(0.5f, 0.9f));
    EXPECT_EQ(widget->lastStepMs, 0.0f);
    EXPECT_GE(widget->flyRate, 0.5f);
    EXPECT_LE(widget->flyRate, 0.9f);

    // Wider than twice the view: that range is reversed, answers 0 and draws nothing.
    VantuWidget* wide = vantuNewImage(nullptr, "wide", 0, 0, 1, 2100, 10, nullptr);
    testing::internal::CaptureStdout();
    vantuScatterWidget(wide);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "vantuRandom: bad values\n");
    EXPECT_EQ(wide->flyOffsetX, 0.0f);
    // The x range ran from -1024 down to 1024 - 2100 = -1076 and used up no number, so y takes the
    // next one in the sequence; had x consumed one, y and the rate would both be off by one draw.
    EXPECT_FLOAT_EQ(wide->flyOffsetY, s.next(-768.0f, 768.0f - 10.0f));
    EXPECT_FLOAT_EQ(wide->flyRate, s.next(0.5f, 0.9f));
    vantuFreeWidget(wide);

    EXPECT_EQ(vantuScatterWidget(nullptr), nullptr);
    EXPECT_EQ(vantuSetWidgetOffset(nullptr, 1, 1, 1), nullptr);
}

TEST(DrawOffset, SetAndGet) {
    int dx = -1, dy = -1;
    vantuSetDrawOffset(0, 0);
    vantuGetDrawOffset(&dx, &dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    vantuSetDrawOffset(12, -7);
    // Either pointer may be null. Both variables hold 0 here, so 12 and -7 can come only from
    // these two calls.
    vantuGetDrawOffset(&dx, nullptr);
    vantuGetDrawOffset(nullptr, &dy);
    EXPECT_EQ(dx, 12);
    EXPECT_EQ(dy, -7);
    vantuSetDrawOffset(0, 0);  // the other drawing tests draw without an offset
}

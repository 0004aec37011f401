// The kit's actions: the grammar of actions.tcl (word counts, pending delays, the 12 slots), the
// delay normalisation, the toggle's state changes, and the animation stepped with explicit clocks
// over a scene holding box models, read back through each model's instance.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/actions.h"
#include "app/paths.h"
#include "app/state.h"
#include "common/matrix.h"
#include "common/script.h"
#include "helper_appkit.h"
#include "scene/scene.h"

namespace {

// Turns the radians of atan2 into degrees; dividing by it takes whole degrees back to radians for
// cos and sin.
const float DegreesPerRadian = 180.0f / 3.14159265358979f;

// Each test gets a kit folder of its own and works on the one action record that actionsRecord()
// hands out. readActions fills that record from text; step and chainLength walk the chains afresh
// on each call, so they show the record as it stands.
class ActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The kit has a single part without children, because these tests need only a valid
        // database beside the actions.
        root = appTestMakeKit(appTestPartLine("Kit", "kit", 0));
        appTestReset(root);
    }
    // Reads text as actions.tcl, as start-up does but without the normalisation.
    void readActions(const std::string& text) {
        // Several tests read one text after another in a loop. Without this reset the slots and a
        // waiting delay of the previous text would leak into the next.
        appTestReset(root);
        // A failed ASSERT leaves only this helper, not the test that called it, so the checks
        // after the call still run.
        ASSERT_TRUE(appTestWriteKitFile(root, "actions.tcl", text));
        std::string path = pathKit("actions.tcl");
        ASSERT_EQ(scriptRead(path.c_str(), "#", 1, actionsOnLine, appState()), 1);
    }
    // Index 0 is the head of the slot's chain. The result is null for an empty slot or a chain
    // that is too short, but the slot itself is not checked and must lie within 0 to 11.
    ActionStep* step(int slot, int index = 0) {
        ActionStep* s = actionsRecord()->slots[slot];
        for (int i = 0; s && i < index; i++) s = s->next;
        return s;
    }
    int chainLength(int slot) {
        int n = 0;
        for (ActionStep* s = actionsRecord()->slots[slot]; s; s = s->next) n++;
        return n;
    }
    // The application's roots point at this folder for the whole test, so the string is a member
    // and not a local of SetUp.
    std::string root;
};

// An action line is "{", two words and a whole number above 0. The first word must be exactly "{",
// and "1.0" fails although its value is 1.
TEST_F(ActionsTest, ActionLinesNeedExactlyFourWordsAndAPositiveIntCount) {
    struct Case {
        const char* line;
        int isAction;
    };
    const Case cases[] = {
        {"{ Open lid 1", 1},  {"{ a b 7", 1},       {"{ a b 1 x", 0}, {"{ a 1", 0},
        {"{ a b 0", 0},       {"{ a b -1", 0},      {"{ a b 1.0", 0}, {"{ a b one", 0},
        {"x a b 1", 0},       {"{{ a b 1", 0},
    };
    for (const Case& c : cases) {
        // The step after it is kept only when an action line came first.
        readActions(std::string(c.line) + "\ns xyz lid 90 0 0 0 0 0 e\n");
        // The count covers slots that hold a chain, so it is the step line behind the action line
        // that raises it to 1.
        EXPECT_EQ(actionsRecord()->count, c.isAction) << c.line;
    }
}

// The keyword fixes the number of words, with the leading s and the closing e counted: 10 for xyz
// and move, 11 for txyz, 12 for axis, 4 for also and noreverse. Keywords are case-sensitive.
TEST_F(ActionsTest, StepLinesNeedTheirKeywordsWordCount) {
    struct Case {
        const char* line;
        int kind;  // 0: no step
    };
    const Case cases[] = {
        {"s xyz lid 90 0 0 0 0 0 e", ActionXyz},
        {"s xyz lid 90 0 0 0 0 e", 0},
        {"s xyz lid 90 0 0 0 0 0 0 e", 0},
        {"s txyz lid 90 0 0 0 0 0 8 e", ActionTxyz},
        {"s txyz lid 90 0 0 0 0 0 e", 0},
        {"s axis lid 90 0 0 0 0 0 1 2 e", ActionAxis},
        {"s axis lid 90 0 0 0 0 0 1 e", 0},
        {"s move lid 1 2 3 0 0 0 e", ActionMove},
        {"s move lid 1 2 3 0 0 e", 0},
        {"s also lid e", ActionAlso},
        {"s also lid", 0},
        {"s noreverse x e", ActionNoReverse},
        {"s noreverse x e f", 0},
        {"s XYZ lid 90 0 0 0 0 0 e", 0},
        {"s spin lid 90 0 0 0 0 0 e", 0},
    };
    for (const Case& c : cases) {
        readActions(std::string("{ a b 1\n") + c.line + "\n");
        if (c.kind == 0) {
            // The action line itself is good in each case, yet a rejected step leaves the slot
            // without a chain and so the count at 0.
            EXPECT_EQ(actionsRecord()->count, 0) << c.line;
            EXPECT_EQ(step(0), nullptr) << c.line;
            continue;
        }
        ASSERT_EQ(actionsRecord()->count, 1) << c.line;
        // The checks below dereference the step, so a missing one must end the test here.
        ASSERT_NE(step(0), nullptr) << c.line;
        EXPECT_EQ(step(0)->kind, c.kind) << c.line;
        EXPECT_EQ(step(0)->playState, PlayAtStart) << c.line;
        // The third word is stored as the layer whatever the kind, so a noreverse step carries its
        // placeholder "x" there.
        EXPECT_STREQ(step(0)->layer, c.kind == ActionNoReverse ? "x" : "lid") << c.line;
    }
}

// Words are counted from 0: in "s axis lid 10" the 10 is word 3 and becomes values[0]. Six amounts
// come first; txyz adds one point id in values[6], axis two in values[6] and values[7].
TEST_F(ActionsTest, StepValuesComeFromWordThreeOn) {
    readActions("{ a b 1\n"
                "s axis lid 10 20.5 -30 4 5 6 7 8 e\n"
                "s txyz cap 1 2 3 4 5 6 9 e\n"
                "s xyz knob 1 two 3 4 5 6 e\n");
    const float axis[8] = {10, 20.5f, -30, 4, 5, 6, 7, 8};
    for (int i = 0; i < 8; i++) EXPECT_FLOAT_EQ(step(0, 0)->values[i], axis[i]) << i;
    // The 9 is the pivot point id. The last entry is 0 because a txyz line has no eighth number,
    // and the closing e must not be read as one.
    const float txyz[8] = {1, 2, 3, 4, 5, 6, 9, 0};
    for (int i = 0; i < 8; i++) EXPECT_FLOAT_EQ(step(0, 1)->values[i], txyz[i]) << i;
    EXPECT_FLOAT_EQ(step(0, 2)->values[1], 0.0f);  // a word that is no number reads as 0
    EXPECT_FLOAT_EQ(step(0, 2)->values[6], 0.0f);  // xyz reads no pivot
    // One chain holds steps of different kinds, in the order of their lines.
    EXPECT_EQ(chainLength(0), 3);
}

TEST_F(ActionsTest, StepsBeforeTheFirstActionAreIgnored) {
    readActions("s xyz early 90 0 0 0 0 0 e\n"
                "{ a b 1\n"
                "s xyz lid 90 0 0 0 0 0 e\n");
    // The early step neither opens a slot nor waits for the action that follows, so slot 0 holds
    // lid alone.
    EXPECT_EQ(actionsRecord()->count, 1);
    EXPECT_EQ(chainLength(0), 1);
    EXPECT_STREQ(step(0)->layer, "lid");
}

TEST_F(ActionsTest, ADelayLineActsOnTheNextStepLineOnly) {
    // A set line or an action line lets a waiting delay pass: 10/20 reaches afterSet, and 11/22
    // crosses into the second action. An unknown line or a malformed step uses the delay up, so
    // the next good step gets 0. A delay line one word short also discards the one before it
    // (14/28), and of two good delay lines in a row the later counts (17/34).
    readActions("{ a b 1\n"
                "d delay 45 1 30 2 e\n"
                "s xyz first 90 0 0 0 0 0 e\n"
                "s xyz second 90 0 0 0 0 0 e\n"
                "d delay 10 0 20 0 e\n"
                "set speed 2\n"
                "s xyz afterSet 90 0 0 0 0 0 e\n"
                "d delay 11 0 22 0 e\n"
                "{ c d 1\n"
                "s xyz afterAction 90 0 0 0 0 0 e\n"
                "d delay 12 0 24 0 e\n"
                "something else here\n"
                "s xyz afterOther 90 0 0 0 0 0 e\n"
                "d delay 13 0 26 0 e\n"
                "s xyz bad 90 0 0 e\n"
                "s xyz afterBadStep 90 0 0 0 0 0 e\n"
                "d delay 14 0 28 0 e\n"
                "d delay 15 0 30 e\n"
                "s xyz afterShortDelay 90 0 0 0 0 0 e\n"
                "d delay 16 0 32 0 e\n"
                "d delay 17 0 34 0 e\n"
                "s xyz afterTwoDelays 90 0 0 0 0 0 e\n");
    struct Expect {
        int slot, index;
        const char* layer;
        float forward, backward;
    };
    // Of a delay line's four numbers the first becomes the forward delay and the third the
    // backward one, so "45 1 30 2" gives 45 and 30. The values are still as written, because
    // readActions does not normalise.
    const Expect expects[] = {
        {0, 0, "first", 45, 30},       {0, 1, "second", 0, 0},          {0, 2, "afterSet", 10, 20},
        {1, 0, "afterAction", 11, 22}, {1, 1, "afterOther", 0, 0},      {1, 2, "afterBadStep", 0, 0},
        {1, 3, "afterShortDelay", 0, 0}, {1, 4, "afterTwoDelays", 17, 34},
    };
    ASSERT_EQ(actionsRecord()->count, 2);
    for (const Expect& e : expects) {
        ActionStep* s = step(e.slot, e.index);
        ASSERT_NE(s, nullptr) << e.layer;
        EXPECT_STREQ(s->layer, e.layer);
        EXPECT_FLOAT_EQ(s->forwardDelay, e.forward) << e.layer;
        EXPECT_FLOAT_EQ(s->backwardDelay, e.backward) << e.layer;
        EXPECT_FLOAT_EQ(s->delayCounter, 0.0f) << e.layer;
    }
    // Five and not six: the malformed step "bad" left nothing in the chain.
    EXPECT_EQ(chainLength(1), 5);
}

// Fourteen actions are offered, each with two steps named after its number, so that a step landing
// in the wrong slot shows by its name or by the chain's length.
TEST_F(ActionsTest, TwelveSlotsAtMost) {
    std::string text;
    for (int i = 1; i <= 14; i++) {
        text += "{ action " + std::to_string(i) + " 1\n";
        text += "s xyz l" + std::to_string(i) + " 90 0 0 0 0 0 e\n";
        text += "s move m" + std::to_string(i) + " 1 0 0 0 0 0 e\n";
    }
    readActions(text);
    EXPECT_EQ(actionsRecord()->count, 12);
    for (int slot = 0; slot < 12; slot++) {
        // For slot 11 a length of 2 also shows that the steps of actions 13 and 14 were not hung
        // on the last chain.
        EXPECT_EQ(chainLength(slot), 2) << slot;
        EXPECT_EQ(std::string(step(slot, 0)->layer), "l" + std::to_string(slot + 1));
        EXPECT_EQ(std::string(step(slot, 1)->layer), "m" + std::to_string(slot + 1));
    }
    // The 13th and 14th actions' steps went nowhere; the toggles and the pass stay in range.
    actionsToggle(12, 10.0f);
    actionsToggle(11, 10.0f);
    EXPECT_EQ(step(11)->playState, PlayForward);
    actionsNormaliseDelays();
    actionsReset();
    EXPECT_EQ(step(11)->playState, PlayAtStart);
}

TEST_F(ActionsTest, AnActionWithoutStepsLeavesItsSlotEmpty) {
    readActions("{ empty a 1\n"
                "{ full b 1\n"
                "s xyz lid 90 0 0 0 0 0 e\n");
    // The action without steps still takes slot 0, which is why the next action's step is found in
    // slot 1.
    EXPECT_EQ(actionsRecord()->slots[0], nullptr);
    ASSERT_NE(actionsRecord()->slots[1], nullptr);
    EXPECT_STREQ(step(1)->layer, "lid");
    // Slots holding a chain are counted, so the loops stop before the filled slot 1.
    EXPECT_EQ(actionsRecord()->count, 1);
    actionsToggle(1, 5.0f);
    EXPECT_EQ(step(1)->playState, PlayAtStart);
}

// Each step is divided by its own largest amount, sign ignored: rot has 90, so 45 becomes 0.5 and
// 30 becomes 1/3; neg has -180, so 45 becomes 0.25 and 90 becomes 0.5. A delay then counts in the
// same unit as progress, where 1 is a whole run.
TEST_F(ActionsTest, NormaliseDividesDelaysByTheLargestAmount) {
    readActions("{ a b 1\n"
                "d delay 45 0 30 0 e\n"
                "s xyz rot 90 10 -20 0 0 0 e\n"
                "d delay 45 0 90 0 e\n"
                "s xyz neg 10 -180 0 0 0 0 e\n"
                "d delay 5 0 6 0 e\n"
                "s move still 0 0 0 0 0 0 e\n"
                "d delay 7 0 8 0 e\n"
                "s also other e\n");
    actionsNormaliseDelays();
    EXPECT_FLOAT_EQ(step(0, 0)->forwardDelay, 0.5f);
    EXPECT_FLOAT_EQ(step(0, 0)->backwardDelay, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(step(0, 1)->forwardDelay, 0.25f);
    EXPECT_FLOAT_EQ(step(0, 1)->backwardDelay, 0.5f);
    EXPECT_FLOAT_EQ(step(0, 2)->forwardDelay, 5.0f);  // no amounts: kept
    EXPECT_FLOAT_EQ(step(0, 2)->backwardDelay, 6.0f);
    // An also step has no amounts of its own, so nothing divides its delay.
    EXPECT_FLOAT_EQ(step(0, 3)->forwardDelay, 7.0f);
}

TEST_F(ActionsTest, ToggleChangesEveryStepOfItsSlot) {
    readActions("{ a b 1\n"
                "s xyz p 90 0 0 0 0 0 e\n"
                "s xyz q 90 0 0 0 0 0 e\n"
                "s xyz r 90 0 0 0 0 0 e\n"
                "s xyz s 90 0 0 0 0 0 e\n"
                "{ c d 1\n"
                "s xyz other 90 0 0 0 0 0 e\n");
    // Entry i of both tables belongs to step i: rest and backward go forward, forward and the end
    // go backward. All four sit in one slot to show that each step turns by its own state, not by
    // that of the first.
    const int32_t from[4] = {PlayAtStart, PlayForward, PlayAtEnd, PlayBackward};
    const int32_t to[4] = {PlayForward, PlayBackward, PlayBackward, PlayForward};
    for (int i = 0; i < 4; i++) {
        step(0, i)->playState = from[i];
        // The steps get 0, 0.25, 0.5 and 0.75, so a toggle that restarted or completed a step
        // would show in the progress check below.
        step(0, i)->progress = 0.25f * (float)i;
        step(0, i)->delayCounter = 3.0f;
        step(0, i)->lastTime = 1.0f;
    }
    actionsToggle(0, 500.0f);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(step(0, i)->playState, to[i]) << i;
        EXPECT_FLOAT_EQ(step(0, i)->lastTime, 500.0f) << i;
        EXPECT_FLOAT_EQ(step(0, i)->delayCounter, 0.0f) << i;
        EXPECT_FLOAT_EQ(step(0, i)->progress, 0.25f * (float)i) << i;  // reversed where it is
    }
    EXPECT_EQ(step(1)->playState, PlayAtStart);
    // With two actions read, slot 2 is the first beyond them. The unchanged 500 in slot 0 shows
    // that none of these calls fell back to another slot.
    for (int32_t slot : {-1, 2, 12, 1000}) actionsToggle(slot, 600.0f);
    EXPECT_EQ(step(1)->playState, PlayAtStart);
    EXPECT_FLOAT_EQ(step(0)->lastTime, 500.0f);

    // The steps are now partly forward and partly backward, with differing progress; the reset
    // must bring them all to rest.
    actionsReset();
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(step(0, i)->playState, PlayAtStart) << i;
        EXPECT_FLOAT_EQ(step(0, i)->progress, 0.0f) << i;
    }
}

// ---- Animation ------------------------------------------------------------------

class AnimateTest : public ActionsTest {
protected:
    void SetUp() override {
        // The base class creates the folder that the models below are written to, so it must run
        // first.
        ActionsTest::SetUp();
        // lid: (0, 0, 0) to (2, 1, 1), point 8 at (2, 1, 1); knob: (5, 5, 5) to (6, 7, 8).
        ASSERT_TRUE(appTestWriteKitFile(root, "lid.mod", appTestBoxModel("body", 0, 0, 0, 2, 1, 1, 1, 1, 1)));
        ASSERT_TRUE(appTestWriteKitFile(root, "knob.mod", appTestBoxModel("body", 5, 5, 5, 6, 7, 8, 1, 0, 0)));
        // The part cap exists only under its prefixed file name; there is no cap.mod.
        ASSERT_TRUE(appTestWriteKitFile(root, "l_cap.mod", appTestBoxModel("body", 0, 0, 0, 1, 1, 1, 0, 1, 0)));
    }
    // Reads the actions, starts the scene and loads the named models; normalises as start-up does.
    void start(const std::string& actions, const std::vector<std::string>& models) {
        // Reading the actions resets the application and frees its scene, so the models must be
        // loaded after it; loaded earlier they would be lost.
        readActions(actions);
        actionsNormaliseDelays();
        // Steps and instance() find a model by its file name without ".mod"; the layer inside
        // these box models is called body.
        for (const std::string& m : models) ASSERT_GT(appTestLoadKitModel(m + ".mod"), 0) << m;
    }
    SceneInstance* instance(const char* name) {
        SceneContext* scene = appState()->scene;
        int32_t id = sceneFindIdByName(scene, name);
        // Null when no model has that name. turnAboutX and place use the result unchecked, so they
        // need a loaded model.
        return id ? sceneModelInstance(scene, sceneFindModel(scene, id)) : nullptr;
    }
    // The model's turn about x in degrees, from where its rotation takes the y axis.
    float turnAboutX(const char* name) {
        const float y[3] = {0, 1, 0};
        float out[3];
        vantuMatTransformPoint(&instance(name)->rotation, y, out);
        // A turn of 40 degrees takes the y axis to y = 0.766 and z = 0.643 or -0.643, and atan2
        // gives 40 for both. Dropping the sign of z means that the direction of the turn is not
        // tested.
        return std::atan2(std::fabs(out[2]), out[1]) * DegreesPerRadian;
    }
    // Where the model's instance puts a point of the model.
    void place(const char* name, float x, float y, float z, float* out) {
        const float in[3] = {x, y, z};
        // The full matrix holds the pivot's shift as well as the turn, while turnAboutX looks at
        // the rotation alone.
        vantuMatTransformPoint(&instance(name)->matrix, in, out);
    }
    // Animation passes every `step` ms from `from` (exclusive) to `to` (inclusive).
    void run(float from, float to, float step = 10.0f) {
        // The start is left out because a toggle or an earlier run has already set the steps'
        // clock to it. The small margin keeps the last pass when the float sum ends slightly above
        // `to`.
        for (float t = from + step; t <= to + 0.001f; t += step) actionsAnimateAt(t);
    }
};

TEST_F(AnimateTest, ATurnReachesItsEndAfterAbout667MsInWholeDegrees) {
    start("{ a b 1\ns xyz lid 90 0 0 0 0 0 e\n", {"lid"});
    ActionStep* s = step(0);
    // The toggle stores its time as the step's last time, so the first pass measures from the
    // press.
    actionsToggle(0, 1000.0f);
    actionsAnimateAt(1000.0f);  // no time has passed: nothing
    EXPECT_FLOAT_EQ(s->progress, 0.0f);

    // Progress grows by 0.0015 per ms: 300 ms give 0.45, and a full run takes about 667 ms. The
    // fraction of a degree is cut off, not rounded.
    actionsAnimateAt(1300.0f);  // progress 0.45: 40.5 degrees, applied as 40
    EXPECT_NEAR(s->progress, 0.45f, 1e-4f);
    EXPECT_NEAR(turnAboutX("lid"), 40.0f, 1e-3f);
    VantuMatrix expected;
    vantuMatFromRotationText(&expected, "40", "0", "0");
    for (int i = 0; i < 16; i++) EXPECT_NEAR(instance("lid")->rotation.m[i], expected.m[i], 1e-5f) << i;

    actionsAnimateAt(1660.0f);  // 0.99: 89.1 degrees, still playing
    EXPECT_EQ(s->playState, PlayForward);
    EXPECT_NEAR(turnAboutX("lid"), 89.0f, 1e-3f);
    // 668 ms would give 1.002; progress is held at 1, so the end pose is exactly 90 degrees.
    actionsAnimateAt(1668.0f);  // past 1: the end pose
    EXPECT_EQ(s->playState, PlayAtEnd);
    EXPECT_FLOAT_EQ(s->progress, 1.0f);
    EXPECT_NEAR(turnAboutX("lid"), 90.0f, 1e-3f);
    actionsAnimateAt(2500.0f);  // at its end it stays
    EXPECT_EQ(s->playState, PlayAtEnd);
    EXPECT_NEAR(turnAboutX("lid"), 90.0f, 1e-3f);

    // Pressed again it turns back and rests at 0.
    actionsToggle(0, 3000.0f);
    EXPECT_EQ(s->playState, PlayBackward);
    actionsAnimateAt(3300.0f);
    EXPECT_NEAR(turnAboutX("lid"), 49.0f, 1e-3f);  // progress 0.55: 49.5
    // 700 ms back would take progress from 1 to -0.05; it stops at 0.
    actionsAnimateAt(3700.0f);
    EXPECT_EQ(s->playState, PlayAtStart);
    EXPECT_FLOAT_EQ(s->progress, 0.0f);
    EXPECT_NEAR(turnAboutX("lid"), 0.0f, 1e-3f);
}

TEST_F(AnimateTest, ForwardAndBackwardDelaysWaitInProgressUnits) {
    // d0 45 and d2 90 of a 90-degree turn: wait 0.5 (about 333 ms) forward, 1.0 (667 ms) back.
    start("{ a b 1\nd delay 45 0 90 0 e\ns xyz lid 90 0 0 0 0 0 e\n", {"lid"});
    ActionStep* s = step(0);
    actionsToggle(0, 0.0f);
    // -1 means not seen yet, so each variable keeps the first pass at which its condition held.
    float firstTurn = -1, end = -1;
    for (float t = 10.0f; t <= 1200.0f; t += 10.0f) {
        actionsAnimateAt(t);
        // Turns are applied in whole degrees, so half a degree separates 0 from the first visible
        // 1. That one needs progress 1/90, about 7 ms beyond the wait, so it shows near 341 ms.
        if (firstTurn < 0 && turnAboutX("lid") > 0.5f) firstTurn = t;
        if (end < 0 && s->playState == PlayAtEnd) end = t;
    }
    EXPECT_GT(firstTurn, 330.0f);
    EXPECT_LE(firstTurn, 360.0f);
    // 333 ms of waiting and 667 ms of turning end at about 1000 ms; the bounds leave room for the
    // 10 ms passes.
    EXPECT_GT(end, 990.0f);
    EXPECT_LE(end, 1020.0f);

    actionsToggle(0, 2000.0f);
    // The wait back lasts until about 2667, so at 2600 the step already counts as playing backward
    // while the lid has not moved.
    run(2000.0f, 2600.0f);
    EXPECT_EQ(s->playState, PlayBackward);
    EXPECT_NEAR(turnAboutX("lid"), 90.0f, 1e-3f);  // still waiting
    run(2600.0f, 2800.0f);
    // At 2800 the lid has been turning for about 133 ms, progress 0.8, and stands near 72 degrees.
    EXPECT_LT(turnAboutX("lid"), 89.5f);
    run(2800.0f, 3500.0f);
    EXPECT_EQ(s->playState, PlayAtStart);
}

TEST_F(AnimateTest, APressHalfwaySendsTheStepBackFromWhereItIs) {
    start("{ a b 1\ns xyz lid 90 0 0 0 0 0 e\n", {"lid"});
    ActionStep* s = step(0);
    actionsToggle(0, 0.0f);
    // 340 ms give 0.51, which is 45.9 degrees cut to 45.
    run(0.0f, 340.0f);  // progress 0.51: 45 degrees
    EXPECT_NEAR(turnAboutX("lid"), 45.0f, 1e-3f);
    actionsToggle(0, 340.0f);
    run(340.0f, 440.0f);  // back by 0.15: 0.36, 32.4 degrees
    EXPECT_EQ(s->playState, PlayBackward);
    EXPECT_NEAR(s->progress, 0.36f, 1e-3f);
    EXPECT_NEAR(turnAboutX("lid"), 32.0f, 1e-3f);
    actionsToggle(0, 440.0f);  // and forward again from there
    run(440.0f, 540.0f);
    // 100 ms are worth 0.15, so 0.36 climbs back to 0.51; neither press made the progress jump.
    EXPECT_NEAR(s->progress, 0.51f, 1e-3f);
}

TEST_F(AnimateTest, StepsAfterNoReverseReturnToRestWhenTheyFinish) {
    ASSERT_TRUE(appTestWriteKitFile(root, "base.mod", appTestBoxModel("body", 0, 0, 0, 1, 1, 1, 1, 1, 1)));
    start("{ a b 1\n"
          "s xyz base 90 0 0 0 0 0 e\n"
          "s noreverse x e\n"
          "s xyz lid 90 0 0 0 0 0 e\n",
          {"base", "lid"});
    actionsToggle(0, 0.0f);
    run(0.0f, 610.0f);
    EXPECT_NEAR(turnAboutX("lid"), 82.0f, 1e-3f);  // progress 0.915
    run(610.0f, 700.0f);
    // The marker is a step of the chain itself, at index 1, so base is index 0 and lid index 2.
    EXPECT_EQ(step(0, 0)->playState, PlayAtEnd);  // before the marker: stays at its end
    EXPECT_NEAR(turnAboutX("base"), 90.0f, 1e-3f);
    EXPECT_EQ(step(0, 2)->playState, PlayAtStart);
    EXPECT_FLOAT_EQ(step(0, 2)->progress, 0.0f);
    EXPECT_NEAR(turnAboutX("lid"), 0.0f, 1e-3f);
    // The next press plays it forward once more.
    actionsToggle(0, 1000.0f);
    // One press now sends the two steps opposite ways, since base rests at its end and lid at its
    // start.
    EXPECT_EQ(step(0, 2)->playState, PlayForward);
    EXPECT_EQ(step(0, 0)->playState, PlayBackward);
}

TEST_F(AnimateTest, AlsoRepeatsAPivotTurnOnItsOwnModel) {
    // lid turns about its point 8, (2, 1, 1); knob follows about the same point, not its own point 8.
    start("{ a b 1\ns txyz lid 90 0 0 0 0 0 8 e\ns also knob e\n", {"lid", "knob"});
    actionsToggle(0, 0.0f);
    actionsAnimateAt(500.0f);  // progress 0.75: 67.5 degrees, applied as 67
    SceneInstance* lid = instance("lid");
    SceneInstance* knob = instance("knob");
    // The also step has no angles of its own; its model takes the rotation of the step before it.
    for (int i = 0; i < 16; i++) EXPECT_NEAR(knob->rotation.m[i], lid->rotation.m[i], 1e-5f) << i;
    float out[3];
    // The lid's pivot is the one place that must stay fixed under the knob's matrix too.
    place("knob", 2, 1, 1, out);
    EXPECT_NEAR(out[0], 2.0f, 1e-4f);
    EXPECT_NEAR(out[1], 1.0f, 1e-4f);
    EXPECT_NEAR(out[2], 1.0f, 1e-4f);
    place("knob", 6, 7, 8, out);  // the knob's own point 8 is carried round
    EXPECT_GT(std::fabs(out[1] - 7.0f) + std::fabs(out[2] - 8.0f), 1.0f);
    // 67 whole degrees about x through the pivot: (2, 2, 1) goes to (2, 1 + cos 67, 1 + sin 67).
    place("lid", 2, 2, 1, out);
    // The point starts one unit from the pivot along y, so it ends cos 67 = 0.391 off along y and
    // sin 67 = 0.921 off along z. The absolute values leave the direction open.
    EXPECT_NEAR(out[0], 2.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(out[1] - 1.0f), std::cos(67.0f / DegreesPerRadian), 1e-4f);
    EXPECT_NEAR(std::fabs(out[2] - 1.0f), std::sin(67.0f / DegreesPerRadian), 1e-4f);
}

TEST_F(AnimateTest, AnAxisTurnKeepsThePointsOfItsAxis) {
    // hinge: (1, 1, 1) to (3, 2, 2); its points 1 (1, 1, 1) and 2 (3, 1, 1) span an axis parallel to x,
    // and the turn of 90 about z of the axis frame is a quarter turn about that axis.
    ASSERT_TRUE(appTestWriteKitFile(root, "hinge.mod", appTestBoxModel("body", 1, 1, 1, 3, 2, 2, 1, 1, 1)));
    // The last two numbers, 1 and 2, are ids of the model's points that span the axis, not
    // amounts.
    start("{ a b 1\ns axis hinge 0 0 90 0 0 0 1 2 e\n", {"hinge"});
    actionsToggle(0, 0.0f);
    // 700 ms are more than a full run, so a single pass reaches the end pose.
    actionsAnimateAt(700.0f);
    EXPECT_EQ(step(0)->playState, PlayAtEnd);
    float out[3];
    // Point 2 lies on the axis and must not move.
    place("hinge", 3, 1, 1, out);
    EXPECT_NEAR(out[0], 3.0f, 1e-4f);
    EXPECT_NEAR(out[1], 1.0f, 1e-4f);
    EXPECT_NEAR(out[2], 1.0f, 1e-4f);
    place("hinge", 2, 2, 1, out);  // one unit off the axis along y ends one unit off it along z
    EXPECT_NEAR(out[0], 2.0f, 1e-4f);
    EXPECT_NEAR(out[1], 1.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(out[2] - 1.0f), 1.0f, 1e-4f);
}

TEST_F(AnimateTest, AMoveSetsTheTranslation) {
    start("{ a b 1\ns move lid 4 0 -2 0 0 0 e\n", {"lid"});
    actionsToggle(0, 0.0f);
    actionsAnimateAt(400.0f);  // progress 0.6
    SceneInstance* lid = instance("lid");
    // Moves are not cut to whole units as turns are: 0.6 of 4 is 2.4 and 0.6 of -2 is -1.2.
    EXPECT_NEAR(lid->translation[0], 2.4f, 1e-4f);
    EXPECT_NEAR(lid->translation[1], 0.0f, 1e-4f);
    EXPECT_NEAR(lid->translation[2], -1.2f, 1e-4f);
    actionsAnimateAt(800.0f);
    lid = instance("lid");
    EXPECT_NEAR(lid->translation[0], 4.0f, 1e-5f);
    EXPECT_NEAR(lid->translation[2], -2.0f, 1e-5f);
    actionsToggle(0, 1000.0f);
    // A single pass longer than the run brings the part back to exactly no shift.
    actionsAnimateAt(1700.0f);
    lid = instance("lid");
    EXPECT_NEAR(lid->translation[0], 0.0f, 1e-5f);
    EXPECT_NEAR(lid->translation[2], 0.0f, 1e-5f);
}

TEST_F(AnimateTest, AnUnbuiltPartIsFoundWithItsPrefix) {
    start("{ a b 1\ns xyz cap 90 0 0 0 0 0 e\n", {"l_cap"});
    // The step names cap and only l_cap is loaded; the toggle works on steps alone, and the model
    // is looked for during the pass.
    actionsToggle(0, 0.0f);
    actionsAnimateAt(300.0f);
    EXPECT_NEAR(turnAboutX("l_cap"), 40.0f, 1e-3f);
}

TEST_F(AnimateTest, AStepWithoutAModelWaitsWithItsClock) {
    start("{ a b 1\ns xyz lid 90 0 0 0 0 0 e\n", {});
    actionsToggle(0, 0.0f);
    actionsAnimateAt(300.0f);
    // The clock still shows the press at 0: a pass that finds no model must not use up its time.
    EXPECT_FLOAT_EQ(step(0)->lastTime, 0.0f);
    EXPECT_FLOAT_EQ(step(0)->progress, 0.0f);
    // The model goes into the running scene without start(), whose reset would drop the toggled
    // step.
    ASSERT_GT(appTestLoadKitModel("lid.mod"), 0);
    actionsAnimateAt(400.0f);  // the time since the press counts at once
    // All 400 ms since the press count, giving 0.6; had the pass at 300 moved the clock, only 0.15
    // would show.
    EXPECT_NEAR(step(0)->progress, 0.6f, 1e-4f);
    EXPECT_NEAR(turnAboutX("lid"), 54.0f, 1e-3f);
}

}  // namespace

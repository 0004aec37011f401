// The build flow's pieces that need no window: the random range on the shared sequence, the move
// handle's scale, the start of a placement over real models, the snap rule of a move, the child
// loader and the plain model move. No case lets the last axis snap (that glues, which draws).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/build.h"
#include "app/parts.h"
#include "app/startup.h"
#include "app/state.h"
#include "common/strings.h"
#include "helper_appkit.h"
#include "scene/scene.h"
#include "scene/select.h"
#include "toolkit/view.h"

namespace {

// ---- The shared random sequence ----------------------------------------------
// The generator's rule, from the state it starts with: the test restarts the generator and says
// what the next draws are.
struct Sequence {
    uint32_t state;
    int next() {
        state = state * 214013u + 2531011u;
        return (int)((state >> 16) & 32767u);
    }
};

Sequence restartSequence() {
    vantuRandomReset();
    return Sequence{1};
}

float rangeOf(float lo, float hi, int r) {
    float t = (float)r / 32767.0f;
    return lo + (hi - lo) * t;
}

TEST(RandomRange, FollowsTheSharedSequenceWithTheBoundsInOrder) {
    Sequence seq = restartSequence();
    for (int i = 0; i < 300; i++) {
        int r = seq.next();
        switch (i % 3) {
            case 0: EXPECT_FLOAT_EQ(buildRandomRange(-5.0f, 3.0f), rangeOf(-5.0f, 3.0f, r)) << i; break;
            case 1: EXPECT_FLOAT_EQ(buildRandomRange(3.0f, -5.0f), rangeOf(-5.0f, 3.0f, r)) << i; break;
            default: EXPECT_EQ(vantuRandomNext(), r) << i; break;  // one sequence for both
        }
    }
    // Equal bounds give the bound and still draw.
    int r = seq.next();
    (void)r;
    EXPECT_FLOAT_EQ(buildRandomRange(2.0f, 2.0f), 2.0f);
    EXPECT_EQ(vantuRandomNext(), seq.next());
}

TEST(RandomRange, BothEndsOccur) {
    float lowest = 100, highest = -100;
    for (int i = 0; i < 400000 && (lowest > -1.5f || highest < 2.5f); i++) {
        float v = buildRandomRange(2.5f, -1.5f);
        ASSERT_GE(v, -1.5f);
        ASSERT_LE(v, 2.5f);
        if (v < lowest) lowest = v;
        if (v > highest) highest = v;
    }
    EXPECT_EQ(lowest, -1.5f);
    EXPECT_EQ(highest, 2.5f);
}

TEST(HandleScale, ALargerHandleShrinksToTheRange) {
    struct Case {
        float part, handle, scale;
    };
    const Case cases[] = {
        {1, 2, 0.625f},     // r 0.5
        {1, 10, 0.3125f},   // r raised to 0.25
        {1, 4, 0.3125f},    // r exactly 0.25
        {1, 5, 0.3125f},
        {0.9f, 1, 1.125f},
        {1, 1, 1.0f},       // r 1: no scaling
        {2, 1, 1.0f},       // a handle smaller than the part keeps its size
        {0, 1, 0.3125f},    // no part model: smallest handle
        {1, 0, 1.0f},       // no handle model
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(buildHandleScale(c.part, c.handle), c.scale) << c.part << " / " << c.handle;
    EXPECT_FLOAT_EQ(buildSnapTolerance(150.0f), 1.5f);
}

// ---- Placing -------------------------------------------------------------------

class BuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        root = appTestMakeKit(appTestPartLine("Kit", "kit", 3) + appTestPartLine("Gear", "gear", 0) +
                              appTestPartLine("A", "a", 0) + appTestPartLine("B", "b", 0));
        // gear: (0, 0, 0) to (2, 1, 1), centre (1, 0.5, 0.5), largest extent 2.
        ASSERT_TRUE(appTestWriteKitFile(root, "gear.mod", appTestBoxModel("body", 0, 0, 0, 2, 1, 1, 1, 1, 1)));
        appTestReset(root);
        ASSERT_EQ(startupReadKitFiles(), 1);
    }
    AppState* state() { return appState(); }
    PartNode* find(const char* id) { return partsFind(appState(), id); }
    SceneInstance* instance(int32_t id) {
        SceneContext* scene = appState()->scene;
        return sceneModelInstance(scene, sceneFindModel(scene, id));
    }
    std::string root;
};

TEST_F(BuildTest, PlacingScalesTheHandleToThePart) {
    struct Case {
        float arm;        // half length of the handle's arms: its largest extent is 2 x arm
        float scale;      // the handle's scale
        float distance;   // arm x 1.2 x scale
    };
    const Case cases[] = {{2.0f, 0.625f, 1.5f}, {20.0f, 0.3125f, 7.5f}, {0.5f, 1.0f, 0.6f}};
    for (const Case& c : cases) {
        appTestReset(root);
        ASSERT_EQ(startupReadKitFiles(), 1);
        ASSERT_TRUE(appTestWriteKitFile(root, "axis.mod", appTestAxisModel(c.arm)));
        AppState* s = state();
        s->difficulty = 0;
        buildStartPlacing(find("gear"));
        ASSERT_GT(buildRecord()->gizmoModel, 0) << c.arm;
        ASSERT_GT(s->partModel, 0) << c.arm;
        SceneInstance* handle = instance(buildRecord()->gizmoModel);
        for (float k : handle->scale) EXPECT_FLOAT_EQ(k, c.scale) << c.arm;
        EXPECT_EQ(handle->lit, 0) << c.arm;
        EXPECT_FLOAT_EQ(s->handleDistance, c.distance) << c.arm;
        // The handle sits on the part's centre, which the camera looks at.
        EXPECT_FLOAT_EQ(handle->translation[0], 1.0f);
        EXPECT_FLOAT_EQ(handle->translation[1], 0.5f);
        EXPECT_FLOAT_EQ(handle->translation[2], 0.5f);
        EXPECT_FLOAT_EQ(buildRecord()->modelCentre[0], 1.0f);
        EXPECT_FLOAT_EQ(vantuGetView()->modelOffsetX, 1.0f);
        EXPECT_EQ(s->placing, 1);
        EXPECT_EQ(s->placedPart, find("gear"));
    }
}

TEST_F(BuildTest, DifficultyDisplacesThatManyAxesInOrderXYZ) {
    ASSERT_TRUE(appTestWriteKitFile(root, "axis.mod", appTestAxisModel(2.0f)));  // distance 1.5
    for (int32_t difficulty : {0, 1, 2, 3, 7}) {
        appTestReset(root);
        ASSERT_EQ(startupReadKitFiles(), 1);
        AppState* s = state();
        s->difficulty = difficulty;
        PartNode* gear = find("gear");
        Sequence seq = restartSequence();
        buildStartPlacing(gear);
        ASSERT_FLOAT_EQ(s->handleDistance, 1.5f);
        const float r = 1.5f * 0.7f, t = buildSnapTolerance(1.5f);
        SceneInstance* part = instance(s->partModel);
        for (int axis = 0; axis < 3; axis++) {
            if (axis < difficulty) {
                float expected = rangeOf(-r, r, seq.next());
                EXPECT_FLOAT_EQ(gear->startOffset[axis], expected) << difficulty << " axis " << axis;
                int inside = std::fabs(expected) < t;
                EXPECT_EQ(s->inPlace[axis], inside) << difficulty << " axis " << axis;
                EXPECT_FLOAT_EQ(s->offset[axis], inside ? 0.0f : expected);
                EXPECT_FLOAT_EQ(part->translation[axis], inside ? 0.0f : expected);
            } else {
                EXPECT_EQ(gear->startOffset[axis], 0.0f) << difficulty << " axis " << axis;
                EXPECT_EQ(s->inPlace[axis], 1) << difficulty << " axis " << axis;
                EXPECT_EQ(s->offset[axis], 0.0f);
                EXPECT_EQ(part->translation[axis], 0.0f);
            }
        }
        EXPECT_EQ(s->placedPart, gear);
    }
}

// The placement's own first move never glues, even when its one displaced axis lands inside the
// tolerance while another part is still the placed one (which a glue would take).
TEST_F(BuildTest, AStartingMoveThatLandsInPlaceNeverGlues) {
    ASSERT_TRUE(appTestWriteKitFile(root, "axis.mod", appTestAxisModel(2.0f)));  // distance 1.5
    AppState* s = state();
    s->difficulty = 1;
    PartNode* gear = find("gear");
    PartNode* other = find("a");
    s->placedPart = other;
    // Draw until the next draw puts x inside the tolerance.
    const float r = 1.5f * 0.7f, t = buildSnapTolerance(1.5f);
    Sequence seq = restartSequence();
    for (int i = 0; i < 1000000; i++) {
        Sequence ahead = seq;
        if (std::fabs(rangeOf(-r, r, ahead.next())) < t) break;
        seq.next();
        vantuRandomNext();
    }
    buildStartPlacing(gear);
    ASSERT_EQ(s->inPlace[0] + s->inPlace[1] + s->inPlace[2], 3) << "every axis in place at the start";
    EXPECT_EQ(gear->built, 0);
    EXPECT_EQ(other->built, 0);
    EXPECT_EQ(s->placedPart, gear);
    EXPECT_EQ(s->placing, 1);
}

TEST_F(BuildTest, WithoutAHandleModelNothingIsDisplacedAndNothingSnaps) {
    AppState* s = state();
    s->difficulty = 2;
    buildStartPlacing(find("gear"));
    EXPECT_EQ(buildRecord()->gizmoModel, 0);
    ASSERT_GT(s->partModel, 0);
    EXPECT_EQ(s->handleDistance, 0.0f);
    EXPECT_EQ(s->inPlace[0], 0);
    EXPECT_EQ(s->inPlace[1], 0);
    EXPECT_EQ(s->inPlace[2], 1);
    for (float o : find("gear")->startOffset) EXPECT_EQ(o, 0.0f);
    buildMovePart(s->partModel, 0.001f, 0, 0);
    buildMovePart(s->partModel, -0.001f, 0, 0);  // no offset is inside (-0, 0)
    EXPECT_EQ(s->inPlace[0], 0);
    EXPECT_EQ(s->placedPart, find("gear"));
}

TEST_F(BuildTest, NoPlacementForTheRootNoneOrThePlacedPart) {
    AppState* s = state();
    buildStartPlacing(nullptr);
    buildStartPlacing(s->root);
    EXPECT_EQ(s->partModel, 0);
    EXPECT_EQ(s->placing, 0);
    s->placedPart = find("gear");
    buildStartPlacing(find("gear"));
    EXPECT_EQ(s->partModel, 0);
}

// ---- The snap rule -------------------------------------------------------------

class SnapTest : public BuildTest {
protected:
    void SetUp() override {
        BuildTest::SetUp();
        ASSERT_TRUE(appTestWriteKitFile(root, "axis.mod", appTestAxisModel(1.0f)));
        AppState* s = state();
        s->partModel = appTestLoadKitModel("gear.mod");
        buildRecord()->gizmoModel = appTestLoadKitModel("axis.mod");
        ASSERT_GT(s->partModel, 0);
        ASSERT_GT(buildRecord()->gizmoModel, 0);
        s->placedPart = find("gear");
        s->placing = 1;
    }
    // x with the given offset and flag, y out of place (so no case glues), z in place.
    void placeAt(float handleDistance, float offsetX, int inPlaceX) {
        AppState* s = state();
        s->handleDistance = handleDistance;
        s->offset[0] = offsetX;
        s->offset[1] = 3.0f;
        s->offset[2] = 0.0f;
        s->inPlace[0] = inPlaceX;
        s->inPlace[1] = 0;
        s->inPlace[2] = 1;
    }
};

TEST_F(SnapTest, StrictlyInsideTheToleranceSnapsToExactlyZero) {
    const float t = buildSnapTolerance(100.0f);
    const float justInside = std::nextafter(t, 0.0f);
    struct Case {
        const char* label;
        float handleDistance, offset;
        int inPlace;
        float dx;
        float offsetAfter;  // also the part's and the handle's new translation minus the old
        int inPlaceAfter;
        float moved;
    };
    const Case cases[] = {
        {"from 5 to 0.5", 100, 5.0f, 0, -4.5f, 0.0f, 1, -5.0f},
        {"from 5 to -0.99", 100, 5.0f, 0, -5.99f, 0.0f, 1, -5.0f},
        {"from 0.3 to about 0.005", 1, 0.3f, 0, -0.295f, 0.0f, 1, -0.3f},
        {"just inside +t", 100, 0.0f, 0, justInside, 0.0f, 1, 0.0f},
        {"exactly +t", 100, 0.0f, 0, t, t, 0, t},
        {"exactly -t", 100, 0.0f, 0, -t, -t, 0, -t},
        {"from 5 to 1", 100, 5.0f, 0, -4.0f, 1.0f, 0, -4.0f},
        {"out of place again", 100, 0.0f, 1, 3.0f, 3.0f, 0, 3.0f},
        {"a small drag from the place stays", 100, 0.0f, 1, 0.5f, 0.0f, 1, 0.0f},
    };
    for (const Case& c : cases) {
        placeAt(c.handleDistance, c.offset, c.inPlace);
        AppState* s = state();
        float partBefore = instance(s->partModel)->translation[0];
        float handleBefore = instance(buildRecord()->gizmoModel)->translation[0];
        buildMovePart(s->partModel, c.dx, 0, 0);
        EXPECT_EQ(s->offset[0], c.offsetAfter) << c.label;
        EXPECT_EQ(s->inPlace[0], c.inPlaceAfter) << c.label;
        EXPECT_NEAR(instance(s->partModel)->translation[0] - partBefore, c.moved, 1e-5f) << c.label;
        EXPECT_NEAR(instance(buildRecord()->gizmoModel)->translation[0] - handleBefore, c.moved, 1e-5f) << c.label;
        // The other axes are untouched.
        EXPECT_EQ(s->offset[1], 3.0f) << c.label;
        EXPECT_EQ(s->inPlace[1], 0) << c.label;
        EXPECT_EQ(s->inPlace[2], 1) << c.label;
        EXPECT_EQ(find("gear")->built, 0) << c.label;
    }
}

TEST_F(SnapTest, AMoveOfZeroLeavesThatAxisFlag) {
    placeAt(100, 0.0f, 1);
    AppState* s = state();
    buildMovePart(s->partModel, 0.0f, -1.5f, 0.0f);  // y from 3 to 1.5
    EXPECT_EQ(s->inPlace[0], 1);
    EXPECT_EQ(s->inPlace[1], 0);
    EXPECT_EQ(s->inPlace[2], 1);
    EXPECT_EQ(s->offset[1], 1.5f);
    EXPECT_FLOAT_EQ(instance(s->partModel)->translation[1], -1.5f);
    // z moves out and x stays in place.
    buildMovePart(s->partModel, 0.0f, 0.0f, 2.0f);
    EXPECT_EQ(s->inPlace[0], 1);
    EXPECT_EQ(s->inPlace[2], 0);
    // One move changes x and y; y snaps only once it comes within the tolerance (z stays out).
    buildMovePart(s->partModel, 4.0f, -0.4f, 0.0f);
    EXPECT_EQ(s->inPlace[0], 0);
    EXPECT_EQ(s->inPlace[1], 0);  // 1.5 - 0.4 = 1.1 is outside the tolerance of 1
    buildMovePart(s->partModel, 0.0f, -0.6f, 0.0f);
    EXPECT_EQ(s->inPlace[1], 1);
    EXPECT_EQ(s->offset[1], 0.0f);
    EXPECT_EQ(find("gear")->built, 0);
}

// ---- Loading and moving models -------------------------------------------------

TEST_F(BuildTest, ChildModelsLoadInTheirUnbuiltOrBuiltForm) {
    ASSERT_TRUE(appTestWriteKitFile(root, "l_a.mod", appTestBoxModel("body", 0, 0, 0, 2, 2, 2, 1, 1, 1)));
    ASSERT_TRUE(appTestWriteKitFile(root, "a.mod", appTestBoxModel("body", 50, 0, 0, 52, 2, 2, 1, 1, 1)));
    ASSERT_TRUE(appTestWriteKitFile(root, "b.mod", appTestBoxModel("body", 10, 0, 0, 12, 2, 2, 1, 1, 1)));
    AppState* s = state();
    SceneContext* scene = s->scene;
    PartNode* a = find("a");
    PartNode* b = find("b");
    b->built = 1;

    buildLoadChildModel(a);
    ASSERT_GT(a->model, 0);
    EXPECT_EQ(sceneFindIdByName(scene, "l_a"), a->model);
    EXPECT_EQ(sceneFindIdByName(scene, "a"), 0);
    EXPECT_FLOAT_EQ(buildRecord()->modelCentre[0], 1.0f);
    buildLoadChildModel(b);
    ASSERT_GT(b->model, 0);
    EXPECT_EQ(sceneFindIdByName(scene, "b"), b->model);
    // The camera looks at the centre of everything loaded so far.
    EXPECT_FLOAT_EQ(buildRecord()->modelCentre[0], 6.0f);
    EXPECT_FLOAT_EQ(buildRecord()->modelCentre[1], 1.0f);
    EXPECT_FLOAT_EQ(vantuGetView()->modelOffsetX, 6.0f);

    // A part whose model file is missing has no model and changes nothing loaded.
    PartNode* gear = find("gear");
    gear->built = 0;  // l_gear.mod does not exist
    buildLoadChildModel(gear);
    EXPECT_EQ(gear->model, 0);
    EXPECT_FLOAT_EQ(buildRecord()->modelCentre[0], 6.0f);
    buildLoadChildModel(nullptr);
}

TEST_F(BuildTest, MoveModelMovesOneModelRelatively) {
    AppState* s = state();
    int32_t gear = appTestLoadKitModel("gear.mod");
    ASSERT_GT(gear, 0);
    buildMoveModel(gear, 1, 2, 3);
    buildMoveModel(gear, 1, 2, 3);
    EXPECT_FLOAT_EQ(instance(gear)->translation[0], 2.0f);
    EXPECT_FLOAT_EQ(instance(gear)->translation[1], 4.0f);
    EXPECT_FLOAT_EQ(instance(gear)->translation[2], 6.0f);
    // An id that names no model moves nothing, not even the model selected before.
    sceneSelect(s->scene, gear);
    buildMoveModel(gear + 100, 5, 5, 5);
    buildMoveModel(0, 5, 5, 5);
    EXPECT_FLOAT_EQ(instance(gear)->translation[0], 2.0f);
}

}  // namespace

// Selection, pivot and axis, and the transforms of the selected model's instance.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fixture_scene.h"
#include "model/model.h"
#include "scene/scene.h"
#include "scene/select.h"
#include "common/matrix.h"
#include "common/table.h"

namespace {

// Starts each test with one box loaded and nothing selected. The operations under test act on
// whichever model is selected, while the helpers look an instance up by id, so a test can still
// inspect the box after it has been deselected.
class SelectTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // A box from (0, 0, 0) to (2, 1, 1): point 2 is (2, 0, 0), point 8 is (2, 1, 1).
        box = load(mod("box", fixtureBoxMod(0, 0, 0, 2, 1, 1)));
        // Ids handed out are positive; 0 is what selectedModel holds when nothing is selected.
        ASSERT_GT(box, 0);
    }
    // An id that is not among the scene's models is tried as a child link, whose model has an
    // instance of its own. Callers dereference the result at once, so they must pass the id of a
    // model that is still loaded.
    SceneInstance* instanceOf(int32_t id) {
        Model* model = sceneFindModel(scene, id);
        if (!model) {
            ModelChild* link = sceneFindChildLink(scene, id);
            model = link ? link->model : nullptr;
        }
        return sceneModelInstance(scene, model);
    }
    // Where the selected model's instance puts a model point.
    void place(int32_t id, float x, float y, float z, float* out) {
        const float in[3] = {x, y, z};
        // Goes through the instance's combined matrix and not its translation, scale and rotation
        // fields, so a test using this also fails if an operation changes a field but leaves the
        // matrix stale.
        vantuMatTransformPoint(&instanceOf(id)->matrix, in, out);
    }
    int32_t box = 0;
};

// Compares element by element with an absolute tolerance, since two routes to the same rotation
// differ by float rounding.
void expectMatNear(const VantuMatrix& a, const VantuMatrix& b, float tol = 1e-5f) {
    for (int i = 0; i < 16; i++) EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

TEST_F(SelectTest, SelectKeepsThePreviousSelectionForAnUnknownId) {
    EXPECT_EQ(sceneSelectedModel(scene), nullptr);
    ASSERT_EQ(sceneSelect(scene, box), 1);
    EXPECT_EQ(sceneSelectedModel(scene), sceneFindModel(scene, box));
    // Neither refused call may disturb the earlier choice: box + 500 belongs to no loaded model,
    // and 0 does not act as a way to deselect.
    EXPECT_EQ(sceneSelect(scene, box + 500), 0);
    EXPECT_EQ(sceneSelect(scene, 0), 0);
    EXPECT_EQ(scene->selectedModel, box);
}

TEST_F(SelectTest, EveryOperationAnswersZeroWithoutASelectedModel) {
    // Nothing selected, then a selection whose model was closed.
    for (int round = 0; round < 2; round++) {
        // Round 0 has the box loaded but never selected. Round 1 selects it and closes it, so
        // whatever selection is left refers to a model that no longer exists.
        if (round == 1) {
            ASSERT_EQ(sceneSelect(scene, box), 1);
            ASSERT_EQ(sceneCloseModel(scene, box), 1);
        }
        // The pivot belongs to the scene and needs no selection. It is set to a recognisable value
        // here so that the refused point calls below can be shown to leave it alone.
        sceneSetPivot(scene, 1, 2, 3);
        EXPECT_EQ(sceneMoveSelected(scene, 1, 1, 1, 0), 0);
        EXPECT_EQ(sceneScaleSelected(scene, 2, 2, 2, 0), 0);
        EXPECT_EQ(sceneRotateSelected(scene, "90", "", "", 0), 0);
        EXPECT_EQ(sceneSetSelectedLit(scene, 0), 0);
        EXPECT_EQ(sceneSetPivotToPoint(scene, 1), 0);
        EXPECT_EQ(sceneSetAxisToPoint(scene, 1), 0);
        expectNear3(scene->pivot, 1, 2, 3, 0);
        // Filled with 7 so that zeros can only come from the getters writing them.
        float out[3] = {7, 7, 7};
        expectNear3(sceneSelectedCentre(out, scene), 0, 0, 0, 0);
        expectNear3(sceneGetSelectedPos(out, scene), 0, 0, 0, 0);
        // The box's own instance is the one counted in round 0, and closing the box removes it. A
        // refused operation must not create an instance as a side effect.
        EXPECT_EQ(vantuTableCount(&scene->instances), round == 0 ? 1 : 0);
    }
}

TEST_F(SelectTest, DeselectClearsMarksSelectionPivotAndAxis) {
    // Written before the kit is loaded, because the kit names it as a child.
    mod("wheel", fixtureBoxMod(0, 0, 0, 1, 1, 1));
    int32_t kit = load(mod("kit", fixtureBoxMod(0, 0, 0, 1, 1, 1,
                                                "lines\n2 1 2 3\n"
                                                "joint j1 0 0 0 world\n"
                                                "collide c1 box 0 0 0 1 1 1 1 0 0 0 1 0 0 0 1\n"
                                                "child wheel 5 0 0 1 1 1 0 0 0\n")));
    ASSERT_GT(kit, 0);
    Model* model = sceneFindModel(scene, kit);
    ModelLayer* layer = static_cast<ModelLayer*>(vantuTableFind(&model->layers, (VantuKey) "body"));
    ASSERT_NE(layer, nullptr);
    // The addresses are taken once and read again after the deselect, so the marks have to be
    // cleared in place, in the same table entries. There is one entry for each kind of element
    // that carries a highlight.
    int32_t* marks[] = {
        &static_cast<ModelPoint*>(vantuTableFind(&model->points, 3))->highlight,
        &static_cast<ModelPolygon*>(vantuTableAt(&layer->polygons, 0, 1))->highlight,
        &static_cast<ModelLine*>(vantuTableAt(&layer->lines, 0, 1))->highlight,
        &static_cast<ModelJoint*>(vantuTableFind(&model->joints, (VantuKey) "j1"))->highlight,
        &static_cast<ModelCollider*>(vantuTableAt(&model->colliders, 0, 1))->highlight,
        &static_cast<ModelChild*>(vantuTableAt(&model->children, 0, 1))->highlight,
    };
    for (int32_t* mark : marks) *mark = 1;
    ASSERT_EQ(sceneSelect(scene, kit), 1);
    // The pivot must be set before the axis, which is measured from it: (1, 5, 0) - (1, 0, 0) has
    // the direction (0, 1, 0). Both are then nonzero, so the zeros expected below prove that they
    // were cleared.
    sceneSetPivot(scene, 1, 0, 0);
    sceneSetAxisTo(scene, 1, 5, 0);
    EXPECT_EQ(sceneDeselect(scene), 1);
    for (int32_t* mark : marks) EXPECT_EQ(*mark, 0);
    EXPECT_EQ(scene->selectedModel, 0);
    expectNear3(scene->pivot, 0, 0, 0, 0);
    expectNear3(scene->axis, 0, 0, 0, 0);
}

TEST_F(SelectTest, MoveAndScaleSetOrAccumulateAndGrowTheSize) {
    ASSERT_EQ(sceneSelect(scene, box), 1);
    EXPECT_EQ(sceneMoveSelected(scene, 1, 2, 3, 0), 1);
    // With the last argument 1 the move is added: (1, 2, 3) + (1, 0, -1) = (2, 2, 2). With 0, as
    // in the next move, it replaces what was there.
    EXPECT_EQ(sceneMoveSelected(scene, 1, 0, -1, 1), 1);
    float out[3];
    expectNear3(sceneGetSelectedPos(out, scene), 2, 2, 2, 0);
    EXPECT_EQ(sceneMoveSelected(scene, 5, 0, 0, 0), 1);
    expectNear3(sceneGetSelectedPos(out, scene), 5, 0, 0, 0);

    // Relative scales multiply: 2 applied twice from 1 gives 4, while the absolute 2 applied twice
    // stays 2.
    struct Case { float v; int32_t relative; int times; float expected; };
    const Case cases[] = {{2, 1, 2, 4}, {2, 0, 2, 2}, {3, 1, 1, 3}};
    for (const Case& c : cases) {
        // Back to 1 before each case, since a relative scale builds on what the case before it
        // left.
        sceneScaleSelected(scene, 1, 1, 1, 0);
        for (int i = 0; i < c.times; i++) EXPECT_EQ(sceneScaleSelected(scene, c.v, c.v, c.v, c.relative), 1);
        expectNear3(instanceOf(box)->scale, c.expected, c.expected, c.expected, 0);
    }
    // Point (1, 0, 0) scaled by 3, then moved by (5, 0, 0).
    place(box, 1, 0, 0, out);
    expectNear3(out, 8, 0, 0);

    // A move far out grows the size: extent 2 plus translation 200.
    EXPECT_EQ(sceneScaleSelected(scene, 1, 1, 1, 0), 1);
    EXPECT_EQ(sceneMoveSelected(scene, 200, 0, 0, 0), 1);
    // The size is twice the reach of the model: 2 * (2 + 200) = 404.
    EXPECT_FLOAT_EQ(sceneGetSize(scene), 404.0f);
    // And a large scale does not, since the size takes the unscaled extent.
    EXPECT_EQ(sceneMoveSelected(scene, 0, 0, 0, 0), 1);
    // The size is lowered first, otherwise the 404 from the far move would still be there. With
    // the translation back at 0 the answer is 2 * 2 = 4; a scaled extent would have given 400.
    sceneSetSize(scene, 1);
    EXPECT_EQ(sceneScaleSelected(scene, 100, 100, 100, 0), 1);
    EXPECT_FLOAT_EQ(sceneGetSize(scene), 4.0f);
}

TEST_F(SelectTest, SelectedCentreIsTheMiddleOfTheBoxUnderTheInstance) {
    ASSERT_EQ(sceneSelect(scene, box), 1);
    float out[3];
    expectNear3(sceneSelectedCentre(out, scene), 1, 0.5f, 0.5f);
    sceneMoveSelected(scene, 10, 0, 0, 0);
    sceneScaleSelected(scene, -1, 2, 1, 0);  // a mirrored x still gives an ordered box
    // In x the box 0..2 becomes -2..0 under the scale and 8..10 after the move, so its middle is
    // 9. In y 0..1 doubles to 0..2, with the middle at 1.
    expectNear3(sceneSelectedCentre(out, scene), 9, 1, 0.5f);
}

TEST_F(SelectTest, AChildModelMovesWithinItsParentsPlacement) {
    mod("wheel", fixtureBoxMod(0, 0, 0, 1, 1, 1));
    int32_t kit = load(mod("kit", fixtureBoxMod(0, 0, 0, 1, 1, 1, "child wheel 5 0 0 1 1 1 0 0 0\n")));
    int32_t wheel = sceneFindIdByName(scene, "wheel");
    // A child is selected by its own id, like a top-level model, and the model found is the one
    // its link points to.
    ASSERT_EQ(sceneSelect(scene, wheel), 1);
    EXPECT_EQ(sceneSelectedModel(scene), sceneFindChildLink(scene, wheel)->model);
    // The move lands in the child's instance alone. Its position reads (1, 0, 0), and its centre
    // in x is 0.5 + 1 = 1.5, without the 5 from the link.
    EXPECT_EQ(sceneMoveSelected(scene, 1, 0, 0, 1), 1);
    float out[3];
    expectNear3(sceneGetSelectedPos(out, scene), 1, 0, 0, 0);
    expectNear3(instanceOf(kit)->translation, 0, 0, 0, 0);
    // The child's own box and instance only: the parent's placement and the link are not applied.
    expectNear3(sceneSelectedCentre(out, scene), 1.5f, 0.5f, 0.5f);
}

TEST_F(SelectTest, PivotAndAxisComeFromPointsOfTheSelectionOrItsChildren) {
    // The wheel's one point has the number 40, which the kit does not use itself, so finding it
    // proves that the search goes on into the children.
    mod("wheel", "points\n40 0 3 4\nlayer body 1 1 1 double\ntriangles\n0 40 40 40\n");
    int32_t kit = load(mod("kit", fixtureBoxMod(0, 0, 0, 2, 1, 1, "child wheel 5 0 0 2 2 2 0 0 0\n")));
    ASSERT_EQ(sceneSelect(scene, kit), 1);
    EXPECT_EQ(sceneSetPivotToPoint(scene, 8), 1);
    expectNear3(scene->pivot, 2, 1, 1, 0);
    // A number found neither in the selection nor in its children is refused, and the pivot from
    // point 8 stays.
    EXPECT_EQ(sceneSetPivotToPoint(scene, 99), 0);
    EXPECT_EQ(sceneSetAxisToPoint(scene, 99), 0);
    expectNear3(scene->pivot, 2, 1, 1, 0);

    // Point 40 is in the child model; taken untransformed by the link.
    sceneSetPivot(scene, 0, 0, 0);
    // The axis is the unit vector from the pivot to the point: (0, 3, 4) has length 5, which gives
    // (0, 0.6, 0.8). The pivot was put back to the origin first because it is the start of that
    // vector.
    EXPECT_EQ(sceneSetAxisToPoint(scene, 40), 1);
    expectNear3(scene->axis, 0, 0.6f, 0.8f);
    EXPECT_EQ(sceneSetPivotToPoint(scene, 40), 1);
    expectNear3(scene->pivot, 0, 3, 4, 0);

    // An axis point on the pivot gives no axis, not an undefined one.
    sceneSetAxisTo(scene, 0, 3, 4);
    expectNear3(scene->axis, 0, 0, 0, 0);

    // A reset keeps the pivot for the next selection's axis.
    sceneSetPivot(scene, 2, 0, 1);
    // The reset drops the loaded models, which is why another box is loaded and selected before
    // the axis is taken.
    sceneReset(scene, 1);
    int32_t again = load(mod("box2", fixtureBoxMod(0, 0, 0, 2, 1, 1)));
    ASSERT_EQ(sceneSelect(scene, again), 1);
    EXPECT_EQ(sceneSetAxisToPoint(scene, 8), 1);  // (2, 1, 1) - (2, 0, 1)
    expectNear3(scene->axis, 0, 1, 0);
}

TEST_F(SelectTest, TwoRelativeTurnsEqualOneAbsoluteTurn) {
    ASSERT_EQ(sceneSelect(scene, box), 1);
    sceneRotateSelected(scene, "", "", "45", 1);
    EXPECT_EQ(sceneRotateSelected(scene, "", "", "45", 1), 1);
    // A copy, because the absolute turn that follows overwrites the rotation in the instance.
    VantuMatrix twice = instanceOf(box)->rotation;
    EXPECT_EQ(sceneRotateSelected(scene, "", "", "90", 0), 1);
    expectMatNear(twice, instanceOf(box)->rotation);
    // relative 0 replaces: a second absolute call does not accumulate.
    EXPECT_EQ(sceneRotateSelected(scene, "", "", "90", 0), 1);
    expectMatNear(twice, instanceOf(box)->rotation);
}

TEST_F(SelectTest, RotationsAboutPivotAndAxisPlacePointsAsExpected) {
    // One rotation: the pivot and optional axis to set, the three angle texts, a model point, and
    // where that point must end up. An empty text adds no turn.
    struct Case {
        const char* what;
        float pivot[3];
        float axisPoint[3];  // used when set is true
        bool setAxis;
        const char* texts[3];
        float point[3];
        float expected[3];
    };
    // About a pivot, the offset is what turns: (0, 0, 0) is (-1, 0, 0) from (1, 0, 0), and half a
    // turn makes it (1, 0, 0), hence (2, 0, 0). A pivot at the origin counts as none, so the third
    // case gives the same result as the first. In the last case the x turn takes (0, 1, 0) to (0,
    // 0, 1), and the call still answers 1 although the second text is rejected.
    const Case cases[] = {
        {"about the origin", {0, 0, 0}, {0, 0, 0}, false, {"", "", "90"}, {1, 0, 0}, {0, 1, 0}},
        {"about a pivot", {1, 0, 0}, {0, 0, 0}, false, {"", "", "180"}, {0, 0, 0}, {2, 0, 0}},
        {"an axis without a pivot is ignored", {0, 0, 0}, {1, 0, 0}, true, {"", "", "90"}, {1, 0, 0}, {0, 1, 0}},
        // The axis frame is left-handed: the point turns about the axis against the right-hand sense.
        {"about an axis", {1, 0, 0}, {2, 0, 0}, true, {"", "", "90"}, {1, 1, 0}, {1, 0, -1}},
        {"about an axis, other sense", {1, 0, 0}, {2, 0, 0}, true, {"", "", "-90"}, {1, 1, 0}, {1, 0, 1}},
        {"a point on the axis stays", {1, 0, 0}, {2, 0, 0}, true, {"", "", "90"}, {5, 0, 0}, {5, 0, 0}},
        {"an axis along y", {0, 1, 0}, {0, 3, 0}, true, {"", "", "90"}, {1, 1, 0}, {0, 1, 1}},
        {"a rejected text keeps the turns before it", {0, 0, 0}, {0, 0, 0}, false, {"x90", "q", "z90"}, {0, 1, 0}, {0, 0, 1}},
    };
    ASSERT_EQ(sceneSelect(scene, box), 1);
    for (const Case& c : cases) {
        sceneSetPivot(scene, c.pivot[0], c.pivot[1], c.pivot[2]);
        // The model stays selected through all cases, so an axis left by the previous case would
        // otherwise carry over into one that sets none.
        scene->axis[0] = scene->axis[1] = scene->axis[2] = 0;
        // Must follow the pivot call, since the axis runs from the pivot to this point.
        if (c.setAxis) sceneSetAxisTo(scene, c.axisPoint[0], c.axisPoint[1], c.axisPoint[2]);
        EXPECT_EQ(sceneRotateSelected(scene, c.texts[0], c.texts[1], c.texts[2], 0), 1) << c.what;
        float out[3];
        place(box, c.point[0], c.point[1], c.point[2], out);
        EXPECT_NEAR(out[0], c.expected[0], 1e-5f) << c.what;
        EXPECT_NEAR(out[1], c.expected[1], 1e-5f) << c.what;
        EXPECT_NEAR(out[2], c.expected[2], 1e-5f) << c.what;
    }
}

TEST_F(SelectTest, AnAxisAlongZStillTurnsAboutTheAxis) {
    ASSERT_EQ(sceneSelect(scene, box), 1);
    // Both directions along z are tried. A frame built by crossing the axis with z would have a
    // side of length zero here and turn the matrix into NaN.
    for (float sign : {1.0f, -1.0f}) {
        sceneSetPivot(scene, 1, 1, 0);
        sceneSetAxisTo(scene, 1, 1, sign * 3);
        expectNear3(scene->axis, 0, 0, sign, 0);
        EXPECT_EQ(sceneRotateSelected(scene, "", "", "90", 0), 1);
        float out[3];
        // Points on the axis stay; a point off it keeps its distance and height.
        place(box, 1, 1, 5, out);
        expectNear3(out, 1, 1, 5);
        place(box, 2, 1, 0, out);
        ASSERT_TRUE(std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]));
        // The axis passes through x = 1, y = 1, so (2, 1, 0) starts at distance 1 and must keep
        // it.
        EXPECT_NEAR(std::hypot(out[0] - 1, out[1] - 1), 1.0f, 1e-5f);
        EXPECT_NEAR(out[2], 0.0f, 1e-5f);
        // With the distance fixed at 1, x = 1 leaves y at 0 or 2, which is a quarter turn in
        // either sense; the sense itself is not checked.
        EXPECT_NEAR(out[0], 1.0f, 1e-5f) << "a quarter turn";
    }
}

TEST_F(SelectTest, RotationActsAfterTheTranslation) {
    ASSERT_EQ(sceneSelect(scene, box), 1);
    sceneMoveSelected(scene, 1, 0, 0, 0);
    sceneRotateSelected(scene, "", "", "90", 0);
    float out[3];
    place(box, 0, 0, 0, out);
    // The origin is first moved to (1, 0, 0) and then turned to (0, 1, 0). In the opposite order
    // the turn would leave the origin in place and the result would be (1, 0, 0).
    expectNear3(out, 0, 1, 0);
    EXPECT_EQ(sceneSetSelectedLit(scene, 0), 1);
    EXPECT_EQ(instanceOf(box)->lit, 0);
    // Deselecting keeps what the instance holds.
    sceneDeselect(scene);
    EXPECT_EQ(instanceOf(box)->lit, 0);
    place(box, 0, 0, 0, out);
    expectNear3(out, 0, 1, 0);
}

}  // namespace

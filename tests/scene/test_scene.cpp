// The scene record: start, loading, registry and lookups, closing and reset, instances and
// child instances with their matrices, scene size and centre.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixture_scene.h"
#include "render_fixture.h"
#include "model/model.h"
#include "scene/arrays.h"
#include "scene/scene.h"
#include "scene/select.h"
#include "common/matrix.h"
#include "common/table.h"

namespace {

using SceneTest = SceneFixture;

// Wraps vantuMatTransformPoint so that a test can give the point as three numbers. The matrix
// passed in is the row-major one, with the x translation at m[3], not the transposed glMatrix.
void transform(const VantuMatrix& m, float x, float y, float z, float* out) {
    const float in[3] = {x, y, z};
    vantuMatTransformPoint(&m, in, out);
}

// The status callbacks are plain function pointers that receive nothing but the text, so what they
// record has to live in a global. It outlives a single test, which is why a test clears it before
// the load it wants to observe.
std::vector<std::string> gStatuses;
// The prefix records which of the two callbacks ran, so one list shows both the messages and the
// order of the calls.
void recordStatusA(const char* text) { gStatuses.push_back(std::string("A:") + text); }
void recordStatusB(const char* text) { gStatuses.push_back(std::string("B:") + text); }

TEST_F(SceneTest, InitGivesTheStartingState) {
    EXPECT_FLOAT_EQ(sceneGetSize(scene), 100.0f);
    expectNear3(scene->centre, 0, 0, 0, 0);
    EXPECT_EQ(scene->labelColor[0], 1.0f);
    EXPECT_EQ(scene->labelColor[1], 1.0f);
    EXPECT_EQ(scene->labelColor[2], 0.0f);
    EXPECT_EQ(scene->labelColor[3], 1.0f);
    EXPECT_EQ(scene->textState.textColor[3], 0.0f);
    EXPECT_EQ(scene->textState.textColor[0], 1.0f);
    for (float c : scene->markColor) EXPECT_EQ(c, 0.0f);
    EXPECT_EQ(scene->selectedModel, 0);
    // A fresh scene holds neither models nor instances; the counts in the later tests start from
    // zero because of this.
    EXPECT_EQ(vantuTableCount(&scene->registry), 0);
    EXPECT_EQ(vantuTableCount(&scene->instances), 0);
    EXPECT_EQ(scene->registry.keyKind, VantuKeyValue);
    EXPECT_EQ(scene->transparentQueue.keyKind, VantuKeyNone);
}

TEST_F(SceneTest, LoadRegistersWithInstanceAndNewIds) {
    // One file loaded twice must give two separate models. The path is not treated as a key that
    // leads back to the model already loaded.
    std::string path = mod("box", fixtureBoxMod(0, 0, 0, 1, 1, 1));
    int32_t a = load(path);
    int32_t b = load(path);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_NE(a, b);
    Model* ma = sceneFindModel(scene, a);
    ASSERT_NE(ma, nullptr);
    EXPECT_EQ(ma->id, a);
    EXPECT_NE(sceneFindModel(scene, b), ma);
    // A failed load returns 0, and looking up 0 gives null, so a caller may pass a load's result
    // straight to the lookup.
    EXPECT_EQ(sceneFindModel(scene, 0), nullptr);

    // A top-level model already owns an instance slot when the load returns, unlike a child link,
    // whose slot stays at -1 until its placement is first asked for.
    ASSERT_GE(ma->instanceSlot, 0);
    SceneInstance* inst = sceneModelInstance(scene, ma);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->id, a);
    EXPECT_EQ(inst->lit, 1);
    expectNear3(inst->translation, 0, 0, 0, 0);
    expectNear3(inst->scale, 1, 1, 1, 0);
    // The identity is its own transpose, so the same sixteen numbers can be expected of both the
    // row-major matrix and the GL one. The comparison is exact because nothing has been computed
    // into them yet.
    VantuMatrix identity;
    vantuMatIdentity(&identity);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(inst->matrix.m[i], identity.m[i]);
        EXPECT_EQ(inst->glMatrix[i], identity.m[i]);
    }
    // A new instance starts with no normal lines and is marked as needing them built.
    EXPECT_EQ(inst->normalLinesDirty, 1);
    EXPECT_EQ(inst->normalLinesCount, 0);
    // The same instance again, not a new one.
    EXPECT_EQ(sceneModelInstance(scene, ma), inst);
    // One instance per loaded model: the repeated sceneModelInstance calls above have added none.
    EXPECT_EQ(vantuTableCount(&scene->instances), 2);
}

TEST_F(SceneTest, NameLookupTakesLowestSlotAndClosedSlotsAreReused) {
    std::string path = mod("box", fixtureBoxMod(0, 0, 0, 1, 1, 1));
    int32_t a = load(path);
    int32_t b = load(path);
    // Both models are called "box" after their file, so the name alone is ambiguous and the slot
    // order decides.
    EXPECT_EQ(sceneFindIdByName(scene, "box"), a);
    EXPECT_EQ(sceneCloseModel(scene, a), 1);
    EXPECT_EQ(sceneFindModel(scene, a), nullptr);
    EXPECT_EQ(sceneFindIdByName(scene, "box"), b);
    // The next model takes the freed first slot and is found before the older one.
    int32_t c = load(path);
    // The slot is reused but the id is not. An id kept from a closed model therefore cannot come
    // to mean a newer model.
    EXPECT_GT(c, b);
    EXPECT_EQ(sceneFindIdByName(scene, "box"), c);
}

TEST_F(SceneTest, CloseAnswersZeroForWhatIsNotATopLevelModel) {
    mod("wheel", fixtureBoxMod(0, 0, 0, 1, 1, 1));
    // The first three numbers after the child's name are the link's translation, here 5 along x.
    // Loading the kit also loads the wheel, which gets an id of its own but no place in the
    // registry.
    int32_t kit = load(mod("kit", fixtureBoxMod(0, 0, 0, 1, 1, 1, "child wheel 5 0 0 1 1 1 0 0 0\n")));
    ASSERT_GT(kit, 0);
    int32_t wheel = sceneFindIdByName(scene, "wheel");
    ASSERT_GT(wheel, 0);
    ASSERT_NE(wheel, kit);
    struct Case { int32_t id; const char* what; };
    const Case cases[] = {{wheel, "a child model"}, {0, "zero"}, {-3, "negative"}, {kit + 1000, "never issued"}};
    for (const Case& c : cases) EXPECT_EQ(sceneCloseModel(scene, c.id), 0) << c.what;
    // The refused calls, including the one on its own child, must have left the kit loaded.
    EXPECT_NE(sceneFindModel(scene, kit), nullptr);
    EXPECT_EQ(sceneCloseModel(scene, kit), 1);
    EXPECT_EQ(sceneCloseModel(scene, kit), 0) << "closed before";
    EXPECT_EQ(vantuTableCount(&scene->registry), 0);
}

TEST_F(SceneTest, FailedLoadChangesNothingAndReportsStatus) {
    int32_t kept = load(mod("box", fixtureBoxMod(0, 0, 0, 1, 1, 1)));
    ASSERT_GT(kept, 0);
    // The size and centre are set to values a fresh or recomputed scene would not have, so a
    // failed load that reset them to 100 and the origin would show up below.
    sceneSetSize(scene, 42.0f);
    sceneSetCentre(scene, 1, 2, 3);
    scene->statusCallbacks[0] = recordStatusA;
    scene->statusCallbacks[1] = recordStatusB;

    struct Case { const char* what; std::string path; const char* message; };
    // The two cases fail at different stages: the first path was never written, while the second
    // file opens but its point line has an id and two coordinates instead of three.
    const Case cases[] = {
        {"missing file", dir + "/nothing.mod", "could not find: "},
        {"bad model text", mod("bad", "points\n1 0 0\n"), "Bad point definition"},
    };
    for (const Case& c : cases) {
        gStatuses.clear();
        EXPECT_EQ(load(c.path), 0) << c.what;
        // Two messages reach two callbacks, which makes four entries: B then A for the loader's
        // message, then B then A for "Load failed". The assertion stops the test here on any other
        // count, since fixed indexes are read next.
        ASSERT_EQ(gStatuses.size(), 4u) << c.what;
        // The second callback runs before the first; the loader's message comes before "Load failed".
        EXPECT_EQ(gStatuses[0].rfind("B:", 0), 0u);
        EXPECT_NE(gStatuses[0].find(c.message), std::string::npos) << gStatuses[0];
        EXPECT_EQ(gStatuses[2], "B:Load failed");
        EXPECT_EQ(gStatuses[3], "A:Load failed");
        // statusText holds the latest message, so the loader's more specific one has been
        // overwritten by now and can be had only through the callbacks.
        EXPECT_STREQ(scene->statusText, "Load failed");
        EXPECT_EQ(vantuTableCount(&scene->registry), 1);
        EXPECT_EQ(vantuTableCount(&scene->instances), 1);
        EXPECT_FLOAT_EQ(sceneGetSize(scene), 42.0f);
        expectNear3(scene->centre, 1, 2, 3, 0);
    }
    // Unhooked so that nothing the scene reports after this point is added to the shared list.
    scene->statusCallbacks[0] = scene->statusCallbacks[1] = nullptr;
}

TEST_F(SceneTest, NameAndLinkLookupsWalkChildrenDepthFirst) {
    mod("hub", fixtureBoxMod(0, 0, 0, 1, 1, 1));
    mod("wheel", fixtureBoxMod(0, 0, 0, 1, 1, 1, "child hub 0 0 1 1 1 1 0 0 0\n"));
    mod("axle", fixtureBoxMod(0, 0, 0, 1, 1, 1));
    // The kit holds the wheel and the axle, and the wheel holds the hub. A depth-first walk visits
    // wheel, hub, axle, while a breadth-first one would reach the axle before the hub.
    int32_t kit = load(mod("kit", fixtureBoxMod(0, 0, 0, 1, 1, 1,
                                                "child wheel 5 0 0 1 1 1 0 0 0\n"
                                                "child axle 0 5 0 1 1 1 0 0 0\n")));
    ASSERT_GT(kit, 0);
    int32_t wheel = sceneFindIdByName(scene, "wheel");
    int32_t hub = sceneFindIdByName(scene, "hub");
    int32_t axle = sceneFindIdByName(scene, "axle");
    EXPECT_EQ(sceneFindIdByName(scene, "kit"), kit);
    // Ids follow the load order: parent, then each child before its own children.
    EXPECT_EQ(wheel, kit + 1);
    EXPECT_EQ(hub, kit + 2);
    EXPECT_EQ(axle, kit + 3);
    EXPECT_EQ(sceneFindIdByName(scene, "Wheel"), 0) << "case-sensitive";
    EXPECT_EQ(sceneFindIdByName(scene, "whee"), 0);
    // The "In" variant starts with the children of the model it is given and does not test that
    // model itself, so the kit is not found under its own name.
    EXPECT_EQ(sceneFindIdByNameIn(sceneFindModel(scene, kit), "kit"), 0) << "children only";

    // The hub sits two levels below the registry, so the search for a link must go down through
    // the wheel's children as well.
    ModelChild* link = sceneFindChildLink(scene, hub);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->model->id, hub);
    EXPECT_STREQ(link->name, "hub");
    EXPECT_EQ(sceneFindChildLink(scene, kit), nullptr) << "a top-level model is no child link";
    EXPECT_EQ(sceneFindChildLinkIn(sceneFindModel(scene, kit), axle)->model->id, axle);
}

TEST_F(SceneTest, ASecondLinkOfTheSameNameIsFoundAfterTheFirstLinksChildren) {
    mod("hub", fixtureBoxMod(0, 0, 0, 1, 1, 1));
    mod("wheel", fixtureBoxMod(0, 0, 0, 1, 1, 1, "child hub 0 0 1 1 1 1 0 0 0\n"));
    int32_t kit = load(mod("kit", fixtureBoxMod(0, 0, 0, 1, 1, 1,
                                                "child wheel 5 0 0 1 1 1 0 0 0\n"
                                                "child hub 0 5 0 1 1 1 0 0 0\n")));
    ASSERT_GT(kit, 0);
    Model* kitModel = sceneFindModel(scene, kit);
    // Slot 1 is the kit's second child line, the direct hub. It is fetched by slot because a
    // lookup by name would return the other hub.
    ModelChild* direct = static_cast<ModelChild*>(vantuTableAt(&kitModel->children, 1, 1));
    ASSERT_NE(direct, nullptr);
    ASSERT_STREQ(direct->name, "hub");
    int32_t wheel = sceneFindIdByName(scene, "wheel");
    ModelChild* inWheel = static_cast<ModelChild*>(vantuTableAt(&sceneFindChildLink(scene, wheel)->model->children, 0, 1));
    ASSERT_NE(inWheel, nullptr);
    // The two links name the same file yet hold separate models with their own ids, which lets the
    // id lookups below tell them apart.
    ASSERT_NE(inWheel->model->id, direct->model->id);
    // Depth first: the hub under the wheel comes before the kit's own later hub.
    EXPECT_EQ(sceneFindIdByName(scene, "hub"), inWheel->model->id);
    EXPECT_EQ(sceneFindIdByNameIn(kitModel, "hub"), inWheel->model->id);
    // Ids are unique where names are not, so a lookup by id reaches the later hub that the name
    // lookup passes over.
    EXPECT_EQ(sceneFindChildLink(scene, direct->model->id), direct);
    EXPECT_EQ(sceneFindChildLink(scene, inWheel->model->id), inWheel);
}

TEST_F(SceneTest, LookupsInsideAWalkOfTheRegistryLeaveItsCursorAlone) {
    mod("wheel", fixtureBoxMod(0, 0, 0, 1, 1, 1));
    int32_t kit = load(mod("kit", fixtureBoxMod(0, 0, 0, 1, 1, 1, "child wheel 5 0 0 1 1 1 0 0 0\n")));
    int32_t box = load(mod("box", fixtureBoxMod(0, 0, 0, 1, 1, 1)));
    int32_t wheel = sceneFindIdByName(scene, "wheel");
    ASSERT_GT(box, 0);
    // What the renderer asks while it walks the registry with the table's cursor.
    SceneEntry* first = static_cast<SceneEntry*>(vantuTableFirst(&scene->registry, nullptr));
    // vantuTableFirst and vantuTableNext share a cursor kept in the table itself. A lookup that
    // walked the registry with the same pair would move it, and the vantuTableNext below would
    // then continue from the wrong entry.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->model->id, kit);
    // A name that matches nothing makes the search run through the whole tree instead of stopping
    // early, which is the case most likely to disturb the cursor.
    EXPECT_EQ(sceneFindIdByName(scene, "nothing"), 0);
    EXPECT_EQ(sceneSelect(scene, wheel), 1);
    EXPECT_NE(sceneSelectedModel(scene), nullptr);
    float out[3];
    sceneComputeCentre(out, scene);
    SceneEntry* second = static_cast<SceneEntry*>(vantuTableNext(&scene->registry, nullptr));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->model->id, box);
}

TEST_F(SceneTest, VertexPosGivesTheUntransformedPoint) {
    int32_t id = load(mod("box", fixtureBoxMod(-1, -2, -3, 4, 5, 6)));
    Model* model = sceneFindModel(scene, id);
    ASSERT_NE(model, nullptr);
    // Point 8 is the box's corner with the largest coordinates, so it must come back as 4, 5, 6.
    // An unknown point id gives null, which callers have to check.
    const ModelPoint* p = sceneVertexPos(scene, model, 8);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x, 4.0f);
    EXPECT_EQ(p->y, 5.0f);
    EXPECT_EQ(p->z, 6.0f);
    EXPECT_EQ(sceneVertexPos(scene, model, 99), nullptr);
}

TEST_F(SceneTest, InstanceMatrixIsRotationAfterTranslationAfterScale) {
    int32_t id = load(mod("box", fixtureBoxMod(0, 0, 0, 1, 1, 1)));
    Model* model = sceneFindModel(scene, id);
    struct Case {
        float translation[3];
        float scale[3];
        float turnZ;
        float point[3];
        float expected[3];
    };
    // The third case traces the order: (1, 0, 0) scaled by 2 in x is (2, 0, 0), moved by 1 is (3,
    // 0, 0), and turned 90 degrees about z is (0, 3, 0). As the rotation comes last, it swings the
    // translation round the origin too; rotating before moving would give (1, 2, 0).
    const Case cases[] = {
        {{1, 0, 0}, {2, 2, 2}, 0, {1, 0, 0}, {3, 0, 0}},
        {{1, 0, 0}, {1, 1, 1}, 90, {0, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {2, 1, 1}, 90, {1, 0, 0}, {0, 3, 0}},
        {{0, 2, 0}, {1, 3, 1}, 0, {0, 1, 5}, {0, 5, 5}},
    };
    for (const Case& c : cases) {
        SceneInstance* inst = sceneModelInstance(scene, model);
        ASSERT_NE(inst, nullptr);
        for (int i = 0; i < 3; i++) {
            inst->translation[i] = c.translation[i];
            inst->scale[i] = c.scale[i];
        }
        // The cases share one instance, so its rotation goes back to the identity before the turn;
        // otherwise the previous case's angle could carry over.
        vantuMatIdentity(&inst->rotation);
        vantuMatRotate(&inst->rotation, 0, 0, c.turnZ);
        // Writing translation, scale and rotation does not touch the matrices. They are out of
        // date until this call rebuilds both the row-major and the GL one.
        sceneUpdateInstanceMatrix(inst);
        float out[3];
        transform(inst->matrix, c.point[0], c.point[1], c.point[2], out);
        expectNear3(out, c.expected[0], c.expected[1], c.expected[2]);
        // GL order: the transpose.
        for (int r = 0; r < 4; r++)
            for (int k = 0; k < 4; k++) EXPECT_EQ(inst->glMatrix[4 * k + r], inst->matrix.m[4 * r + k]);
    }
}

TEST_F(SceneTest, ChildInstanceIsTranslateRotateScaleBuiltOnce) {
    mod("wheel", fixtureBoxMod(0, 0, 0, 1, 1, 1));
    // Rotation rows (0 -1 0 / 1 0 0 / 0 0 1): 90 degrees about z; scale 2.
    int32_t kit = load(mod("kit", fixtureBoxMod(0, 0, 0, 1, 1, 1,
                                                "child wheel 10 0 0 0 -1 0 1 0 0 0 0 1 2 2 2\n")));
    int32_t wheel = sceneFindIdByName(scene, "wheel");
    ModelChild* link = sceneFindChildLink(scene, wheel);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->instanceSlot, -1) << "made on first use only";
    SceneChildInstance* placed = sceneNodeInstance(scene, link);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->id, wheel);
    ASSERT_GE(link->instanceSlot, 0);
    float out[3];
    // Here the translation comes last, unlike in a model's own instance: (1, 0, 0) is scaled to
    // (2, 0, 0), turned to (0, 2, 0), then moved by 10 to (10, 2, 0). Turning after the move would
    // give (0, 12, 0).
    transform(placed->matrix, 1, 0, 0, out);
    expectNear3(out, 10, 2, 0);
    // Likewise (0, 1, 0) becomes (0, 2, 0), then (-2, 0, 0), then (8, 0, 0).
    transform(placed->matrix, 0, 1, 0, out);
    expectNear3(out, 8, 0, 0);
    for (int r = 0; r < 4; r++)
        for (int k = 0; k < 4; k++) EXPECT_EQ(placed->glMatrix[4 * k + r], placed->matrix.m[4 * r + k]);

    // Kept: a later change of the link does not rebuild it.
    int32_t slot = link->instanceSlot;
    // Code that changes a link after its placement was built must not expect sceneNodeInstance to
    // pick the change up.
    link->translation[0] = 99;
    SceneChildInstance* again = sceneNodeInstance(scene, link);
    EXPECT_EQ(link->instanceSlot, slot);
    transform(again->matrix, 1, 0, 0, out);
    expectNear3(out, 10, 2, 0);
    EXPECT_EQ(vantuTableCount(&scene->childInstances), 1);
    EXPECT_NE(sceneFindModel(scene, kit), nullptr);
}

TEST_F(SceneTest, GrowSizeTakesTwiceTheLargestSignedExtent) {
    struct Case {
        float box[6];
        float translation[3];
        float startSize;
        float expected;
    };
    // For each axis the box's width is added to the translation with its sign, and the largest sum
    // is doubled. In the second case 10 + 100 = 110 gives 220; in the last 1 + 30 = 31 gives 62.
    const Case cases[] = {
        {{0, 0, 0, 30, 10, 10}, {-40, 0, 0}, 1, 20},     // 30 - 40 = -10: the y and z extents win
        {{0, 0, 0, 10, 10, 10}, {100, 0, 0}, 100, 220},
        {{0, 0, 0, 10, 10, 10}, {100, 0, 0}, 500, 500},  // never shrinks
        {{-5, 0, 0, 5, 1, 1}, {0, 0, 0}, 1, 20},         // extent, not the distance from the origin
        {{0, 0, 0, 1, 1, 1}, {0, 0, 30}, 1, 62},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string name = "part" + std::to_string(n++);
        int32_t id = load(mod(name, fixtureBoxMod(c.box[0], c.box[1], c.box[2], c.box[3], c.box[4], c.box[5])));
        Model* model = sceneFindModel(scene, id);
        ASSERT_NE(model, nullptr);
        SceneInstance* inst = sceneModelInstance(scene, model);
        // The instance matrix is not rebuilt here and the translation still counts, so
        // sceneGrowSize works from the field and not from the matrix.
        for (int i = 0; i < 3; i++) inst->translation[i] = c.translation[i];
        // Set after the load, because loading grows the size itself and would spoil the starting
        // value.
        sceneSetSize(scene, c.startSize);
        sceneGrowSize(scene, model);
        EXPECT_FLOAT_EQ(sceneGetSize(scene), c.expected) << name;
        sceneCloseModel(scene, id);
    }
}

TEST_F(SceneTest, LoadGrowsTheSize) {
    EXPECT_FLOAT_EQ(sceneGetSize(scene), 100.0f);
    load(mod("big", fixtureBoxMod(0, 0, 0, 80, 1, 1)));
    // The width of 80 doubled is 160, which exceeds the starting 100. A box up to 50 wide would
    // leave the size as it was.
    EXPECT_FLOAT_EQ(sceneGetSize(scene), 160.0f);
}

TEST_F(SceneTest, EmptySceneHasSize100AndCentreAtOrigin) {
    sceneSetSize(scene, 7);
    sceneSetCentre(scene, 1, 2, 3);
    sceneRecomputeSize(scene);
    EXPECT_FLOAT_EQ(sceneGetSize(scene), 100.0f);
    expectNear3(scene->centre, 0, 0, 0, 0);
    // Filled with nines so that an output left untouched cannot pass for the origin. The function
    // returns the array it was given.
    float out[3] = {9, 9, 9};
    EXPECT_EQ(sceneComputeCentre(out, scene), out);
    expectNear3(out, 0, 0, 0, 0);
}

TEST_F(SceneTest, ComputeCentreIsTheMiddleOfThePlacedBoxes) {
    int32_t a = load(mod("a", fixtureBoxMod(0, 0, 0, 2, 2, 2)));
    int32_t b = load(mod("b", fixtureBoxMod(0, 0, 0, 2, 2, 2)));
    ASSERT_EQ(sceneSelect(scene, b), 1);
    sceneMoveSelected(scene, 100, 0, 0, 0);
    sceneScaleSelected(scene, 1, 3, 1, 0);
    // A size far too small for these boxes shows whether computing the centre also recomputes the
    // size.
    sceneSetSize(scene, 1);
    float out[3];
    sceneComputeCentre(out, scene);
    // a spans x 0..2; b spans x 100..102 and y 0..6.
    expectNear3(out, 51, 3, 1);
    expectNear3(scene->centre, 51, 3, 1);
    // Recomputed: b's extent 2 plus its translation 100 gives 204.
    EXPECT_FLOAT_EQ(sceneGetSize(scene), 204.0f);
    EXPECT_NE(sceneFindModel(scene, a), nullptr);
}

TEST_F(SceneTest, LoadMarksEveryNormalDisplayForRebuilding) {
    int32_t a = load(mod("a", fixtureBoxMod(0, 0, 0, 1, 1, 1)));
    SceneInstance* inst = sceneModelInstance(scene, sceneFindModel(scene, a));
    // Pretends the normal lines were already built, with a non-empty range, so that the reset by
    // the next load is visible.
    inst->normalLinesDirty = 0;
    inst->normalLinesFirst = 4;
    inst->normalLinesCount = 12;
    ASSERT_GT(load(mod("b", fixtureBoxMod(0, 0, 0, 1, 1, 1))), 0);
    // Fetched again instead of reusing the old pointer, since the load has added an instance to
    // the table this one lives in.
    inst = sceneModelInstance(scene, sceneFindModel(scene, a));
    EXPECT_EQ(inst->normalLinesDirty, 1);
    EXPECT_EQ(inst->normalLinesCount, 0);
}

TEST_F(SceneTest, CloseAndResetReleaseInstancesOfTheWholeTree) {
    mod("wheel", fixtureBoxMod(0, 0, 0, 1, 1, 1));
    int32_t kit = load(mod("kit", fixtureBoxMod(0, 0, 0, 1, 1, 1, "child wheel 5 0 0 1 1 1 0 0 0\n")));
    int32_t box = load(mod("box", fixtureBoxMod(0, 0, 0, 1, 1, 1)));
    int32_t wheel = sceneFindIdByName(scene, "wheel");
    ModelChild* link = sceneFindChildLink(scene, wheel);
    ASSERT_NE(link, nullptr);
    ASSERT_NE(sceneNodeInstance(scene, link), nullptr);
    ASSERT_EQ(sceneSelect(scene, wheel), 1);
    ASSERT_EQ(sceneMoveSelected(scene, 1, 0, 0, 1), 1);  // gives the child model its own instance
    // One each for the kit, the box and now the wheel. The wheel's placement under the kit is
    // counted separately in childInstances.
    EXPECT_EQ(vantuTableCount(&scene->instances), 3);
    EXPECT_EQ(vantuTableCount(&scene->childInstances), 1);

    ASSERT_EQ(sceneCloseModel(scene, kit), 1);
    // The box's instance is the one left: closing the kit released the wheel's along with its own,
    // and the link's placement too.
    EXPECT_EQ(vantuTableCount(&scene->instances), 1);
    EXPECT_EQ(vantuTableCount(&scene->childInstances), 0);
    // The selection of the closed child is simply no longer found.
    EXPECT_EQ(scene->selectedModel, wheel);
    // The selection is stored as an id, not a pointer, so a closed model leaves nothing dangling.
    // It resolves to null, and moving the selection then answers 0.
    EXPECT_EQ(sceneSelectedModel(scene), nullptr);
    EXPECT_EQ(sceneMoveSelected(scene, 1, 0, 0, 1), 0);
    Model* boxModel = sceneFindModel(scene, box);
    // Instances are reached through the slot stored in the model, so releasing the neighbours must
    // not shift the ones that remain.
    SceneInstance* inst = sceneModelInstance(scene, boxModel);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->id, box);

    sceneSetPivot(scene, 1, 2, 3);
    ASSERT_EQ(sceneSelect(scene, box), 1);
    sceneReset(scene, 0);
    EXPECT_EQ(vantuTableCount(&scene->registry), 0);
    EXPECT_EQ(vantuTableCount(&scene->instances), 0);
    EXPECT_EQ(vantuTableCount(&scene->childInstances), 0);
    EXPECT_EQ(sceneFindModel(scene, box), nullptr);
    EXPECT_EQ(sceneFindIdByName(scene, "box"), 0);
    // Unlike closing a model, a reset clears the selection and puts the size back to 100, but the
    // pivot survives it.
    EXPECT_EQ(scene->selectedModel, 0);
    expectNear3(scene->pivot, 1, 2, 3, 0);
    EXPECT_FLOAT_EQ(sceneGetSize(scene), 100.0f);
}

TEST_F(SceneTest, CloseAllEmptiesTheRegistry) {
    std::string path = mod("box", fixtureBoxMod(0, 0, 0, 50, 1, 1));
    int32_t a = load(path);
    load(path);
    // The box is 50 wide, and twice that just equals the starting size, so nothing grows.
    EXPECT_FLOAT_EQ(sceneGetSize(scene), 100.0f);
    EXPECT_EQ(sceneCloseAll(scene), 1);
    EXPECT_EQ(vantuTableCount(&scene->registry), 0);
    EXPECT_EQ(vantuTableCount(&scene->instances), 0);
    EXPECT_EQ(sceneFindModel(scene, a), nullptr);
    // The scene still works afterwards.
    EXPECT_GT(load(path), a);
}

TEST_F(SceneTest, InstancesAreFoundBySlotAfterTheTablesGrow) {
    // Enough models and links to make the instance tables double twice.
    const int models = 40;
    std::string path = mod("box", fixtureBoxMod(0, 0, 0, 1, 1, 1));
    std::vector<int32_t> ids;
    for (int i = 0; i < models; i++) {
        int32_t id = load(path);
        ASSERT_GT(id, 0);
        ids.push_back(id);
        ASSERT_EQ(sceneSelect(scene, id), 1);
        // A different translation for each model means that an instance mixed up while the table
        // grew would be noticed, not just a missing one.
        ASSERT_EQ(sceneMoveSelected(scene, static_cast<float>(i), 0, 0, 0), 1);
    }
    EXPECT_GT(scene->instances.capacity, 32);
    for (int i = 0; i < models; i++) {
        Model* model = sceneFindModel(scene, ids[i]);
        ASSERT_NE(model, nullptr);
        SceneInstance* inst = sceneModelInstance(scene, model);
        ASSERT_NE(inst, nullptr);
        EXPECT_EQ(inst->id, ids[i]);
        EXPECT_EQ(inst->translation[0], static_cast<float>(i));
        // Element 12 of the GL matrix is the x translation, the counterpart of m[3] in the
        // row-major one. It is current without a separate update, so moving the selection rebuilds
        // the matrices.
        EXPECT_EQ(inst->glMatrix[12], static_cast<float>(i));
    }
    EXPECT_EQ(vantuTableCount(&scene->instances), models);

    mod("leaf", fixtureBoxMod(0, 0, 0, 1, 1, 1));
    std::string links;
    for (int i = 0; i < models; i++) links += "child leaf " + std::to_string(i) + " 0 0 1 1 1 0 0 0\n";
    int32_t kit = load(mod("kit", fixtureBoxMod(0, 0, 0, 1, 1, 1, links)));
    ASSERT_GT(kit, 0);
    Model* kitModel = sceneFindModel(scene, kit);
    ASSERT_EQ(vantuTableCount(&kitModel->children), models);
    std::vector<ModelChild*> all;
    for (int32_t slot = 0; slot < kitModel->children.capacity; slot++) {
        // The loop runs over the capacity, not the count, so it meets empty slots; those give null
        // and are skipped.
        ModelChild* link = static_cast<ModelChild*>(vantuTableAt(&kitModel->children, slot, 0));
        if (!link) continue;
        ASSERT_NE(sceneNodeInstance(scene, link), nullptr);
        all.push_back(link);
    }
    EXPECT_GT(scene->childInstances.capacity, 32);
    // The placements are looked up afresh once the table has finished growing; the first pass kept
    // the links and not the placement pointers.
    for (ModelChild* link : all) {
        SceneChildInstance* placed = sceneNodeInstance(scene, link);
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(placed->id, link->model->id);
        EXPECT_EQ(placed->matrix.m[3], link->translation[0]);
    }
    // Still one placement per link, so the second round of calls found the existing ones.
    EXPECT_EQ(vantuTableCount(&scene->childInstances), models);
}

TEST_F(SceneTest, ATreeBeyondTheVertexCeilingFailsToLoadAndTheOthersStay) {
    std::string boxPath = mod("box", fixtureBoxMod(0, 0, 0, 1, 1, 1));
    int32_t kept = load(boxPath);
    ASSERT_GT(kept, 0);
    // At this point the arrays are sized for the single box, which makes this number one box's
    // share in the sums below.
    const int32_t capacity = scene->vertexCapacity;
    ASSERT_GT(capacity, 0);

    // A leaf of 64 strips of 250 points, drawn in three passes (an untextured base pass under a
    // half-strength image, then a second image) on a mirrored layer, needs 64 * 250 * 3 * 2
    // vertices; the kit holds one leaf more than the arrays may take.
    ASSERT_TRUE(testWriteFile(dir + "/paint.tga", renderTestTGA(1, 1, {0xffffff})));
    std::string strip = "2";
    // The point ids cycle through 1, 2 and 3, so three points are enough for a strip of 250.
    for (int i = 0; i < 250; i++) strip += " " + std::to_string(1 + i % 3);
    std::string leaf = "points\n1 0 0 0\n2 1 0 0\n3 0 1 0\nlayer skin 1 1 1 double mirror x\n"
                       "image 1 paint.tga smooth x y 0.5\nimage 2 paint.tga smooth x y\ntriangles\n";
    for (int i = 0; i < 64; i++) leaf += strip + "\n";
    mod("leaf", leaf);
    const int64_t perLeaf = 64 * 250 * 3 * 2;
    ASSERT_GT(load(dir + "/leaf.mod"), 0);
    // The arrays grow by 64 * 250 * 3 * 2 = 96000 vertices. Checking this first matters, because
    // the number of leaves needed to pass the ceiling is worked out from it.
    ASSERT_EQ(scene->vertexCapacity, capacity + perLeaf) << "the leaf's count";
    sceneCloseModel(scene, sceneFindIdByName(scene, "leaf"));  // closing keeps the arrays
    const int32_t before = scene->vertexCapacity;
    // The division drops the remainder, so one more leaf is the smallest number sure to pass the
    // ceiling. With a ceiling of 250000 it would be 2 + 1 = 3 leaves, or 288000 vertices.
    const int64_t leaves = sceneMaxVertices / perLeaf + 1;
    std::string kit;
    for (int64_t i = 0; i < leaves; i++) kit += "child leaf 0 0 0 1 1 1 0 0 0\n";
    std::string kitPath = mod("kit", kit);

    scene->statusCallbacks[0] = recordStatusA;
    gStatuses.clear();
    EXPECT_EQ(load(kitPath), 0);
    // Only one callback is set here, so the two messages give two entries.
    ASSERT_EQ(gStatuses.size(), 2u);
    EXPECT_NE(gStatuses[0].find("model too large"), std::string::npos) << gStatuses[0];
    EXPECT_EQ(gStatuses[1], "A:Load failed");
    scene->statusCallbacks[0] = nullptr;
    EXPECT_EQ(sceneFindIdByName(scene, "kit"), 0);
    EXPECT_EQ(vantuTableCount(&scene->registry), 1);
    EXPECT_EQ(vantuTableCount(&scene->instances), 1);
    // The kit is refused before the arrays are resized, so the capacity is still the one left by
    // the closed leaf.
    EXPECT_EQ(scene->vertexCapacity, before);
    EXPECT_FLOAT_EQ(sceneGetSize(scene), 100.0f);

    // The scene goes on loading.
    int32_t next = load(boxPath);
    EXPECT_GT(next, 0);
    // A load sizes the arrays for the models present, here two boxes. The closed leaf's 96000
    // vertices are given up at this point, so the capacity can go down as well as up.
    EXPECT_EQ(scene->vertexCapacity, 2 * capacity);
    EXPECT_NE(sceneFindModel(scene, kept), nullptr);
}

}  // namespace

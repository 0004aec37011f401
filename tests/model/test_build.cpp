// Construction operations: defaults, derived boxes and flags, refusals and their messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "model/build.h"
#include "model/model.h"
#include "model/query.h"

namespace {

// Neutral placement arguments for the child and collider tests: no offset, unit scale and an
// unrotated 3x3 matrix, which reads the same by rows or by columns. They keep a refusal down to
// the one argument under test; a scale of zeros would itself be refused.
const float Identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const float Zero3[3] = {0, 0, 0};
const float One3[3] = {1, 1, 1};

// Gives each TEST_F a new model and frees it afterwards. The last error is read without naming a
// model, so it is shared state that has to be cleared as well. Tests that compare two models side
// by side use plain TEST and manage their own.
struct ModelFixture : ::testing::Test {
    Model* model = nullptr;
    void SetUp() override {
        model = modelCreate("part.mod", nullptr, nullptr);
        ASSERT_NE(model, nullptr);
        // A message left by an earlier test could otherwise still be there, and checks that expect
        // no message, or one exact text, would depend on the order of the tests.
        modelSetError(nullptr);
    }
    // Frees whatever the member points to at the end, so a test may free the model and assign a
    // new one, as the blend and mirror loops do, but must not leave a freed pointer here.
    void TearDown() override { modelFree(model); }
    // Points 1 to 4 at (0,0,0), (2,0,0), (0,4,0), (1,1,1) and layer "body".
    void addSquare(int mirror = 0, int axis = 1) {
        // ASSERT_EQ inside a helper returns from the helper only. If a point is refused, the
        // calling test still goes on, without the remaining points and the layer.
        ASSERT_EQ(modelAddPoint(model, 1, 0, 0, 0), 1);
        ASSERT_EQ(modelAddPoint(model, 2, 2, 0, 0), 1);
        ASSERT_EQ(modelAddPoint(model, 3, 0, 4, 0), 1);
        ASSERT_EQ(modelAddPoint(model, 4, 1, 1, 1), 1);
        ASSERT_EQ(modelAddLayer(model, "body", 1, 1, 1, 0, mirror, axis), 1);
    }
    // Looks the layer up again on each call, so a test need not hold a pointer across calls that
    // add or replace layers. The layers table is keyed by text, hence the cast of the name to a
    // key.
    ModelLayer* layer(const char* name = "body") {
        return (ModelLayer*)vantuTableFind(&model->layers, (VantuKey)name);
    }
};

// A box is six floats, the minimum x, y, z and then the maximum x, y, z. want must hold six
// values, since it is indexed without a size check. EXPECT lets one failure report all the
// elements that differ.
void expectBox(const float* box, std::vector<float> want) {
    for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(box[i], want[(size_t)i]) << "box element " << i;
}

// Turns a null message into an empty string, so the result can be compared as text. It cannot tell
// null from empty; tests that require no message at all compare modelLastError() with nullptr.
std::string lastError() {
    const char* e = modelLastError();
    return e ? e : "";
}

}  // namespace

// ---- Layers ------------------------------------------------------------------

TEST_F(ModelFixture, AddLayerStoresDefaultsAndRefusesDuplicates) {
    // The values 2 and -1 lie outside 0 to 1 on purpose: a layer's own colour is kept as given,
    // while the point colours set through modelSetColour are clamped. The last three arguments are
    // the single-sided flag, the mirror flag and the mirror axis.
    ASSERT_EQ(modelAddLayer(model, "body", 2.0f, -1.0f, 0.5f, 1, 1, 3), 1);
    ModelLayer* l = layer();
    ASSERT_NE(l, nullptr);
    EXPECT_STREQ(l->name, "body");
    EXPECT_FLOAT_EQ(l->colour[0], 2.0f);  // neither clamped nor scaled
    EXPECT_FLOAT_EQ(l->colour[1], -1.0f);
    EXPECT_FLOAT_EQ(l->alpha, 1.0f);
    EXPECT_EQ(l->singleSided, 1);
    EXPECT_EQ(l->mirror, 1);
    EXPECT_EQ(l->mirrorAxis, 3);
    EXPECT_EQ(l->transparent, 0);
    EXPECT_EQ(l->shaders.keyKind, VantuKeyText);
    EXPECT_EQ(l->images.keyKind, VantuKeyValue);

    // Every argument but the name differs from the first call, so the name alone decides that this
    // is a duplicate.
    EXPECT_EQ(modelAddLayer(model, "body", 0, 0, 0, 0, 0, 1), 0);
    EXPECT_EQ(lastError(), "duplicate layer name not allowed");
}

TEST_F(ModelFixture, NewLayerClearsMissingLayerMessage) {
    addSquare();
    const int32_t ids[3] = {1, 2, 3};
    EXPECT_EQ(modelAddPolygon(model, "nope", 3, ids, 0), 0);
    EXPECT_EQ(lastError(), "layer does not exist");
    EXPECT_EQ(modelAddLayer(model, "other", 0, 0, 0, 0, 0, 1), 1);
    EXPECT_EQ(modelLastError(), nullptr);
}

TEST_F(ModelFixture, NamesLongerThanTheirFieldsAreRefused) {
    addSquare();
    // 127 letters are accepted and 128 refused, which together with the terminating zero amounts
    // to 128 bytes for a name. Over-long names must be refused whole, not cut, since two cut names
    // could become equal.
    const std::string fits(127, 'n');
    const std::string tooLong(128, 'n');
    EXPECT_EQ(modelAddLayer(model, tooLong.c_str(), 1, 1, 1, 0, 0, 1), 0);
    // The one layer counted is "body" from addSquare; the refused name has left no entry behind.
    EXPECT_EQ(vantuTableCount(&model->layers), 1);
    EXPECT_EQ(modelAddLayer(model, fits.c_str(), 1, 1, 1, 0, 0, 1), 1);
    EXPECT_STREQ(layer(fits.c_str())->name, fits.c_str());

    EXPECT_EQ(modelAddShader(model, "body", "pixel", tooLong.c_str()), 0);
    // The joint's own name and its parent's name are tried separately, each with the other one
    // short, so a check on just one of them would let an entry into the table and fail the count
    // below.
    EXPECT_EQ(modelSetJoint(model, tooLong.c_str(), 0, 0, 0, "world", 1, 1, 1), 0);
    EXPECT_EQ(modelSetJoint(model, "j", 0, 0, 0, tooLong.c_str(), 1, 1, 1), 0);
    EXPECT_EQ(vantuTableCount(&model->joints), 0);
    EXPECT_EQ(modelAddChild(model, nullptr, tooLong.c_str(), Zero3, One3, Identity, nullptr, 1), 0);
    EXPECT_EQ(modelAddChild(model, nullptr, "wheel", Zero3, One3, Identity, tooLong.c_str(), 1), 0);
    EXPECT_EQ(vantuTableCount(&model->children), 0);
    EXPECT_EQ(modelAddCollide(model, tooLong.c_str(), 1, Zero3, One3, Identity, 1, 0, 0, 1), 0);
    // Calls that hand out a key answer that positive key, so success is tested as greater than 0,
    // where adding a point or layer answers exactly 1.
    EXPECT_GT(modelAddCollide(model, fits.c_str(), 1, Zero3, One3, Identity, 1, 0, 0, 1), 0);
}

// ---- Points and the model's box ------------------------------------------------

TEST_F(ModelFixture, FirstPointSetsTheBoxAndLaterPointsExtendIt) {
    // The box of an empty model is six zeros, which do not stand for a point at the origin. The
    // first point has to replace them: merely extending them by (5, 5, 5) would give 0 to 5 on
    // each axis instead of 5 to 5.
    expectBox(model->box, {0, 0, 0, 0, 0, 0});
    ASSERT_EQ(modelAddPoint(model, 1, 5, 5, 5), 1);
    expectBox(model->box, {5, 5, 5, 5, 5, 5});
    ASSERT_EQ(modelAddPoint(model, 2, -1, 7, 0), 1);
    expectBox(model->box, {-1, 5, 0, 5, 7, 5});
    // A point defined again moves; the box keeps the old extent.
    ASSERT_EQ(modelAddPoint(model, 2, 0, 6, 1), 1);
    expectBox(model->box, {-1, 5, 0, 5, 7, 5});
    ModelPoint* p = modelFindPoint(model, 2);
    EXPECT_FLOAT_EQ(p->y, 6.0f);
    EXPECT_EQ(vantuTableCount(&model->points), 2);
}

TEST_F(ModelFixture, PointIdsBelowOneAreRefused) {
    EXPECT_EQ(modelAddPoint(model, 0, 1, 1, 1), 0);
    EXPECT_EQ(modelAddPoint(model, -3, 1, 1, 1), 0);
    EXPECT_EQ(modelAddPoint(nullptr, 1, 1, 1, 1), 0);
    EXPECT_EQ(vantuTableCount(&model->points), 0);
}

// ---- Colours and normals --------------------------------------------------------

TEST_F(ModelFixture, LayerColourIsClampedAndAlphaBelowOneMarksTheLayer) {
    addSquare();
    ASSERT_EQ(modelSetColour(model, "body", 1, 1.5f, -0.2f, 0.5f, 0.8f), 1);
    ModelColour* c = (ModelColour*)vantuTableFind(&layer()->pointColours, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->r, 1.0f);
    EXPECT_FLOAT_EQ(c->g, 0.0f);
    EXPECT_FLOAT_EQ(c->b, 0.5f);
    EXPECT_FLOAT_EQ(c->a, 0.8f);
    EXPECT_EQ(layer()->transparent, 1);
}

TEST_F(ModelFixture, BlendTestLooksAtAlphaBeforeClamping) {
    // The mark has to follow from a test that NaN also meets. Each ordering comparison with NaN is
    // false, so a plain "alpha < 1" on the raw value would leave that layer unmarked, while "not
    // alpha >= 1" marks it. The stored value for NaN is 0, as for -1.
    struct Case {
        float alpha;
        int marks;
        float stored;
    } cases[] = {{1.0f, 0, 1.0f}, {1.5f, 0, 1.0f}, {-1.0f, 1, 0.0f}, {NAN, 1, 0.0f}, {0.99f, 1, 0.99f}};
    addSquare();
    for (const Case& k : cases) {
        // Each case needs a new model, because a transparent flag set by one alpha would carry
        // over to the next. The fixture's member is reassigned, so TearDown frees the last one.
        modelFree(model);
        model = modelCreate("part.mod", nullptr, nullptr);
        addSquare();
        ASSERT_EQ(modelSetColour(model, "body", 2, 0, 0, 0, k.alpha), 1);
        EXPECT_EQ(layer()->transparent, k.marks) << "alpha " << k.alpha;
        EXPECT_FLOAT_EQ(((ModelColour*)vantuTableFind(&layer()->pointColours, 2))->a, k.stored);
    }
}

TEST_F(ModelFixture, ColourOfUndefinedPointOrMissingLayerFails) {
    addSquare();
    // addSquare defines points 1 to 4, so 9 is a valid id without a point. Unlike colours, normals
    // are accepted for points that do not exist.
    EXPECT_EQ(modelSetColour(model, "body", 9, 1, 1, 1, 1), 0);
    EXPECT_EQ(lastError(), "colour defined for an undefined point");
    EXPECT_EQ(modelSetColour(model, "nope", 1, 1, 1, 1, 1), 0);
    EXPECT_EQ(lastError(), "layer does not exist");
    EXPECT_EQ(modelSetColour(model, nullptr, 0, 1, 1, 1, 1), 0);
    // No layer: the model's own table.
    EXPECT_EQ(modelSetColour(model, "", 1, 0.25f, 0.5f, 0.75f, 1), 1);
    EXPECT_NE(vantuTableFind(&model->pointColours, 1), nullptr);
}

TEST_F(ModelFixture, ModelColourMarksOnlyLayersUsingThePointAtThatMoment) {
    addSquare();
    ASSERT_EQ(modelAddLayer(model, "lines", 1, 1, 1, 0, 0, 1), 1);
    ASSERT_EQ(modelAddLayer(model, "later", 1, 1, 1, 0, 0, 1), 1);
    const int32_t tri[3] = {1, 2, 3};
    const int32_t seg[2] = {4, 1};
    ASSERT_GT(modelAddPolygon(model, "body", 3, tri, 0), 0);
    ASSERT_GT(modelAddLine(model, "lines", 2, seg, 0), 0);
    // Point 4 is used by the line {4, 1} in "lines" but not by the triangle {1, 2, 3} in "body",
    // and "later" is still empty. The alpha of 0.5 therefore marks "lines" alone.
    ASSERT_EQ(modelSetColour(model, nullptr, 4, 1, 1, 1, 0.5f), 1);
    EXPECT_EQ(layer("body")->transparent, 0);
    EXPECT_EQ(layer("lines")->transparent, 1);
    // A later use does not mark its layer; a later colour does.
    const int32_t tri2[3] = {4, 2, 3};
    ASSERT_GT(modelAddPolygon(model, "later", 3, tri2, 0), 0);
    EXPECT_EQ(layer("later")->transparent, 0);
    // Point 2 lies in both triangles, {1, 2, 3} and {4, 2, 3}, so this one colour has to mark both
    // layers. Alpha 0 blends like any other value below 1.
    ASSERT_EQ(modelSetColour(model, nullptr, 2, 1, 1, 1, 0.0f), 1);
    EXPECT_EQ(layer("body")->transparent, 1);
    EXPECT_EQ(layer("later")->transparent, 1);
}

// The indexed marking gives the flags that searching every primitive gives, also across layers
// deleted and made again in the same table slot.
TEST(ModelBlendIndex, MatchesTheSearchOfEveryPrimitive) {
    // Both models receive the same layers, points and primitives. One is marked through
    // modelSetColour, the other through modelMarkBlendLayers as the reference, so a difference in
    // flags points at the marking.
    Model* indexed = modelCreate("a.mod", nullptr, nullptr);
    Model* searched = modelCreate("b.mod", nullptr, nullptr);
    const int Layers = 6;
    auto layerName = [](int l) { return "l" + std::to_string(l); };
    auto findLayer = [&](Model* m, int l) {
        std::string name = layerName(l);
        return (ModelLayer*)vantuTableFind(&m->layers, (VantuKey)name.c_str());
    };
    // A fixed seed repeats the same steps on every run, so a failing step number can be
    // reproduced. The unsigned arithmetic wraps by definition, and the shift by 16 drops the low
    // bits, which have short periods in a generator of this kind. The result is 0 to range - 1.
    unsigned seed = 7;
    auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        return (int32_t)((seed >> 16) % range);
    };
    for (Model* m : {indexed, searched}) {
        for (int id = 1; id <= 40; id++) ASSERT_EQ(modelAddPoint(m, id, (float)id, 0, 0), 1);
        for (int l = 0; l < Layers; l++) ASSERT_EQ(modelAddLayer(m, layerName(l).c_str(), 1, 1, 1, 0, 0, 1), 1);
    }
    int marks = 0;
    for (int step = 0; step < 600; step++) {
        // Of the ten values, 0 to 5 add a polygon, 6 and 7 a line, and 8 and 9 colour a point. All
        // the random values are drawn on every step, used or not, and ids may repeat within one
        // primitive.
        int32_t what = next(10);
        std::string name = layerName(next(Layers));
        int32_t ids[3] = {next(40) + 1, next(40) + 1, next(40) + 1};
        int32_t point = next(40) + 1;
        // Steps 44, 89, 134 and so on replace a layer by an empty one of the same name. Uses
        // remembered for the deleted layer must not mark the new one when one of its former points
        // is coloured.
        if (step % 45 == 44) {
            for (Model* m : {indexed, searched}) {
                ASSERT_EQ(modelDeleteLayer(m, name.c_str()), 1);
                ASSERT_EQ(modelAddLayer(m, name.c_str(), 1, 1, 1, 0, 0, 1), 1);
            }
        } else if (what < 6) {
            modelAddPolygon(indexed, name.c_str(), 3, ids, 0);
            modelAddPolygon(searched, name.c_str(), 3, ids, 0);
        } else if (what < 8) {
            modelAddLine(indexed, name.c_str(), 2, ids, 0);
            modelAddLine(searched, name.c_str(), 2, ids, 0);
        } else {
            modelSetColour(indexed, nullptr, point, 1, 1, 1, 0.5f);
            modelMarkBlendLayers(searched, point);
        }
        // Compared after every step rather than at the end, so the message names the first step
        // where the two ways part.
        for (int l = 0; l < Layers; l++) {
            ASSERT_EQ(findLayer(indexed, l)->transparent, findLayer(searched, l)->transparent)
                << "layer " << l << " after step " << step;
            // Counts flags seen set. Without the check on this sum at the end, the test would also
            // pass if neither model ever marked a layer.
            marks += findLayer(indexed, l)->transparent;
        }
        if (step % 37 == 36) {
            // Clear the flags so that marking keeps being exercised; the index only holds layers
            // not yet marked, so it is dropped with them and built again at the next mark.
            for (Model* m : {indexed, searched}) {
                for (int l = 0; l < Layers; l++) findLayer(m, l)->transparent = 0;
            }
            modelFreePointLayers(indexed);
        }
    }
    EXPECT_GT(marks, 0);
    modelFree(indexed);
    modelFree(searched);
}

TEST_F(ModelFixture, NormalsAreNormalisedAndBadVectorsPointAlongZ) {
    // The vector (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0). Dividing by the length gives
    // nothing usable for a zero, NaN or infinite vector, so those become (0, 0, 1) and the call
    // still succeeds.
    struct Case {
        float x, y, z;
        float wx, wy, wz;
    } cases[] = {
        {0, 0, 2, 0, 0, 1},
        {3, 4, 0, 0.6f, 0.8f, 0},
        {NAN, 1, 1, 0, 0, 1},
        {0, 0, 0, 0, 0, 1},
        {INFINITY, 0, 0, 0, 0, 1},
    };
    int id = 1;
    for (const Case& k : cases) {
        ASSERT_EQ(modelSetNormal(model, nullptr, 0, id, k.x, k.y, k.z), 1);  // the point need not exist
        ModelNormal* n = (ModelNormal*)vantuTableFind(&model->pointNormals, id);
        ASSERT_NE(n, nullptr);
        EXPECT_NEAR(n->x, k.wx, 1e-6);
        EXPECT_NEAR(n->y, k.wy, 1e-6);
        EXPECT_NEAR(n->z, k.wz, 1e-6);
        id++;
    }
    // The third argument chooses the table: 0 is a normal kept per point, 1 a surface normal. Id 1
    // is already among the point normals, so finding it in surfaceNormals shows that the two are
    // kept apart.
    ASSERT_EQ(modelSetNormal(model, nullptr, 1, 1, 1, 0, 0), 1);
    EXPECT_NE(vantuTableFind(&model->surfaceNormals, 1), nullptr);
    EXPECT_EQ(modelSetNormal(model, nullptr, 0, 0, 1, 0, 0), 0);
    EXPECT_EQ(modelSetNormal(model, "nope", 0, 1, 1, 0, 0), 0);
    EXPECT_EQ(lastError(), "layer does not exist");
}

TEST_F(ModelFixture, LayerNormalsGoToTheLayersTables) {
    addSquare();
    ASSERT_EQ(modelSetNormal(model, "body", 0, 2, 0, 5, 0), 1);
    ASSERT_EQ(modelSetNormal(model, "body", 1, 3, 0, 0, 5), 1);
    EXPECT_NE(vantuTableFind(&layer()->pointNormals, 2), nullptr);
    EXPECT_NE(vantuTableFind(&layer()->surfaceNormals, 3), nullptr);
    EXPECT_EQ(vantuTableCount(&model->pointNormals), 0);
}

// The calls on a layer the caller holds answer as the calls by the layer's name: the same result,
// message and records, on two models built alike.
TEST(ModelLayerHeldCalls, AnswerAsTheCallsByName) {
    // One row serves both kinds of call. normalKind below 0 sends all four values to the colour
    // calls; otherwise it is passed on as the kind of normal and the fourth value is ignored.
    struct Case {
        const char* what;
        int32_t id;
        float values[4];  // colour r, g, b, a; or normal x, y, z
        int normalKind;   // -1: a colour
    } cases[] = {
        {"colour", 2, {0.25f, 0.5f, 2.0f, 1.0f}, -1},
        {"blending colour", 3, {0.1f, 0.2f, 0.3f, 0.5f}, -1},
        {"colour of an undefined point", 9, {1, 1, 1, 1}, -1},
        {"colour of id 0", 0, {1, 1, 1, 1}, -1},
        {"normal", 2, {3, 4, 0, 0}, 0},
        {"surface normal", 4, {0, 0, -2, 0}, 1},
        {"not-a-number normal", 1, {NAN, 1, 0, 0}, 0},
        {"normal of id 0", 0, {1, 0, 0, 0}, 0},
    };
    for (const Case& k : cases) {
        Model* models[2];
        int results[2];
        std::string messages[2];
        // Round 0 calls by the layer's name and round 1 through the pointer. Both models stay
        // alive after the loop, because their tables are compared there.
        for (int held = 0; held < 2; held++) {
            Model* m = models[held] = modelCreate("part.mod", nullptr, nullptr);
            ASSERT_NE(m, nullptr);
            for (int32_t id = 1; id <= 4; id++) modelAddPoint(m, id, (float)id, 0, 0);
            ASSERT_EQ(modelAddLayer(m, "body", 1, 1, 1, 0, 0, 1), 1);
            // Without this, a message from the by-name round could still be standing in the held
            // round and hide that the second call set none.
            modelSetError(nullptr);
            ModelLayer* l = modelFindLayer(m, "body");
            const float* v = k.values;
            if (k.normalKind < 0) {
                results[held] = held ? modelSetColourTo(m, l, k.id, v[0], v[1], v[2], v[3])
                                     : modelSetColour(m, "body", k.id, v[0], v[1], v[2], v[3]);
            } else {
                results[held] = held ? modelSetNormalTo(m, l, k.normalKind, k.id, v[0], v[1], v[2])
                                     : modelSetNormal(m, "body", k.normalKind, k.id, v[0], v[1], v[2]);
            }
            // Copied into a string, since the next round clears and may replace the message.
            messages[held] = lastError();
        }
        EXPECT_EQ(results[0], results[1]) << k.what;
        EXPECT_EQ(messages[0], messages[1]) << k.what;
        ModelLayer* a = modelFindLayer(models[0], "body");
        ModelLayer* b = modelFindLayer(models[1], "body");
        EXPECT_EQ(a->transparent, b->transparent) << k.what;
        const VantuTable* tables[2][3] = {{&a->pointColours, &a->pointNormals, &a->surfaceNormals},
                                          {&b->pointColours, &b->pointNormals, &b->surfaceNormals}};
        for (int t = 0; t < 3; t++) {
            ASSERT_EQ(vantuTableCount(tables[0][t]), vantuTableCount(tables[1][t])) << k.what;
            const void* x = vantuTableFind(tables[0][t], k.id);
            const void* y = vantuTableFind(tables[1][t], k.id);
            // A refused case must leave the record absent on both sides, so two nulls count as
            // agreement and only records that exist are compared.
            ASSERT_EQ(x == nullptr, y == nullptr) << k.what;
            if (x) {
                // Comparing bytes is stricter than comparing floats: 0 and -0 would differ here,
                // although they are equal as numbers.
                EXPECT_EQ(0, memcmp(x, y, (size_t)tables[0][t]->elementSize)) << k.what;
            }
        }
        modelFree(models[0]);
        modelFree(models[1]);
    }
    Model* m = modelCreate("part.mod", nullptr, nullptr);
    modelAddPoint(m, 1, 0, 0, 0);
    EXPECT_EQ(modelSetColourTo(m, nullptr, 1, 1, 1, 1, 1), 0);
    EXPECT_EQ(modelSetNormalTo(m, nullptr, 0, 1, 1, 0, 0), 0);
    EXPECT_EQ(vantuTableCount(&m->pointColours), 0);  // a NULL layer is not the model's own table
    EXPECT_EQ(vantuTableCount(&m->pointNormals), 0);
    modelFree(m);
}

// ---- Polygons and lines --------------------------------------------------------

TEST_F(ModelFixture, PolygonsAndLinesShareOneIdSequence) {
    addSquare();
    const int32_t tri[3] = {1, 2, 3};
    const int32_t seg[2] = {1, 4};
    int32_t p1 = modelAddPolygon(model, "body", 3, tri, 0);
    int32_t l1 = modelAddLine(model, "body", 2, seg, 4);
    int32_t p2 = modelAddPolygon(model, "body", 3, tri, 2);
    // Only the distance between ids is fixed. The sequence is not tied to a model, so the first id
    // depends on what was added before this test.
    ASSERT_GT(p1, 0);
    EXPECT_EQ(l1, p1 + 1);
    EXPECT_EQ(p2, p1 + 2);
    ModelPolygon* poly = (ModelPolygon*)vantuTableFind(&layer()->polygons, p2);
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->id, p2);
    EXPECT_EQ(poly->count, 3);
    EXPECT_EQ(poly->tag, 2);
    EXPECT_EQ(poly->pointIds[2], 3);
    ModelLine* line = (ModelLine*)vantuTableFind(&layer()->lines, l1);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->firstIndex, -1);
    EXPECT_EQ(line->tag, 4);
}

TEST_F(ModelFixture, RefusedPrimitivesChangeNothing) {
    addSquare();
    const int32_t good[3] = {1, 2, 3};
    const int32_t missing[3] = {1, 2, 9};
    // Reading the next id must not use it up: the same call after the refusals has to give the
    // same number, which shows that no refused primitive took an id.
    int32_t before = modelNextIdOf(ModelSequencePrimitives);
    EXPECT_EQ(modelAddPolygon(model, "body", 3, missing, 0), 0);
    // Tags 0, 2 and 4 are accepted elsewhere in these tests, while 5 and -1 are refused here, with
    // points and layer valid in both calls.
    EXPECT_EQ(modelAddPolygon(model, "body", 3, good, 5), 0);
    EXPECT_EQ(modelAddPolygon(model, "body", 3, good, -1), 0);
    EXPECT_EQ(modelAddPolygon(model, "body", 2, good, 0), 0);      // not a triangle
    // The array holds just three ids, so the count has to be refused before the ids are read;
    // otherwise the call would run past the end of the array.
    EXPECT_EQ(modelAddPolygon(model, "body", 40000, good, 0), 0);  // does not fit 16 bits
    EXPECT_EQ(modelAddLine(model, "body", 0, good, 0), 0);
    EXPECT_EQ(modelAddPolygon(model, nullptr, 3, good, 0), 0);
    // These refusals answer 0 without leaving a message; the missing layer below is the one that
    // sets a text. A caller therefore has to test the result and not the message.
    EXPECT_EQ(modelLastError(), nullptr);
    EXPECT_EQ(modelAddLine(model, "nope", 3, good, 0), 0);
    EXPECT_EQ(lastError(), "layer does not exist");
    EXPECT_EQ(modelNextIdOf(ModelSequencePrimitives), before);
    EXPECT_EQ(vantuTableCount(&layer()->polygons), 0);
    EXPECT_EQ(vantuTableCount(&layer()->lines), 0);
    expectBox(layer()->box, {0, 0, 0, 0, 0, 0});
}

TEST_F(ModelFixture, LayerBoxAndCentreFollowItsPrimitives) {
    addSquare();
    const int32_t tri[3] = {1, 2, 3};
    ASSERT_GT(modelAddPolygon(model, "body", 3, tri, 0), 0);
    expectBox(layer()->box, {0, 0, 0, 2, 4, 0});
    // The centre is the middle of the layer's box: 0 to 2 in x gives 1, 0 to 4 in y gives 2, and
    // the flat z stays 0.
    EXPECT_FLOAT_EQ(layer()->centre[0], 1.0f);
    EXPECT_FLOAT_EQ(layer()->centre[1], 2.0f);
    EXPECT_FLOAT_EQ(layer()->centre[2], 0.0f);
    // A line may consist of a single point. Point 4 at (1, 1, 1) lies inside the box in x and y,
    // so only the maximum z changes, from 0 to 1.
    const int32_t seg[1] = {4};
    ASSERT_GT(modelAddLine(model, "body", 1, seg, 0), 0);
    expectBox(layer()->box, {0, 0, 0, 2, 4, 1});
}

// After points move, the layer's box is the box over the current positions of all its points,
// exactly what recomputing it after every primitive gives.
TEST_F(ModelFixture, LayerBoxMatchesAFullRecomputeAfterPointsMove) {
    addSquare();
    ASSERT_EQ(modelAddLayer(model, "second", 1, 1, 1, 0, 0, 1), 1);
    const int32_t seg[2] = {3, 4};
    ASSERT_GT(modelAddLine(model, "second", 2, seg, 0), 0);
    const int32_t tri[3] = {1, 2, 3};
    ASSERT_GT(modelAddPolygon(model, "body", 3, tri, 0), 0);
    // Move point 3 inwards: the recompute shrinks the box, which mere growing would not.
    ASSERT_EQ(modelAddPoint(model, 3, 0, 1, 0), 1);
    const int32_t tri2[3] = {1, 2, 4};
    ASSERT_GT(modelAddPolygon(model, "body", 3, tri2, 0), 0);
    // Boxes may still be waiting for their recompute, so they are settled before being read.
    // Points 1 to 4 now stand at (0,0,0), (2,0,0), (0,1,0) and (1,1,1), which brings the maximum y
    // down from 4 to 1.
    modelSettleLayerBoxes(model);
    expectBox(layer()->box, {0, 0, 0, 2, 1, 1});
    float kept[6];
    // modelLayerBounds writes into the same box, so the settled values have to be copied before it
    // runs.
    memcpy(kept, layer()->box, sizeof kept);
    ASSERT_EQ(modelLayerBounds(model, "body"), 1);
    expectBox(layer()->box, std::vector<float>(kept, kept + 6));
    // A first polygon in a layer of lines: the box over both.
    ASSERT_GT(modelAddPolygon(model, "second", 3, tri, 0), 0);
    modelSettleLayerBoxes(model);
    expectBox(layer("second")->box, {0, 0, 0, 2, 1, 1});
}

// The box over every point of the layer's polygons and lines as they stand now, computed here
// apart from the library's own computations.
std::vector<float> boxOverPrimitives(Model* model, ModelLayer* layer) {
    // Stays empty for a layer without primitives, which callers have to treat as "no box". Each id
    // used must belong to a defined point, because the result of modelFindPoint is read without a
    // check.
    std::vector<float> box;
    auto take = [&](const int32_t* ids, int count) {
        for (int i = 0; i < count; i++) {
            const ModelPoint* p = modelFindPoint(model, ids[i]);
            const float at[3] = {p->x, p->y, p->z};
            // The first point starts the box, so a layer away from the origin does not get zeros
            // mixed into its extent.
            if (box.empty()) box = {at[0], at[1], at[2], at[0], at[1], at[2]};
            for (int axis = 0; axis < 3; axis++) {
                box[axis] = std::min(box[axis], at[axis]);
                box[axis + 3] = std::max(box[axis + 3], at[axis]);
            }
        }
    };
    // Runs over the table's capacity rather than its count, because entries may lie in any slot;
    // an unused slot answers null and is passed over.
    for (int32_t at = 0; at < layer->polygons.capacity; at++)
        if (auto* polygon = (ModelPolygon*)vantuTableAt(&layer->polygons, at, 0)) take(polygon->pointIds, polygon->count);
    for (int32_t at = 0; at < layer->lines.capacity; at++)
        if (auto* line = (ModelLine*)vantuTableAt(&layer->lines, at, 0)) take(line->pointIds, line->count);
    return box;
}

// Over a random mix of points defined, moved and used, a layer's box, whenever it is read (after
// modelSettleLayerBoxes), is the box over its primitives as they stood at its last primitive.
TEST_F(ModelFixture, LayerBoxAfterEveryPrimitiveEqualsTheFullRecompute) {
    unsigned seed = 11;
    auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        return (int32_t)((seed >> 16) % range);
    };
    // All twelve points exist before the first primitive, since an undefined id would make a later
    // polygon or line refused and end the test.
    for (int id = 1; id <= 12; id++) ASSERT_EQ(modelAddPoint(model, id, (float)next(9), (float)next(9), 0), 1);
    const char* names[3] = {"a", "b", "c"};
    for (const char* name : names) ASSERT_EQ(modelAddLayer(model, name, 1, 1, 1, 0, 0, 1), 1);
    // One expected box per layer, computed when that layer last gained a primitive. A point moved
    // afterwards does not change it, so a box that settles late must not pick up the newer
    // position.
    std::vector<float> want[3];
    for (int step = 0; step < 2000; step++) {
        // The value 0 moves a point, 1 adds a line, 2 and 3 add a polygon, and 4 reads the boxes
        // in about one of three cases.
        int32_t what = next(5);
        int32_t which = next(3);
        const char* name = names[which];
        int32_t ids[3] = {next(12) + 1, next(12) + 1, next(12) + 1};
        if (what == 0) {
            ASSERT_EQ(modelAddPoint(model, next(12) + 1, (float)next(9) - 4, (float)next(9), (float)next(3)), 1);
        } else if (what == 4) {
            // Read now and then, so boxes wait across moves and primitives of their own and others.
            if (next(3) != 0) continue;
            modelSettleLayerBoxes(model);
            for (int k = 0; k < 3; k++) {
                if (want[k].empty()) continue;
                const float* box = layer(names[k])->box;
                // Exact equality is right for these floats: both sides only choose minima and
                // maxima among the same coordinates, with no rounding.
                ASSERT_EQ(std::vector<float>(box, box + 6), want[k]) << "layer " << names[k] << " step " << step;
            }
        } else {
            // The line takes the first one, two or three of the drawn ids, so lines of a single
            // point are covered as well.
            if (what == 1) ASSERT_GT(modelAddLine(model, name, 1 + next(3), ids, 0), 0);
            else ASSERT_GT(modelAddPolygon(model, name, 3, ids, 0), 0);
            want[which] = boxOverPrimitives(model, layer(name));
        }
    }
    // A box read after the settling is also what a full computation over the positions gives.
    modelSettleLayerBoxes(model);
    ModelLayer* l = layer("a");
    float kept[6];
    memcpy(kept, l->box, sizeof kept);
    ASSERT_EQ(std::vector<float>(kept, kept + 6), want[0]);
}

TEST_F(ModelFixture, MirroredLayerExtendsTheModelBoxByNegatedPoints) {
    // Axis 1 mirrors x, so point 2 at x = 2 also counts at x = -2 and the minimum drops from 0 to
    // -2. With axis 4 the mirror flag is set too, but the box stays as the points alone make it.
    struct Case {
        int axis;
        float minX;
    } cases[] = {{1, -2.0f}, {4, 0.0f}};
    for (const Case& k : cases) {
        modelFree(model);
        model = modelCreate("part.mod", nullptr, nullptr);
        addSquare(1, k.axis);
        const int32_t tri[3] = {1, 2, 3};
        ASSERT_GT(modelAddPolygon(model, "body", 3, tri, 0), 0);
        EXPECT_FLOAT_EQ(model->box[0], k.minX) << "axis " << k.axis;
        EXPECT_FLOAT_EQ(model->box[3], 2.0f);
    }
}

// ---- Transparency, shaders -------------------------------------------------------

TEST_F(ModelFixture, TransparencySetsAlphaAndMarks) {
    addSquare();
    // The argument is how transparent the layer is, and alpha is 1 minus it: 0 gives alpha 1 and
    // no mark, 0.25 gives alpha 0.75 and the mark.
    EXPECT_EQ(modelSetTransparency(model, "body", 0.0f), 1);
    EXPECT_FLOAT_EQ(layer()->alpha, 1.0f);
    EXPECT_EQ(layer()->transparent, 0);
    EXPECT_EQ(modelSetTransparency(model, "body", 0.25f), 1);
    EXPECT_FLOAT_EQ(layer()->alpha, 0.75f);
    EXPECT_EQ(layer()->transparent, 1);
    // NaN belongs in this list because it slips through a check written as "below 0 or above 1";
    // it has to be refused too. The alpha of 0.75 read afterwards shows that no refused value was
    // stored.
    for (float bad : {1.5f, -0.1f, NAN}) EXPECT_EQ(modelSetTransparency(model, "body", bad), 0) << bad;
    EXPECT_FLOAT_EQ(layer()->alpha, 0.75f);
    EXPECT_EQ(modelSetTransparency(model, "nope", 0.5f), 0);
    EXPECT_EQ(lastError(), "layer does not exist");
}

TEST_F(ModelFixture, ShadersAreKeyedByProgram) {
    addSquare();
    // Both calls name the program "glow", so they share one record and the later kind, pixel,
    // replaces vertex. The unknown kind "geometry" is refused and adds nothing.
    EXPECT_EQ(modelAddShader(model, "body", "vertex", "glow"), 1);
    EXPECT_EQ(modelAddShader(model, "body", "pixel", "glow"), 1);
    EXPECT_EQ(modelAddShader(model, "body", "geometry", "other"), 0);
    EXPECT_EQ(vantuTableCount(&layer()->shaders), 1);
    ModelShader* s = (ModelShader*)vantuTableFind(&layer()->shaders, (VantuKey) "glow");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, ModelShaderKindPixel);
    EXPECT_STREQ(s->program, "glow");
}

// ---- Joints and weights -----------------------------------------------------------

TEST_F(ModelFixture, JointsClampFactorsAndKeepWeightsOnUpdate) {
    // A joint cannot be its own parent, even when it does not exist yet.
    EXPECT_EQ(modelSetJoint(model, "j1", 0, 0, 0, "j1", 1, 1, 1), 0);
    EXPECT_EQ(lastError(), "Bad joint parent");
    ASSERT_EQ(modelSetJoint(model, "j1", 1, 2, 3, "world", 1.5f, -1.0f, 0.5f), 1);
    ModelJoint* j = (ModelJoint*)vantuTableFind(&model->joints, (VantuKey) "j1");
    ASSERT_NE(j, nullptr);
    EXPECT_FLOAT_EQ(j->factors[0], 1.0f);
    EXPECT_FLOAT_EQ(j->factors[1], 0.0f);
    EXPECT_FLOAT_EQ(j->factors[2], 0.5f);
    EXPECT_STREQ(j->parentName, "world");
    // The model has no points in this test, so a weight is accepted for a point id that is not
    // defined.
    ASSERT_EQ(modelSetWeight(model, "j1", 5, 0.5f), 1);
    ASSERT_EQ(modelSetJoint(model, "j1", 7, 8, 9, "world", 1, 1, 1), 1);
    // The joint is looked up again rather than read through the pointer from before the update.
    // The new pivot must be there while the weight for point 5 is still in the joint's own table.
    j = (ModelJoint*)vantuTableFind(&model->joints, (VantuKey) "j1");
    EXPECT_FLOAT_EQ(j->pivot[0], 7.0f);
    ModelWeight* w = (ModelWeight*)vantuTableFind(&j->weights, 5);
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->weight, 0.5f);
    // Weight 0 removes it.
    ASSERT_EQ(modelSetWeight(model, "j1", 5, 0.0f), 1);
    EXPECT_EQ(vantuTableFind(&j->weights, 5), nullptr);
}

TEST_F(ModelFixture, WeightsNeedAJointThatCanBeFound) {
    EXPECT_EQ(modelSetWeight(model, "never", 1, 0.5f), 0);
    EXPECT_EQ(lastError(), "cannot find joint");
    // "world" is made again by every joint line and never receives weights.
    ASSERT_EQ(modelSetJoint(model, "world", 0, 0, 0, "root", 1, 1, 1), 1);
    ASSERT_EQ(modelSetJoint(model, "world", 1, 0, 0, "root", 1, 1, 1), 1);
    EXPECT_EQ(vantuTableCount(&model->joints), 1);
    // The same text was already set by the first refusal in this test, so without clearing it the
    // last check could pass on the old message.
    modelSetError(nullptr);
    EXPECT_EQ(modelSetWeight(model, "world", 1, 0.5f), 0);
    EXPECT_EQ(lastError(), "cannot find joint");
}

// ---- Child links and collision shapes --------------------------------------------------

TEST_F(ModelFixture, ChildLinksTakeConsecutiveKeysAcrossModels) {
    // The second model takes the key after the first model's, so child keys, like primitive ids,
    // come from a sequence shared by all models. No fixed starting number may be assumed.
    Model* other = modelCreate("other.mod", nullptr, nullptr);
    const float t[3] = {1, 2, 3};
    const float s[3] = {1, 2, 1};
    int32_t k1 = modelAddChild(model, nullptr, "wheel", t, s, Identity, "axle", 1.0f);
    int32_t k2 = modelAddChild(other, nullptr, "wheel", t, s, Identity, nullptr, 1.0f);
    ASSERT_GT(k1, 0);
    EXPECT_EQ(k2, k1 + 1);
    ModelChild* c = (ModelChild*)vantuTableFind(&model->children, k1);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->name, "wheel");
    EXPECT_STREQ(c->jointName, "axle");
    // Adding a child only records the link; the child's model stays null. A joint name given as
    // null is stored as an empty string, as the check on the other model shows.
    EXPECT_EQ(c->model, nullptr);
    EXPECT_EQ(c->instanceSlot, -1);
    EXPECT_FLOAT_EQ(c->scale[1], 2.0f);
    EXPECT_STREQ(((ModelChild*)vantuTableFind(&other->children, k2))->jointName, "");
    modelFree(other);
}

TEST_F(ModelFixture, ZeroScaleOrSizeIsRefused) {
    // One zero or NaN among the three components is enough for a refusal, wherever it stands. The
    // same vectors go in as a child's scale and as a collider's size.
    const float bad[3][3] = {{0, 1, 1}, {1, NAN, 1}, {1, 1, 0}};
    for (const auto& v : bad) {
        EXPECT_EQ(modelAddChild(model, nullptr, "c", Zero3, v, Identity, nullptr, 1), 0);
        EXPECT_EQ(modelAddCollide(model, "c", 1, Zero3, v, Identity, 1, 0, 0, 1), 0);
    }
    EXPECT_EQ(vantuTableCount(&model->children), 0);
    EXPECT_EQ(vantuTableCount(&model->colliders), 0);
    // The four trailing numbers all differ, so values stored in the wrong field would show: the
    // third, 4, has to arrive in param3 and the fourth, 5, in param4.
    int32_t key = modelAddCollide(model, "c1", ModelColliderKindCapsule, Zero3, One3, Identity, 2, 3, 4, 5);
    ASSERT_GT(key, 0);
    ModelCollider* shape = (ModelCollider*)vantuTableFind(&model->colliders, key);
    EXPECT_EQ(shape->kind, ModelColliderKindCapsule);
    EXPECT_FLOAT_EQ(shape->param3, 4.0f);
    EXPECT_EQ(shape->param4, 5);
}

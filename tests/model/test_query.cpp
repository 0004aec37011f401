// Model queries: lookups, colours and normals, texture lists, boxes under a matrix, statistics,
// and the vertex count against the renderer's pass walk.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "helper_tga.h"
#include "model/build.h"
#include "model/image.h"
#include "model/lifecycle.h"
#include "model/load.h"
#include "model/model.h"
#include "model/query.h"
#include "testutil.h"

namespace {

// Row-major 3x3 identity. Passed with Ones as scale, it reduces a child's placement to its
// translation.
const float Identity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const float Ones[3] = {1, 1, 1};

// An empty folder becomes a null pointer, for models that load no textures. Tests with textures
// pass the directory they wrote the files into. The caller frees the result, directly or through
// the parent it is linked to. The check is an EXPECT because ASSERT macros cannot be used in a
// function that returns a value.
Model* newModel(const std::string& folder = "") {
    Model* model = modelCreate("part.mod", nullptr, folder.empty() ? nullptr : folder.c_str());
    EXPECT_TRUE(model);
    return model;
}

// Adds points 1..n at (i, 2i, -i).
void addPoints(Model* model, int n) {
    // Ids start at 1. Each coordinate differs, so a mixed-up axis shows: point 2 lies at (2, 4,
    // -2).
    for (int i = 1; i <= n; i++) modelAddPoint(model, i, (float)i, 2.0f * i, -(float)i);
}

// Takes the ids by value, so that callers can write them as a braced list; the count is taken from
// the list.
int addPolygon(Model* model, const char* layer, std::vector<int32_t> ids) {
    return modelAddPolygon(model, layer, (int32_t)ids.size(), ids.data(), 0);
}

// A child link from parent to child placed by translation t.
void link(Model* parent, Model* child, const char* name, float tx, float ty, float tz) {
    const float t[3] = {tx, ty, tz};
    // A result above 0 means the link was made. The ASSERT leaves this helper alone, not the
    // calling test. Tests that link a child free the root of the tree and make no separate call
    // for the child.
    ASSERT_GT(modelAddChild(parent, child, name, t, Ones, Identity3, nullptr, 1.0f), 0);
}

// A box holds the minimum x, y, z and then the maximum x, y, z. Both arguments must have six
// elements, since the loop reads that many without looking at the size of want.
void expectBox(const float* box, std::vector<float> want) {
    for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(box[i], want[i]) << "element " << i;
}

}  // namespace

TEST(QueryLookup, LayersJointsAndPoints) {
    Model* model = newModel();
    addPoints(model, 2);
    // After the name come the colour, then flags of which the second turns mirroring on, then the
    // mirror axis. Here there is no mirroring.
    ASSERT_EQ(modelAddLayer(model, "body", 1, 1, 1, 0, 0, 1), 1);
    // Setting a joint called "world" reports success but makes no record, as the lookup below
    // shows. The name stands for the root, so "arm" can take it as its parent.
    ASSERT_EQ(modelSetJoint(model, "world", 0, 0, 0, "root", 1, 1, 1), 1);
    ASSERT_EQ(modelSetJoint(model, "arm", 0, 0, 0, "world", 1, 1, 1), 1);

    // Clears the message first, so that the next two checks prove a null name yields null without
    // leaving a message.
    modelSetError(nullptr);
    EXPECT_EQ(modelFindLayer(model, nullptr), nullptr);
    EXPECT_EQ(modelLastError(), nullptr);
    // Names are compared with case, so "Body" does not match "body". Unlike the null name, an
    // unknown one leaves a message.
    EXPECT_EQ(modelFindLayer(model, "Body"), nullptr);
    EXPECT_STREQ(modelLastError(), "layer does not exist");
    EXPECT_TRUE(modelFindLayer(model, "body"));
    EXPECT_EQ(modelFindJoint(model, "world"), nullptr);
    EXPECT_TRUE(modelFindJoint(model, "arm"));
    // Point 2 has y = 2 * 2 = 4.
    EXPECT_FLOAT_EQ(modelFindPoint(model, 2)->y, 4.0f);
    EXPECT_EQ(modelFindPoint(model, 3), nullptr);
    EXPECT_EQ(modelPointCount(model), 2);
    // A null model counts as having no points.
    EXPECT_EQ(modelPointCount(nullptr), 0);
    modelFree(model);
}

TEST(QueryLookup, DeepPointsAndChildNamesSearchTheTreeDepthFirst) {
    Model* top = newModel();
    Model* wheel = newModel();
    Model* hub = newModel();
    Model* axle = newModel();
    // Id 9 is in both hub and axle with different coordinates, so the value found tells which
    // model was searched first. Id 5 is in axle alone.
    modelAddPoint(hub, 9, 9, 9, 9);
    modelAddPoint(axle, 9, 1, 1, 1);
    modelAddPoint(axle, 5, 5, 5, 5);
    link(wheel, hub, "hub", 0, 0, 0);
    // The order of these two links decides the order of the siblings: wheel and the hub below it
    // come before axle.
    link(top, wheel, "wheel", 0, 0, 0);
    link(top, axle, "axle", 0, 0, 0);
    // Records in depth-first order: wheel, hub, axle.
    EXPECT_EQ(modelFindChildName(top, "wheel"), 0);
    EXPECT_EQ(modelFindChildName(top, "hub"), 1);
    EXPECT_EQ(modelFindChildName(top, "axle"), 2);
    // The comparison is by exact case, and a name that is not found gives -1, since 0 is a valid
    // index.
    EXPECT_EQ(modelFindChildName(top, "Axle"), -1);
    // Index 0 belongs to the first child; the model the search starts from takes no place in the
    // numbering.
    EXPECT_EQ(modelFindChildName(top, "top"), -1);
    EXPECT_FLOAT_EQ(modelFindPointDeep(top, 9)->x, 9.0f);  // the hub's, met before the axle's
    EXPECT_FLOAT_EQ(modelFindPointDeep(top, 5)->x, 5.0f);
    EXPECT_EQ(modelFindPointDeep(top, 4), nullptr);
    modelFree(top);
}

// Points 1, 2 and 3 are set up to stop at different steps of the colour search: the layer's
// record, the model's record, and the layer's overall colour.
TEST(QueryLookup, ColoursAndNormalsFallBackInOrder) {
    Model* model = newModel();
    addPoints(model, 3);
    ASSERT_EQ(modelAddLayer(model, "body", 0.2f, 0.4f, 0.6f, 0, 0, 1), 1);
    // Transparency is the complement of alpha: 0.25 here gives the 1 - 0.25 = 0.75 expected in the
    // third row.
    ASSERT_EQ(modelSetTransparency(model, "body", 0.25f), 1);
    ASSERT_EQ(modelSetColour(model, "body", 1, 1, 0, 0, 1), 1);   // the layer's own
    ASSERT_EQ(modelSetColour(model, nullptr, 1, 0, 1, 0, 1), 1);  // the model's
    ASSERT_EQ(modelSetColour(model, nullptr, 2, 0, 0, 1, 1), 1);
    // The layer gets a normal for point 1 and the model one for point 2, so neither point has a
    // normal in both places.
    ASSERT_EQ(modelSetNormal(model, "body", 0, 1, 1, 0, 0), 1);
    ASSERT_EQ(modelSetNormal(model, nullptr, 0, 2, 0, 1, 0), 1);
    struct {
        const char* layer;
        int id;
        float want[4];
    } colours[] = {
        {"body", 1, {1, 0, 0, 1}},            // layer
        {"body", 2, {0, 0, 1, 1}},            // model
        {"body", 3, {0.2f, 0.4f, 0.6f, 0.75f}},  // layer colour and alpha
        {nullptr, 1, {0, 1, 0, 1}},           // without a layer: the model's
        {nullptr, 3, {0.5f, 0.5f, 0.5f, 1}},  // default grey
        {"none", 3, {0.5f, 0.5f, 0.5f, 1}},   // missing layer: as without one
    };
    for (const auto& c : colours) {
        // The pointer must be checked with ASSERT before the four components are read through it.
        const float* got = modelPointColour(model, c.layer, c.id);
        ASSERT_TRUE(got);
        for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(got[i], c.want[i]) << (c.layer ? c.layer : "-") << c.id;
    }
    // The default grey needs a model; a null model gives a null pointer instead.
    EXPECT_EQ(modelPointColour(nullptr, "body", 1), nullptr);
    // Normals are searched in the layer and then in the model. There is no default after that, so
    // the last lookup gives null: point 1 has a normal in the layer, but none is asked for by
    // layer there.
    EXPECT_FLOAT_EQ(modelPointNormal(model, "body", 1)[0], 1.0f);
    EXPECT_FLOAT_EQ(modelPointNormal(model, "body", 2)[1], 1.0f);
    EXPECT_FLOAT_EQ(modelPointNormal(model, nullptr, 2)[1], 1.0f);
    EXPECT_EQ(modelPointNormal(model, nullptr, 1), nullptr);
    modelFree(model);
}

TEST(QueryLookup, TextureNamesListMainAndMirrorTexturesOverTheTree) {
    std::string dir = testTempDir();
    // The files are written before the images are set, because setting an image reads its texture.
    for (const char* name : {"a.tga", "m.tga", "alpha.tga"})
        ASSERT_TRUE(modelTestWrite(dir, name, modelTestTGAColour(1, 1, 0x808080)));
    Model* top = newModel(dir);
    Model* child = newModel(dir);
    modelAddLayer(top, "body", 1, 1, 1, 0, 0, 1);
    modelAddLayer(child, "body", 1, 1, 1, 0, 0, 1);
    ASSERT_EQ(modelSetImage(top, "body", 1, "a.tga", ModelImageTypeSmooth, 0, 0, 1), 1);
    // The second call on slot 1 adds a mirror texture beside the main one instead of replacing it,
    // so this slot contributes two names.
    ASSERT_EQ(modelSetImage(top, "body", 1, "m.tga", ModelImageTypeMirror, 0, 0, 1), 1);
    ASSERT_EQ(modelSetImage(child, "body", 1, "a.tga", ModelImageTypeSmooth, 0, 0, 1), 1);
    // The alpha texture joins the record of slot 1 as well, but it is not part of the list.
    ASSERT_EQ(modelSetImage(child, "body", 1, "alpha.tga", ModelImageTypeAlpha, 0, 0, 1), 1);
    link(top, child, "child", 0, 0, 0);
    // Each name is preceded by a space, so the list starts with one. Main comes before mirror, the
    // model before its child, and a name used in both models appears twice.
    EXPECT_STREQ(modelTextureNames(top), " a.tga m.tga a.tga");
    Model* bare = newModel();
    // A model without textures gives null, not an empty string.
    EXPECT_EQ(modelTextureNames(bare), nullptr);
    modelFree(bare);
    modelFree(top);
}

// The list is whole however long it grows: around the old 1,024-character limit and well past it.
TEST(QueryLookup, TextureNamesListEveryNameOfALongList) {
    struct Case {
        int count;   // layers, each with one texture
        int length;  // characters of each texture's name
    };
    // 8 x (1 + 126) = 1,016 characters, 8 x (1 + 127) = 1,024, and 40 x (1 + 120) = 4,840.
    const Case cases[] = {{1, 9}, {8, 126}, {8, 127}, {40, 120}};
    for (const Case& c : cases) {
        std::string dir = testTempDir();
        Model* model = newModel(dir);
        std::string want;
        for (int i = 0; i < c.count; i++) {
            std::string name = "t" + std::to_string(i) + "_";
            // The filler makes up the length between the prefix and the 4 characters of ".tga".
            // For length 9 and prefix "t0_" it is 9 - 3 - 4 = 2, giving "t0_xx.tga". The length
            // must not be below prefix plus 4, or the unsigned subtraction wraps.
            name += std::string((size_t)c.length - name.size() - 4, 'x') + ".tga";
            // The totals around 1,024 rest on this exact length, so it is checked before the name
            // is used.
            ASSERT_EQ((int)name.size(), c.length);
            ASSERT_TRUE(modelTestWrite(dir, name, modelTestTGAColour(1, 1, 0x808080)));
            std::string layer = "layer" + std::to_string(i);
            modelAddLayer(model, layer.c_str(), 1, 1, 1, 0, 0, 1);
            ASSERT_EQ(modelSetImage(model, layer.c_str(), 1, name.c_str(), ModelImageTypeSmooth, 0, 0, 1), 1) << name;
            // Builds the expected list in the order the layers are added, with the same leading
            // space per name.
            want += " " + name;
        }
        const char* list = modelTextureNames(model);
        // Must stop on null, because a std::string cannot be built from a null pointer.
        ASSERT_NE(list, nullptr) << c.count << " x " << c.length;
        EXPECT_EQ(std::string(list), want) << c.count << " x " << c.length;
        modelFree(model);
    }
}

TEST(QueryBox, LayerBoundsAndMirroredModelBox) {
    Model* model = newModel();
    modelAddPoint(model, 1, 0, 0, 0);
    modelAddPoint(model, 2, 2, 0, 0);
    modelAddPoint(model, 3, 0, 4, 0);
    modelAddLayer(model, "body", 1, 1, 1, 0, 0, 1);
    addPolygon(model, "body", {1, 2, 3});
    // The call stores box and centre in the layer, so it has to come before they are read. The
    // centre is the middle of the box: (0 + 2) / 2 = 1 and (0 + 4) / 2 = 2.
    ASSERT_EQ(modelLayerBounds(model, "body"), 1);
    ModelLayer* layer = modelFindLayer(model, "body");
    expectBox(layer->box, {0, 0, 0, 2, 4, 0});
    EXPECT_FLOAT_EQ(layer->centre[0], 1.0f);
    EXPECT_FLOAT_EQ(layer->centre[1], 2.0f);
    modelAddLayer(model, "empty", 1, 1, 1, 0, 0, 1);
    // A layer without polygons or lines has no bounds and gives 0, the same result as a layer that
    // does not exist.
    EXPECT_EQ(modelLayerBounds(model, "empty"), 0);
    EXPECT_EQ(modelLayerBounds(model, "none"), 0);
    modelFree(model);

    // A layer mirrored on x whose points have x from 1 to 3.
    Model* mirrored = newModel();
    modelAddPoint(mirrored, 1, 1, 0, 0);
    modelAddPoint(mirrored, 2, 3, 0, 0);
    modelAddPoint(mirrored, 3, 2, 1, 0);
    modelAddLayer(mirrored, "wing", 1, 1, 1, 0, 1, ModelAxisX);
    addPolygon(mirrored, "wing", {1, 2, 3});
    ASSERT_EQ(modelComputeBox(mirrored), 1);
    // The mirrored half spans x from -3 to -1, and together with 1 to 3 the box runs from -3 to 3.
    // The y range is untouched by the mirroring.
    expectBox(mirrored->box, {-3, 0, 0, 3, 1, 0});
    modelFree(mirrored);
}

TEST(QueryBox, BoxUnderAMatrixTakesInChildrenUnderTheirPlacements) {
    Model* top = newModel();
    Model* child = newModel();
    // The child spans -1 to 1 on each axis; moved by 10 on x, it spans 9 to 11 in the parent.
    modelAddPoint(child, 1, -1, -1, -1);
    modelAddPoint(child, 2, 1, 1, 1);
    link(top, child, "child", 10, 0, 0);
    float box[6];
    // Without points of its own the assembly's box is the children's alone (no origin).
    ASSERT_EQ(modelComputeBox(top), 1);
    expectBox(top->box, {9, -1, -1, 11, 1, 1});

    // A matrix that turns x around keeps minimum <= maximum.
    VantuMatrix flip;
    // The matrix is uninitialised until this call, and the scaling below works on what it already
    // holds.
    vantuMatIdentity(&flip);
    vantuMatScale(&flip, -1, 1, 1);
    modelBoxUnder(box, top, &flip);
    // Negating x turns 9 and 11 into -9 and -11, so the two ends have to change places.
    expectBox(box, {-11, -1, -1, -9, 1, 1});
    float size[3];
    modelSize(size, top, &flip);
    // The size is maximum minus minimum under the same matrix: -9 - (-11) = 2.
    EXPECT_FLOAT_EQ(size[0], 2.0f);

    // With points of its own, the union of both.
    modelAddPoint(top, 1, 0, 5, 0);
    modelBoxUnder(box, top, nullptr);
    expectBox(box, {0, -1, -1, 11, 5, 1});
    // A null model still fills the output, with zeros.
    modelBoxUnder(box, nullptr, nullptr);
    expectBox(box, {0, 0, 0, 0, 0, 0});
    modelFree(top);

    // A child placed by translation x rotation x scale, in that order: its point (1, 0, 0) is
    // scaled to (2, 0, 0), turned a quarter about z to (0, 2, 0), then moved to (10, 2, 0).
    Model* frame = newModel();
    Model* arm = newModel();
    modelAddPoint(arm, 1, 0, 0, 0);
    modelAddPoint(arm, 2, 1, 0, 0);
    const float t[3] = {10, 0, 0}, s[3] = {2, 1, 1}, quarter[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_GT(modelAddChild(frame, arm, "arm", t, s, quarter, nullptr, 1.0f), 0);
    modelBoxUnder(box, frame, nullptr);
    // The point at the child's origin lands on (10, 0, 0), the other on (10, 2, 0). Rotating
    // before scaling would put the second at (10, 1, 0), so the y maximum proves the order.
    expectBox(box, {10, 0, 0, 10, 2, 0});
    modelFree(frame);
}

TEST(QueryCount, StatisticsCountMirroredLayersTwice) {
    Model* model = newModel();
    addPoints(model, 5);
    modelAddLayer(model, "wing", 1, 1, 1, 0, 1, ModelAxisX);
    modelAddLayer(model, "body", 1, 1, 1, 0, 0, 1);
    // Five corners make 5 - 2 = 3 triangles; the mirrored copy doubles both counts to 6 triangles
    // and 10 corners.
    addPolygon(model, "wing", {1, 2, 3, 4, 5});
    const int32_t line[4] = {1, 2, 3, 4};
    ASSERT_GT(modelAddLine(model, "body", 4, line, 0), 0);
    Model* child = newModel();
    addPoints(child, 3);
    modelAddLayer(child, "body", 1, 1, 1, 0, 0, 1);
    addPolygon(child, "body", {1, 2, 3});
    link(model, child, "child", 0, 0, 0);
    // Starting at -1 shows an output that was left unwritten, since a count cannot be negative.
    int64_t triangles = -1, segments = -1, children = -1, corners = -1;
    modelStatistics(model, &triangles, &segments, &children, &corners);
    // The child's one triangle with its 3 corners is added to the mirrored layer's share. The line
    // through 4 points gives 3 segments, not doubled because "body" is not mirrored.
    EXPECT_EQ(triangles, 6 + 1);
    EXPECT_EQ(corners, 10 + 3);
    EXPECT_EQ(segments, 3);
    EXPECT_EQ(children, 1);
    // A null layer name counts the lines of the whole model instead of one layer.
    EXPECT_EQ(modelLineCount(model, nullptr), 1);
    EXPECT_EQ(modelLineCount(model, "wing"), 0);
    modelFree(model);
}

namespace {

// Counts what the pass walk gives for a layer: passes that append, and the sequence of indices.
struct WalkResult {
    // Both lists grow together: element i of each describes the same pass.
    std::vector<int> indices;
    std::vector<const ModelImage*> images;
};

// Runs the walk to its end and records what it gives. Begin has to come before the first Next,
// because the walk state is uninitialised until then. Next fills image and index for each pass and
// returns 0 when there are no more; image may be null.
WalkResult walk(ModelLayer* layer) {
    WalkResult result;
    ModelPassWalk w;
    ModelImage* image = nullptr;
    int index = 0;
    modelPassWalkBegin(&w, layer);
    while (modelPassWalkNext(&w, &image, &index)) {
        result.indices.push_back(index);
        result.images.push_back(image);
    }
    return result;
}

}  // namespace

TEST(QueryCount, VertexCountCountsThePassesTheWalkGives) {
    std::string dir = testTempDir();
    ASSERT_TRUE(modelTestWrite(dir, "t.tga", modelTestTGAColour(1, 1, 0x808080)));
    struct Slot {
        int slot;
        int type;
        float strength;
    };
    // Vertices are the appending passes times 4, doubled by mirroring. A slot 1 of strength 0.5
    // gets an untextured pass 0 below it, so two images make 3 passes and 12 vertices, or 24
    // mirrored. An empty slot 1 is still walked, while an empty slot 2 ends the walk. Slot 4 is
    // given as a pass but adds no vertices.
    struct {
        const char* what;
        std::vector<Slot> slots;
        bool mirror;
        std::vector<int> passes;  // pass indices the walk gives
        int64_t vertices;         // for one polygon of 4 points
    } cases[] = {
        {"no images", {}, false, {1}, 4},
        {"two images", {{1, ModelImageTypeSmooth, 1}, {2, ModelImageTypeReflect, 1}}, false, {1, 2}, 8},
        {"weak slot 1", {{1, ModelImageTypeSmooth, 0.5f}, {2, ModelImageTypeReflect, 1}}, false, {0, 1, 2}, 12},
        {"mirrored", {{1, ModelImageTypeSmooth, 0.5f}, {2, ModelImageTypeReflect, 1}}, true, {0, 1, 2}, 24},
        {"empty slot 1", {{2, ModelImageTypeSmooth, 1}, {3, ModelImageTypeSmooth, 1}}, false, {1, 2, 3}, 12},
        {"gap", {{3, ModelImageTypeSmooth, 1}, {5, ModelImageTypeSmooth, 1}}, false, {1}, 4},
        {"slot 4 draws nothing",
         {{1, ModelImageTypeSmooth, 1}, {2, ModelImageTypeSmooth, 1}, {3, ModelImageTypeSmooth, 1},
          {4, ModelImageTypeSmooth, 1}},
         false, {1, 2, 3, 4}, 12},
        {"displace beside others", {{1, ModelImageTypeSmooth, 1}, {2, ModelImageTypeDisplace, 1}}, false, {1}, 4},
        {"displace alone", {{1, ModelImageTypeDisplace, 0.5f}}, false, {1}, 4},
        // A record of type None (a mirror texture alone) is an image of another type: slot 1 is
        // drawn untextured and the Displace image of slot 2 not at all.
        {"none beside displace", {{1, ModelImageTypeMirror, 1}, {2, ModelImageTypeDisplace, 1}}, false, {1}, 4},
        // Images after the fifth Displace one are not looked at: the layer draws as all Displace.
        {"five displace first",
         {{1, ModelImageTypeDisplace, 1}, {2, ModelImageTypeDisplace, 1}, {3, ModelImageTypeDisplace, 1},
          {4, ModelImageTypeDisplace, 1}, {5, ModelImageTypeDisplace, 1}, {6, ModelImageTypeSmooth, 1}},
         false, {1}, 4},
    };
    for (const auto& c : cases) {
        Model* model = newModel(dir);
        addPoints(model, 4);
        modelAddLayer(model, "body", 1, 1, 1, 0, c.mirror ? 1 : 0, ModelAxisX);
        addPolygon(model, "body", {1, 2, 3, 4});
        for (const Slot& s : c.slots)
            ASSERT_EQ(modelSetImage(model, "body", s.slot, "t.tga", s.type, 0, 0, s.strength), 1) << c.what;
        // The walk and the count are checked against the same row, so a change to the pass rules
        // that reaches one of them alone fails here.
        WalkResult result = walk(modelFindLayer(model, "body"));
        EXPECT_EQ(result.indices, c.passes) << c.what;
        EXPECT_EQ(modelVertexCount(model), c.vertices) << c.what;
        // The walk's images are the slots' records, or none for the base pass and a slot that is
        // empty or holds a record of type None.
        ModelLayer* layer = modelFindLayer(model, "body");
        for (size_t i = 0; i < result.indices.size(); i++) {
            // Pass 0 is no slot, so it is not looked up; the other indices are the slot numbers
            // and serve as keys of the image table.
            const ModelImage* want = result.indices[i] == 0
                                         ? nullptr
                                         : static_cast<const ModelImage*>(vantuTableFind(&layer->images, result.indices[i]));
            // The record exists, but the walk hands out null for it, because there is no main
            // texture to draw with.
            if (want && want->type == ModelImageTypeNone) want = nullptr;
            EXPECT_EQ(result.images[i], want) << c.what << " pass " << result.indices[i];
        }
        modelFree(model);
    }
    EXPECT_EQ(modelVertexCount(nullptr), 0);
}

TEST(QueryCount, VertexCountAddsLinesAndChildren) {
    Model* model = newModel();
    addPoints(model, 4);
    modelAddLayer(model, "body", 1, 1, 1, 0, 0, 1);
    const int32_t line[3] = {1, 2, 3};
    modelAddLine(model, "body", 3, line, 0);
    Model* child = newModel();
    addPoints(child, 3);
    modelAddLayer(child, "body", 1, 1, 1, 0, 0, 1);
    addPolygon(child, "body", {1, 2, 3});
    link(model, child, "child", 0, 0, 0);
    // A line strip takes one vertex per point, so 3 points give 3 vertices and not 4 for two
    // separate segments. The child's triangle adds the other 3.
    EXPECT_EQ(modelVertexCount(model), 3 + 3);
    modelFree(model);
}

TEST(QueryGeometry, FaceNormalPointsToTheViewerForClockwisePoints) {
    // Seen from positive z, the path goes up and then down to the right, which is clockwise. The
    // normal (0, 0, 1) is the cross product of p2 - p0 with p1 - p0; the other order would give
    // -1.
    const float p0[3] = {0, 0, 0}, p1[3] = {0, 1, 0}, p2[3] = {1, 0, 0};
    float n[3];
    modelFaceNormal(n, p0, p1, p2);
    EXPECT_FLOAT_EQ(n[0], 0.0f);
    EXPECT_FLOAT_EQ(n[1], 0.0f);
    EXPECT_FLOAT_EQ(n[2], 1.0f);
    // The vector has length 5, so normalising it in place gives 3 / 5 and 4 / 5.
    float v[3] = {0, 3, 4};
    modelNormalize(v);
    EXPECT_FLOAT_EQ(v[1], 0.6f);
    EXPECT_FLOAT_EQ(v[2], 0.8f);
}

TEST(QueryGeometry, MarkBlendLayersMarksOnlyLayersUsingThePoint) {
    Model* model = newModel();
    addPoints(model, 5);
    modelAddLayer(model, "a", 1, 1, 1, 0, 0, 1);
    modelAddLayer(model, "b", 1, 1, 1, 0, 0, 1);
    modelAddLayer(model, "c", 1, 1, 1, 0, 0, 1);
    addPolygon(model, "a", {1, 2, 3});
    addPolygon(model, "b", {3, 4, 5});
    const int32_t line[2] = {5, 1};
    modelAddLine(model, "c", 2, line, 0);
    // Point 2 is used by the polygon of "a" alone, so the other two layers must stay unmarked.
    modelMarkBlendLayers(model, 2);
    EXPECT_EQ(modelFindLayer(model, "a")->transparent, 1);
    EXPECT_EQ(modelFindLayer(model, "b")->transparent, 0);
    EXPECT_EQ(modelFindLayer(model, "c")->transparent, 0);
    // Point 5 is in the polygon of "b" and in the line of "c", so this call proves that lines are
    // searched as well as polygons.
    modelMarkBlendLayers(model, 5);
    EXPECT_EQ(modelFindLayer(model, "b")->transparent, 1);
    EXPECT_EQ(modelFindLayer(model, "c")->transparent, 1);
    modelFree(model);
}

TEST(QueryCount, ResetDrawCacheReachesChildren) {
    Model* top = newModel();
    Model* child = newModel();
    for (Model* m : {top, child}) {
        addPoints(m, 3);
        modelAddLayer(m, "body", 1, 1, 1, 0, 0, 1);
        addPolygon(m, "body", {1, 2, 3});
        const int32_t line[2] = {1, 2};
        modelAddLine(m, "body", 2, line, 0);
        ModelLayer* layer = modelFindLayer(m, "body");
        // Plants values other than -1 in the polygon and the line, so that the reset has something
        // to undo in both models.
        static_cast<ModelPolygon*>(vantuTableAt(&layer->polygons, 0, 1))->firstVertex[2] = 7;
        static_cast<ModelLine*>(vantuTableAt(&layer->lines, 0, 1))->firstIndex = 9;
    }
    link(top, child, "child", 0, 0, 0);
    EXPECT_EQ(modelResetDrawCache(top), 1);
    for (Model* m : {top, child}) {
        ModelLayer* layer = modelFindLayer(m, "body");
        ModelPolygon* polygon = static_cast<ModelPolygon*>(vantuTableAt(&layer->polygons, 0, 1));
        // The value -1 marks an entry without a cached position. The whole array is checked, not
        // just the element that was planted.
        for (int32_t first : polygon->firstVertex) EXPECT_EQ(first, -1);
        EXPECT_EQ(static_cast<ModelLine*>(vantuTableAt(&layer->lines, 0, 1))->firstIndex, -1);
    }
    EXPECT_EQ(modelResetDrawCache(nullptr), 0);
    modelFree(top);
}

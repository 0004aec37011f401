// The vertex arrays' sizing across loads and the capture frame's fill, without a display: GL calls
// go to a recording stand-in.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fakegl.h"
#include "model/build.h"
#include "model/model.h"
#include "model/query.h"
#include "render_fixture.h"
#include "scene/arrays.h"
#include "scene/options.h"
#include "scene/render.h"
#include "scene/scene.h"
#include "testutil.h"

namespace {

class Arrays : public RenderScene {
protected:
    void SetUp() override {
        RenderScene::SetUp();
        writeFile("red.tga", renderTestTGA(2, 2, {0xff0000, 0xff0000, 0xff0000, 0xff0000}));
    }
    // The draw-cache indices of every polygon pass and line record of the model.
    static std::vector<int32_t> caches(Model* m) {
        std::vector<int32_t> out;
        for (int32_t s = 0; s < m->layers.capacity; s++) {
            ModelLayer* l = (ModelLayer*)vantuTableAt(&m->layers, s, 0);
            if (!l) continue;
            for (int32_t k = 0; k < l->polygons.capacity; k++) {
                ModelPolygon* p = (ModelPolygon*)vantuTableAt(&l->polygons, k, 0);
                if (p) out.insert(out.end(), p->firstVertex, p->firstVertex + 4);
            }
            for (int32_t k = 0; k < l->lines.capacity; k++) {
                ModelLine* line = (ModelLine*)vantuTableAt(&l->lines, k, 0);
                if (line) out.push_back(line->firstIndex);
            }
        }
        return out;
    }
    static bool allUncaptured(Model* m) {
        for (int32_t first : caches(m))
            if (first != -1) return false;
        return true;
    }
};

// Points defined out of id order with gaps; model and layer normals and colours each for some
// points only; a second layer without tables of its own; a half-strength image with uvs for some
// points; strips and a line record that visit the points in changing orders.
const char* MixedModel =
    "points\n9 1 1 0\n2 0 1 0\n30 2 0 0\n1 0 0 0\n5 1 0 0\n12 2 1 0\n"
    "normals\n1 0 0 1\n9 1 0 0\n30 0 1 0\n"
    "colors\n1 255 0 0 255\n2 0 255 0 128\n12 10 20 30 40\n"
    "layer a 0.25 0.5 0.75 double\n"
    "normals\n2 0 -1 0\n9 0 0 -1\n"
    "colors\n9 200 100 50 255\n5 1 2 3 4\n"
    "image 1 red.tga smooth x y 0.5\n"
    "triangles\n1 2 9 1 5\n2 30 12 9 5 1\n0 12 2 30\n"
    "uvees 1\n1 0.1 0.2\n9 0.3 0.4\n12 0.5 0.6\n"
    "lines\n2 5 9 2 12\n"
    "layer b 0.1 0.2 0.3 double\n"
    "triangles\n1 9 2 5 1\n0 1 12 30\n"
    "lines\n2 12 30 1\n";

// The same kinds of tables, each added in id order, one id after the other, so that every table
// is a run of keys from its first slot (found without reading key slots), yet none covers every
// point: lookups fall before, inside and past each run.
const char* RunModel =
    "points\n1 0 0 0\n2 1 0 0\n3 1 1 0\n4 0 1 0\n5 2 0 0\n6 2 1 0\n"
    "normals\n2 1 0 0\n3 0 1 0\n4 0 0 -1\n"
    "colors\n1 255 0 0 255\n2 0 255 0 128\n3 10 20 30 40\n"
    "layer a 0.25 0.5 0.75 double\n"
    "normals\n4 0 -1 0\n5 -1 0 0\n"
    "colors\n5 200 100 50 255\n6 1 2 3 4\n"
    "image 1 red.tga smooth x y 0.5\n"
    "triangles\n1 1 2 4 3\n2 2 5 3 6 4\n0 6 1 5\n"
    "uvees 1\n2 0.1 0.2\n3 0.3 0.4\n4 0.5 0.6\n"
    "lines\n2 5 1 2 6\n"
    "layer b 0.1 0.2 0.3 double\n"
    "triangles\n1 3 4 6 5\n0 1 2 6\n"
    "lines\n2 6 3 1\n";

// Every captured vertex holds what the model queries give for its point, layer and pass: the
// position, the normal (the layer's own, else the model's, else +z; +z unlit), the colour (the
// layer's, else the model's, else the layer colour; grey with colours off) with the pass's alpha,
// and the image's uv; line records carry no normal, uv or alpha scaling. Both for tables in any
// order and for tables that are runs of keys.
TEST_F(Arrays, CapturedVerticesHoldWhatTheModelQueriesGive) {
    const struct {
        const char* name;
        const char* text;
        int runs;  // whether the point table is a run of keys
    } models[] = {{"mixed", MixedModel, 0}, {"runs", RunModel, 1}};
    const struct {
        int lighting, colors;
    } cases[] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
    int n = 0;
    for (const auto& shape : models) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(shape.name) + ", lighting " + std::to_string(c.lighting) +
                         ", colors " + std::to_string(c.colors));
            sceneReset(&scene, 1);
            sceneSetLighting(&scene, c.lighting);
            sceneSetColors(&scene, c.colors);
            FakeGL gl;
            int32_t id = load(shape.name + std::to_string(n++), shape.text);
            ASSERT_NE(id, 0);
            sceneRender(&scene);
            Model* m = model(id);
            ASSERT_EQ(vantuTableKeyRun(&m->points, nullptr, nullptr), shape.runs);
            int checked = 0, checkedLines = 0;
            auto expectVertex = [&](int32_t index, int32_t point, const float* normal, const float* colour,
                                    float alpha, float u, float v) {
                const ModelPoint* p = modelFindPoint(m, point);
                ASSERT_NE(p, nullptr);
                const float* pos = scene.positions + (size_t)index * 3;
                EXPECT_EQ(pos[0], p->x);
                EXPECT_EQ(pos[1], p->y);
                EXPECT_EQ(pos[2], p->z);
                const float* nor = scene.normals + (size_t)index * 3;
                for (int k = 0; k < 3; k++) EXPECT_EQ(nor[k], normal[k]) << "normal of point " << point;
                const float* col = scene.colors + (size_t)index * 4;
                for (int k = 0; k < 3; k++) EXPECT_EQ(col[k], colour[k]) << "colour of point " << point;
                EXPECT_EQ(col[3], alpha) << "alpha of point " << point;
                EXPECT_EQ(scene.uvs[(size_t)index * 2], u);
                EXPECT_EQ(scene.uvs[(size_t)index * 2 + 1], v);
            };
            static const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
            static const float up[3] = {0.0f, 0.0f, 1.0f};
            static const float none[3] = {0.0f, 0.0f, 0.0f};
            for (const char* name : {"a", "b"}) {
                ModelLayer* l = layer(id, name);
                ASSERT_NE(l, nullptr);
                for (int32_t s = 0; s < l->polygons.capacity; s++) {
                    ModelPolygon* poly = (ModelPolygon*)vantuTableAt(&l->polygons, s, 0);
                    if (!poly) continue;
                    for (int pass = 0; pass < 4; pass++) {
                        int32_t first = poly->firstVertex[pass];
                        if (first == -1) continue;
                        ModelImage* image = pass ? (ModelImage*)vantuTableFind(&l->images, pass) : nullptr;
                        for (int i = 0; i < poly->count; i++) {
                            int32_t pid = poly->pointIds[i];
                            const float* normal = c.lighting ? modelPointNormal(m, l->name, pid) : nullptr;
                            const float* colour = c.colors ? modelPointColour(m, l->name, pid) : grey;
                            float alpha = colour[3];
                            if (image) alpha = alpha - (1.0f - image->strength) * alpha;
                            float u = 0.0f, v = 0.0f;
                            const ModelUv* uv = image ? (const ModelUv*)vantuTableFind(&image->uvs, pid) : nullptr;
                            if (uv) u = uv->u, v = uv->v;
                            expectVertex(first + i, pid, normal ? normal : up, colour, alpha, u, v);
                            checked++;
                        }
                    }
                }
                for (int32_t s = 0; s < l->lines.capacity; s++) {
                    ModelLine* line = (ModelLine*)vantuTableAt(&l->lines, s, 0);
                    if (!line) continue;
                    ASSERT_NE(line->firstIndex, -1);
                    for (int i = 0; i < line->count; i++) {
                        int32_t pid = line->pointIds[i];
                        const float* colour = c.colors ? modelPointColour(m, l->name, pid) : grey;
                        expectVertex(line->firstIndex + i, pid, none, colour, colour[3], 0.0f, 0.0f);
                        checkedLines++;
                    }
                }
            }
            // Layer a: a base pass and an image pass of 4 + 5 + 3 points; layer b: 4 + 3 points.
            EXPECT_EQ(checked, 2 * 12 + 7);
            EXPECT_EQ(checkedLines, 4 + 3);
            EXPECT_EQ(scene.vertexCount, checked + checkedLines);
        }
    }
}

// Loads one after another cost only their own model: the capacities are the totals of the
// registered models, an earlier model's ranges are dropped when a frame captured it, and a frame
// after the loads captures every model again from the start of the arrays.
TEST_F(Arrays, CapacitiesFollowTheRegisteredModelsAndALoadKeepsWhatWasCaptured) {
    FakeGL gl;
    const std::string quad = "layer a 1 1 1 double\n" + renderTestQuad(1, 0, 0, 1, 1, 0);
    const std::string two = quad + "image 1 red.tga smooth x y 0.5\n";  // base pass and image pass
    int32_t a = load("a", quad);
    ASSERT_NE(a, 0);
    EXPECT_EQ(scene.vertexCapacity, 4);
    EXPECT_EQ(scene.lineVertexCapacity, 11);  // two per corner and three per model
    sceneRender(&scene);
    EXPECT_FALSE(allUncaptured(model(a)));
    const std::vector<int32_t> capturedA = caches(model(a));
    std::vector<float> verticesA(scene.positions, scene.positions + 4 * 3);
    verticesA.insert(verticesA.end(), scene.colors, scene.colors + 4 * 4);

    // The arrays grow into new storage: a's captures come along, b's are to be made.
    int32_t b = load("b", two);
    ASSERT_NE(b, 0);
    EXPECT_EQ(scene.vertexCapacity, 4 + 8);
    EXPECT_EQ(scene.lineVertexCapacity, 22);
    EXPECT_EQ(caches(model(a)), capturedA) << "a's ranges stay where the capture frame put them";
    EXPECT_TRUE(allUncaptured(model(b)));
    EXPECT_EQ(scene.vertexCount, 4);
    std::vector<float> nowA(scene.positions, scene.positions + 4 * 3);
    nowA.insert(nowA.end(), scene.colors, scene.colors + 4 * 4);
    EXPECT_EQ(nowA, verticesA);
    int32_t c = load("c", quad);
    ASSERT_NE(c, 0);
    EXPECT_EQ(scene.vertexCapacity, 4 + 8 + 4);

    ASSERT_EQ(sceneCloseModel(&scene, b), 1);
    EXPECT_EQ(scene.vertexCapacity, 16) << "closing keeps the arrays";
    int32_t d = load("d", two);  // takes b's registry slot
    ASSERT_NE(d, 0);
    EXPECT_EQ(scene.vertexCapacity, 4 + 4 + 8);
    EXPECT_EQ(scene.lineVertexCapacity, 33);

    testing::internal::CaptureStdout();
    gl.clear();
    sceneRender(&scene);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(scene.vertexCount, 16);
    EXPECT_EQ(scene.trianglesDrawn, 2 + 4 + 2);
    // Drawing order is registry order (d in b's old slot): a, d, c. A layer without images draws
    // pass 1 untextured; d draws its base pass (0) and its image pass (1).
    EXPECT_EQ(caches(model(a))[1], 0);
    EXPECT_EQ(caches(model(d))[0], 4);
    EXPECT_EQ(caches(model(d))[1], 8);
    EXPECT_EQ(caches(model(c))[1], 12);
    for (auto& draw : gl.draws) EXPECT_LE(draw.first + draw.count, 16);

    // A model closed after the capture leaves its range behind: the next load has no room beside
    // the captures and every model is captured again, within the arrays.
    ASSERT_EQ(sceneCloseModel(&scene, d), 1);
    int32_t e = load("e", quad);
    ASSERT_NE(e, 0);
    EXPECT_EQ(scene.vertexCapacity, 4 + 4 + 4);
    EXPECT_EQ(scene.vertexCount, 0);
    EXPECT_TRUE(allUncaptured(model(a)));
    EXPECT_TRUE(allUncaptured(model(c)));
    gl.clear();
    sceneRender(&scene);
    EXPECT_EQ(scene.vertexCount, 12);
    for (auto& draw : gl.draws) EXPECT_LE(draw.first + draw.count, 12);
}

// A kit loaded one part a frame: each load leaves only its own part to capture (and the captures
// copied when the arrays grow, geometrically), so the work grows with the parts, not their square.
TEST_F(Arrays, LoadingPartByPartCapturesEachPartOnce) {
    FakeGL gl;
    const std::string quad = "layer a 1 1 1 double\n" + renderTestQuad(1, 0, 0, 1, 1, 0);
    auto kit = [&](int parts) {
        long long before = sceneArraysRefillVertices();
        for (int i = 0; i < parts; i++) {
            EXPECT_NE(load("p" + std::to_string(i), quad), 0);
            sceneRender(&scene);
        }
        EXPECT_EQ(scene.vertexCount, 4 * parts);
        EXPECT_EQ(scene.trianglesDrawn, 2 * parts);
        long long work = sceneArraysRefillVertices() - before;
        sceneReset(&scene, 1);
        sceneFreeArrays(&scene);
        return work;
    };
    long long small = kit(50);
    EXPECT_TRUE(testGrowsLinearly("vertices to capture again or copy, for n parts loaded one a frame", 50, small,
                                  kit(200)));
}

// Closings between loads, with models loaded but not yet drawn: the vertices used so far still
// hold the closed models' captures, so keeping them would leave no room for a model loaded
// earlier and not yet drawn. Every model stays drawn whole, with no limit message.
TEST_F(Arrays, ModelsClosedBetweenLoadsLeaveRoomForEveryModelStillOpen) {
    FakeGL gl;
    const std::string quad = "layer a 1 1 1 double\n" + renderTestQuad(1, 0, 0, 1, 1, 0);
    struct Step {
        const char* name;
        std::vector<std::string> ops;  // "load x", "close x", "render"
    } const cases[] = {
        {"a closed after b was loaded", {"load a", "render", "load b", "close a", "load c", "render"}},
        {"a closed before b was loaded", {"load a", "render", "close a", "load b", "load c", "render"}},
        {"two closed, one left undrawn", {"load a", "load b", "render", "load c", "close a", "close b", "load d", "render"}},
    };
    for (const Step& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, int32_t> ids;
        for (const std::string& op : c.ops) {
            if (op == "render") {
                sceneRender(&scene);
            } else if (op.rfind("load ", 0) == 0) {
                ids[op.substr(5)] = load(op.substr(5), quad);
                ASSERT_NE(ids[op.substr(5)], 0);
            } else {
                ASSERT_EQ(sceneCloseModel(&scene, ids[op.substr(6)]), 1);
                ids.erase(op.substr(6));
            }
        }
        testing::internal::CaptureStdout();
        gl.clear();
        sceneRender(&scene);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(scene.trianglesDrawn, 2 * (int32_t)ids.size());
        EXPECT_LE(scene.vertexCount, scene.vertexCapacity);
        for (auto& draw : gl.draws) EXPECT_LE(draw.first + draw.count, scene.vertexCapacity);
        sceneReset(&scene, 1);
        sceneFreeArrays(&scene);
    }
}

// Arrays grown with room to spare still refuse at the capacity the models need, and report that
// capacity; a scene emptied and loaded again with a small model does not keep a large allocation.
TEST_F(Arrays, ArraysWithRoomToSpareRefuseAtTheCapacity) {
    FakeGL gl;
    std::string big = "layer a 1 1 1 double\n";
    for (int i = 0; i < 8; i++) big += renderTestQuad(1 + 4 * i, (float)i, 0, (float)i + 1, 1, 0);
    ASSERT_NE(load("big", big), 0);
    ASSERT_NE(load("small", "layer a 1 1 1 double\n" + renderTestQuad(1, 0, 0, 1, 1, 0)), 0);
    ASSERT_EQ(scene.vertexCapacity, 36);
    ASSERT_GT(scene.vertexStorage, scene.vertexCapacity) << "the arrays grew with room to spare";
    for (int i = 0; i < 36; i++)
        ASSERT_EQ(scenePushVertex(&scene, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0), i);
    testing::internal::CaptureStdout();
    EXPECT_EQ(scenePushVertex(&scene, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0), sceneVertexRefused);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "woops vert limit reached = 36\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(sceneFillReflectUV(&scene, 30, 7, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "woops reflect limit reached = 36\n");

    sceneReset(&scene, 1);
    ASSERT_NE(load("tiny", "layer a 1 1 1 double\n" + renderTestQuad(1, 0, 0, 1, 1, 0)), 0);
    EXPECT_EQ(scene.vertexCapacity, 4);
    EXPECT_LE(scene.vertexStorage, 4 * scene.vertexCapacity);
    EXPECT_LE(scene.lineVertexStorage, 4 * scene.lineVertexCapacity);
}

// A run of strips that are not all triangles goes to GL as one triangle list holding each strip's
// triangles as GL makes them from a strip: triangle i is (i, i + 1, i + 2) for even i and
// (i + 1, i, i + 2) for odd i, so the winding (and with it culling) stays the strip's. The same
// list again in the next frame.
TEST_F(Arrays, RunsOfStripsGoToGLAsTheTrianglesOfEachStrip) {
    const std::vector<std::vector<int>> cases = {{4, 4}, {3, 5}, {6, 7, 3}, {5, 4, 7, 6, 3}};
    int n = 0;
    for (const auto& lengths : cases) {
        // Each strip over points of its own, zig-zagging along x.
        std::string text = "points\n";
        for (int i = 1; i <= 40; i++)
            text += std::to_string(i) + " " + std::to_string(i / 2) + " " + std::to_string(i % 2) + " 0\n";
        text += "layer a 1 1 1 double\ntriangles\n";
        std::vector<GLuint> expected;
        GLuint first = 0;
        std::string name;
        for (int count : lengths) {
            text += "2";  // a strip of any length
            for (int i = 1; i <= count; i++) text += " " + std::to_string((int)first + i);
            text += "\n";
            for (int i = 0; i + 2 < count; i++) {
                GLuint a = first + (GLuint)i;
                if (i % 2 == 0) expected.insert(expected.end(), {a, a + 1, a + 2});
                else expected.insert(expected.end(), {a + 1, a, a + 2});
            }
            first += (GLuint)count;
            name += std::to_string(count) + " ";
        }
        SCOPED_TRACE("strips of " + name);
        sceneReset(&scene, 1);
        FakeGL gl;
        ASSERT_NE(load("strips" + std::to_string(n++), text), 0);
        for (int frame = 0; frame < 2; frame++) {
            gl.clear();
            sceneRender(&scene);
            EXPECT_EQ(gl.count("drawElements"), 1) << "frame " << frame;
            EXPECT_EQ(gl.elements, expected) << "frame " << frame;
            ASSERT_EQ(gl.draws.size(), 1u);
            EXPECT_EQ(gl.draws[0].mode, (GLenum)GL_TRIANGLES);
        }
        EXPECT_EQ(scene.vertexCount, (int32_t)first);
    }
}

// The capture frame draws what every later frame draws: the same calls with the same ranges and
// indices, whether the capture placed every polygon of a layer (which it then draws as the one run
// it holds) or some polygons had ranges before it (which the drawing walk then gathers): tables
// of runs of keys or in any order, polygons captured one by one ahead of the frame, points and
// wireframe on.
TEST_F(Arrays, TheCaptureFrameDrawsWhatLaterFramesDraw) {
    std::string grid = "points\n";
    for (int i = 0; i < 18; i++)
        grid += std::to_string(i + 1) + " " + std::to_string(i % 6) + " " + std::to_string(i / 6) + " 0\n";
    std::string quads, triangles;
    for (int row = 0; row < 2; row++)
        for (int column = 0; column < 5; column++) {
            int a = row * 6 + column + 1, b = a + 6;
            quads += "1 " + std::to_string(b) + " " + std::to_string(b + 1) + " " + std::to_string(a) +
                     " " + std::to_string(a + 1) + "\n";
            triangles += "0 " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(b) + "\n";
        }
    const std::string kit = grid + "layer skin 1 1 1 singlesided\nimage 1 red.tga smooth x y\ntriangles\n" +
                            quads + "uvees 1\n1 0 0\n2 1 0\n7 0 1\n8 1 1\n" +
                            "layer trim 0.5 0.5 0.5 singlesided\ntriangles\n" + triangles;
    struct Case {
        const char* name;
        std::string text;
        int capturedAhead;  // -1: none; else the slot of the plain layer's polygon drawn by itself first
        bool points, wireframe;
    } cases[] = {
        {"a kit part: quads and triangles", kit, -1, false, false},
        {"tables that are runs of keys", RunModel, -1, false, false},
        {"tables in any order", MixedModel, -1, false, false},
        {"the first polygon captured ahead", kit, 0, false, false},
        {"a later polygon captured ahead", kit, 3, false, false},
        {"points on", kit, -1, true, false},
        {"wireframe on", kit, -1, false, true},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        sceneReset(&scene, 1);
        FakeGL gl;
        int32_t id = load("frames" + std::to_string(n++), k.text);
        ASSERT_NE(id, 0);
        sceneSetPoints(&scene, k.points ? 1 : 0);
        sceneSetWireframe(&scene, k.wireframe ? 1 : 0);
        if (k.capturedAhead >= 0) {
            Model* m = model(id);
            ModelLayer* l = layer(id, "trim");
            ASSERT_NE(l, nullptr);
            ModelPolygon* p = (ModelPolygon*)vantuTableAt(&l->polygons, k.capturedAhead, 0);
            ASSERT_NE(p, nullptr);
            ASSERT_GT(sceneDrawStrip(&scene, m, l, p, nullptr, 0), 0);
            ASSERT_NE(p->firstVertex[0], -1);
        }
        std::vector<FakeDraw> draws[2];
        std::vector<GLuint> elements[2];
        int32_t drawn[2];
        for (int frame = 0; frame < 2; frame++) {
            gl.clear();
            sceneRender(&scene);
            draws[frame] = gl.draws;
            elements[frame] = gl.elements;
            drawn[frame] = scene.trianglesDrawn;
        }
        ASSERT_FALSE(draws[0].empty());
        ASSERT_EQ(draws[0].size(), draws[1].size());
        for (size_t i = 0; i < draws[0].size(); i++) {
            EXPECT_EQ(draws[0][i].mode, draws[1][i].mode) << "draw " << i;
            EXPECT_EQ(draws[0][i].first, draws[1][i].first) << "draw " << i;
            EXPECT_EQ(draws[0][i].count, draws[1][i].count) << "draw " << i;
            EXPECT_EQ(draws[0][i].multi, draws[1][i].multi) << "draw " << i;
            EXPECT_EQ(draws[0][i].texArray, draws[1][i].texArray) << "draw " << i;
            EXPECT_EQ(draws[0][i].normalArray, draws[1][i].normalArray) << "draw " << i;
        }
        EXPECT_EQ(elements[0], elements[1]);
        EXPECT_GT(drawn[0], 0);
        EXPECT_EQ(drawn[0], drawn[1]);
    }
}

// A layer's polygons are captured and drawn in table order also when the table has a free slot
// (a polygon removed straight from it) or a polygon added into one: the free slot's leftover bytes
// are never taken for a polygon, and the polygon in a reused slot comes in that slot's place.
TEST_F(Arrays, PolygonTablesWithFreedSlotsAreDrawnInTableOrder) {
    const std::string quads = "layer a 1 1 1 double\n" + renderTestQuad(1, 0, 0, 1, 1, 0) +
                              renderTestQuad(5, 2, 0, 3, 1, 0) + renderTestQuad(9, 4, 0, 5, 1, 0);
    for (bool refill : {false, true}) {
        SCOPED_TRACE(refill ? "freed slot reused" : "freed slot left free");
        sceneReset(&scene, 1);
        FakeGL gl;
        int32_t id = load(refill ? "refilled" : "holed", quads);
        ASSERT_NE(id, 0);
        Model* m = model(id);
        ModelLayer* l = layer(id, "a");
        ASSERT_NE(l, nullptr);
        ModelPolygon* second = (ModelPolygon*)vantuTableAt(&l->polygons, 1, 0);
        ASSERT_NE(second, nullptr);
        ASSERT_EQ(vantuTableRemove(&l->polygons, second->id), 1);
        if (refill) {
            const int32_t ids[4] = {12, 11, 10, 9};
            ASSERT_NE(modelAddPolygon(m, "a", 4, ids, 0), 0);
        }
        sceneRender(&scene);

        int32_t next = 0, polygons = 0;
        for (ModelPolygon* p = (ModelPolygon*)vantuTableFirst(&l->polygons, nullptr); p;
             p = (ModelPolygon*)vantuTableNext(&l->polygons, nullptr), polygons++) {
            int32_t first = -1;
            for (int32_t f : p->firstVertex)
                if (f != -1) first = f;
            ASSERT_EQ(first, next) << "polygon " << polygons;
            for (int i = 0; i < p->count; i++) {
                const ModelPoint* point = modelFindPoint(m, p->pointIds[i]);
                ASSERT_NE(point, nullptr);
                EXPECT_EQ(scene.positions[(size_t)(first + i) * 3], point->x) << "polygon " << polygons;
            }
            next += p->count;
        }
        EXPECT_EQ(polygons, refill ? 3 : 2);
        EXPECT_EQ(scene.vertexCount, next);
        int covered = 0;
        for (auto& draw : gl.draws) covered += draw.count;
        EXPECT_EQ(covered, next);
    }
}

}  // namespace

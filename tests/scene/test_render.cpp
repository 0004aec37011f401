// Renderer, map binding and vertex arrays without a display: GL calls go to a recording stand-in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "fakegl.h"
#include "model/image.h"
#include "model/query.h"
#include "render_fixture.h"
#include "scene/arrays.h"
#include "scene/gl.h"
#include "scene/normals.h"
#include "scene/options.h"
#include "scene/render.h"
#include "scene/scene.h"
#include "scene/select.h"
#include "scene/texture.h"

namespace {

// ---- Map binding -----------------------------------------------------------------

struct BindCase {
    const char* what;
    int type;
    int textures, reflect, transparency;
    float strength;
    int keying;
    int bound;       // expected result
    // 1 or 0 is the state the bind must leave. -1 means the bind must leave the caller's switch
    // alone, and dst is then not looked at.
    int blend;       // expected GL_BLEND after the bind
    GLenum dst;      // expected destination factor when blending
};

// Calls sceneBindMap on one hand-made 4 by 4 image, with no model loaded. The scene starts zeroed,
// so SetUp has to give it the default options, or textures would be off and nothing would bind.
class BindMap : public ::testing::Test {
protected:
    SceneContext scene{};
    ModelImage image{};
    unsigned char pixels[4 * 4 * 4] = {};
    // Three bytes a pixel, against four in pixels. The upload format chosen for the mirror texture
    // must respect this size.
    unsigned char mirrorPixels[4 * 4 * 3] = {};

    void SetUp() override {
        scene.options = sceneDefaultOptions();
        image.mainTexture.width = image.mainTexture.height = 4;
        image.mainTexture.pixels = pixels;
        image.strength = 1.0f;
    }
    // The bind allocates the name block and no model owns this image, so the fixture releases it.
    // free accepts the null left when nothing was bound.
    void TearDown() override { free(image.glNames); }
};

TEST_F(BindMap, BindAndBlendDecisionsFollowTypeAndOptions) {
    const BindCase cases[] = {
        {"decal, textures on", ModelImageTypeDecal, 1, 1, 1, 1.0f, 0, 1, 1, GL_ONE_MINUS_SRC_ALPHA},
        {"decal, textures off", ModelImageTypeDecal, 0, 1, 1, 1.0f, 0, 0, -1, 0},
        {"smooth, transparency off", ModelImageTypeSmooth, 1, 1, 0, 1.0f, 0, 1, 0, 0},
        {"smooth strength 0 alpha 1", ModelImageTypeSmooth, 1, 1, 1, 0.0f, 0, 1, 0, 0},
        {"keyed smooth strength 0", ModelImageTypeSmooth, 1, 1, 1, 0.0f, 1, 1, 1, GL_ONE_MINUS_SRC_ALPHA},
        {"reflect, reflect off", ModelImageTypeReflect, 1, 0, 1, 1.0f, 0, 0, -1, 0},
        {"reflect, transparency off", ModelImageTypeReflect, 1, 1, 0, 1.0f, 0, 1, 1, GL_ONE_MINUS_SRC_ALPHA},
        {"additive, reflect off", ModelImageTypeAdditive, 1, 0, 0, 1.0f, 0, 1, 1, GL_ONE},
        {"displace", ModelImageTypeDisplace, 1, 1, 1, 1.0f, 0, 0, -1, 0},
    };
    for (const BindCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fake for each row, so that the enabled switches seen below come from this row's
        // bind alone.
        FakeGL gl;
        gl.enabled.insert(GL_BLEND);  // the caller's blend switch before the bind
        scene.options.textures = c.textures;
        scene.options.reflect = c.reflect;
        scene.options.transparency = c.transparency;
        image.type = c.type;
        image.strength = c.strength;
        image.keying = c.keying;
        EXPECT_EQ(sceneBindMap(&scene, &image, 0, 1.0f), c.bound);
        // An untextured pass keeps the caller's blend switch.
        size_t blendOn = c.blend >= 0 ? (size_t)c.blend : 1u;
        EXPECT_EQ(gl.enabled.count(GL_BLEND), blendOn);
        if (c.blend == 1) {
            EXPECT_EQ(gl.blendDst, c.dst);
        }
        // enabled holds a switch at most once, so count gives 0 or 1 and can be compared with the
        // expected result directly.
        EXPECT_EQ(gl.enabled.count(GL_TEXTURE_2D), (size_t)c.bound);
        EXPECT_EQ(gl.enabled.count(GL_TEXTURE_CUBE_MAP), 0u);
    }
}

TEST_F(BindMap, UploadsOnceThenBindsAndReusesObjectsWhenDirty) {
    FakeGL gl;
    image.type = ModelImageTypeSmooth;
    // The bind adds to this counter, and no frame runs here to restart it, so it grows over the
    // whole test: 1 after the first bind, still 1 after the second, 2 after the dirty one.
    scene.textureUploads = 0;
    ASSERT_EQ(sceneBindMap(&scene, &image, 0, 1.0f), 1);
    ASSERT_NE(image.glNames, nullptr);
    GLuint name = image.glNames[0];
    EXPECT_NE(name, 0u);
    EXPECT_EQ(scene.textureUploads, 1);
    EXPECT_EQ(gl.texImages, 1);

    sceneBindMap(&scene, &image, 0, 1.0f);
    EXPECT_EQ(scene.textureUploads, 1);
    EXPECT_EQ(gl.bound2D, name);

    // A repaint marks the image dirty: the same object takes the new pixels.
    unsigned int* block = image.glNames;
    image.dirty = 1;
    sceneBindMap(&scene, &image, 0, 1.0f);
    EXPECT_EQ(scene.textureUploads, 2);
    // One fake saw all three binds, so a count of 1 means that the dirty bind asked GL for no
    // second object. The block address and the name are compared as well, since other code may
    // hold on to either.
    EXPECT_EQ(gl.count("genTextures"), 1);
    EXPECT_EQ(image.glNames, block);
    EXPECT_EQ(image.glNames[0], name);
    EXPECT_EQ(image.dirty, 0);
}

TEST_F(BindMap, MirroredDrawingUsesTheMirrorTextureOnlyWhenItHasPixels) {
    FakeGL gl;
    image.type = ModelImageTypeDecal;
    // Mirrored drawing is asked for while the mirror texture has no pixels. The bind then falls
    // back to the main texture, and name 1 stays 0, meaning not created.
    sceneBindMap(&scene, &image, 1, 1.0f);
    EXPECT_EQ(image.glNames[1], 0u);
    EXPECT_EQ(gl.bound2D, image.glNames[0]);

    image.mirrorTexture.width = image.mirrorTexture.height = 4;
    image.mirrorTexture.pixels = mirrorPixels;
    sceneBindMap(&scene, &image, 1, 1.0f);
    EXPECT_NE(image.glNames[1], 0u);
    EXPECT_EQ(gl.bound2D, image.glNames[1]);
    // One upload for the main texture in the first bind and one for the mirror texture in the
    // second. The main texture must not go up again when only the mirror one is new.
    EXPECT_EQ(gl.texImages, 2);
}

TEST_F(BindMap, KeyedAndNormalTexturesGoUpWithFourComponents) {
    unsigned char rgba[4 * 4 * 4] = {};
    struct {
        const char* what;
        int type, keying;
        unsigned char* rgba;
        int mirrored;
        GLenum format;
    } cases[] = {
        {"plain", ModelImageTypeSmooth, ModelImageKeyingNone, nullptr, 0, GL_RGB},
        {"keyed", ModelImageTypeSmooth, ModelImageKeyingInvisibleColor, rgba, 0, GL_RGBA},
        {"normal map", ModelImageTypeNormal, ModelImageKeyingNone, nullptr, 0, GL_RGBA},
        // The mirror texture of a Normal image holds 3 bytes a pixel: read as 4 it overruns.
        {"normal image's mirror texture", ModelImageTypeNormal, ModelImageKeyingNone, nullptr, 1,
         GL_RGB},
    };
    image.mirrorTexture.width = image.mirrorTexture.height = 4;
    image.mirrorTexture.pixels = mirrorPixels;
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeGL gl;
        // With the names of the previous row still in place the bind would find its texture
        // uploaded and send nothing. Dropping them forces one upload per row.
        free(image.glNames);
        image.glNames = nullptr;
        image.type = c.type;
        image.keying = c.keying;
        image.mainTexture.rgba = c.rgba;
        sceneBindMap(&scene, &image, c.mirrored, 1.0f);
        // Also guards the loop below, which would check nothing if no upload had been recorded.
        ASSERT_EQ(gl.count("texImage2D"), 1);
        for (auto& call : gl.calls)
            if (call.name == "texImage2D") {
                EXPECT_EQ((GLenum)call.a[3], c.format);
            }
    }
    image.mainTexture.rgba = nullptr;
}

TEST_F(BindMap, CubeMapUploadsSixFacesOnceAndBindsTheCubeTarget) {
    FakeGL gl;
    image.type = ModelImageTypeCubemap;
    image.mainTexture.pixels = nullptr;
    // The six faces may share one buffer, because only the number of uploads and the target are
    // checked, not the picture.
    for (auto& f : image.mainTexture.faces) f = mirrorPixels;
    ASSERT_EQ(sceneBindMap(&scene, &image, 0, 1.0f), 1);
    EXPECT_EQ(gl.texImages, 6);
    sceneBindMap(&scene, &image, 0, 1.0f);
    EXPECT_EQ(gl.texImages, 6);
    EXPECT_EQ(gl.boundCube, image.glNames[0]);
    EXPECT_EQ(gl.enabled.count(GL_TEXTURE_CUBE_MAP), 1u);
    // The cube target is switched on in addition to the 2D target, not in its place.
    EXPECT_EQ(gl.enabled.count(GL_TEXTURE_2D), 1u);
}

// ---- Scenes ------------------------------------------------------------------------

std::string layerLine(const char* name, float r, float g, float b, const char* extra = "") {
    char text[256];
    std::snprintf(text, sizeof text, "layer %s %g %g %g double%s\n", name, r, g, b, extra);
    return text;
}

// Adds to the base fixture three small textures that the model texts name in their image and
// reflect lines, and helpers to draw a frame and sum up its draws.
class Render : public RenderScene {
protected:
    void SetUp() override {
        RenderScene::SetUp();
        writeFile("red.tga", renderTestTGA(2, 2, {0xff0000, 0xff0000, 0xff0000, 0xff0000}));
        writeFile("blue.tga", renderTestTGA(2, 2, {0x0000ff, 0x0000ff, 0x0000ff, 0x0000ff}));
        writeFile("env.tga", renderTestTGA(2, 2, {0x808080, 0x808080, 0x808080, 0x808080}));
    }
    // Draws one frame through the stand-in.
    void frame(FakeGL& gl) {
        // Forgets the calls and draws of the previous frame, so that counts in the tests cover the
        // latest frame only. A test that compares two frames has to copy the draws first.
        gl.clear();
        sceneRender(&scene);
    }
    // The draws of the main pass grouped by texture state: (textured, count) in order.
    static std::vector<std::pair<bool, int>> passes(const FakeGL& gl, GLenum mode = GL_TRIANGLES) {
        std::vector<std::pair<bool, int>> out;
        for (auto& d : gl.draws) {
            if (d.mode != mode && d.mode != GL_TRIANGLE_STRIP) continue;
            // A draw counts as textured only when texturing is switched on and a texture
            // coordinate array is active. One without the other is an untextured pass.
            out.push_back({d.texturing && d.texArray, d.count});
        }
        return out;
    }
};

// A full-strength image in slot 1 takes the place of the untextured base pass. At strength 0.5, or
// with slot 1 empty, the base pass is drawn first. Slot 3 draws only in the row that fills slots 1
// and 2 as well.
TEST_F(Render, PassesFollowTheImageSlotsAndTheCountMatchesThem) {
    struct Case {
        const char* what;
        const char* images;
        std::vector<std::pair<bool, int>> passes;
    } cases[] = {
        {"no image", "", {{false, 3}}},
        {"slot 1 smooth", "image 1 red.tga smooth x y\n", {{true, 3}}},
        {"slot 1 at strength 0.5: base pass first", "image 1 red.tga smooth x y 0.5\n",
         {{false, 3}, {true, 3}}},
        {"slot 1 empty, slot 2 smooth", "image 2 red.tga smooth x y\n", {{false, 3}, {true, 3}}},
        {"slots 3 and 5 only", "image 3 red.tga smooth x y\nimage 5 blue.tga smooth x y\n",
         {{false, 3}}},
        {"slot 4 draws nothing", "image 1 red.tga smooth x y\nimage 2 red.tga smooth x y\n"
                                 "image 3 red.tga smooth x y\nimage 4 blue.tga smooth x y\n",
         {{true, 3}, {true, 3}, {true, 3}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Brings back the defaults and clears what the previous row loaded, so that the vertex
        // count below belongs to this row's model alone.
        sceneReset(&scene, 1);
        FakeGL gl;
        std::string text = "points\n1 0 1 0\n2 1 1 0\n3 0 0 0\n" + layerLine("a", 1, 1, 1) +
                           c.images + "triangles\n0 1 2 3\n";
        int32_t id = load("p" + std::to_string(n++), text);
        ASSERT_NE(id, 0);
        // The messages about full arrays start with "woops". One of them here would mean that
        // loading counted fewer passes than drawing then used.
        testing::internal::CaptureStdout();
        frame(gl);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("woops"), std::string::npos) << out;
        EXPECT_EQ(passes(gl), c.passes);
        EXPECT_LE(scene.vertexCount, scene.vertexCapacity);
        // The model is one triangle, so a pass takes 3 vertices: the last row has 3 passes and
        // fills 9.
        EXPECT_EQ(scene.vertexCount, 3 * (int)c.passes.size());
    }
}

TEST_F(Render, CaptureFrameFillsOnceAndLaterFramesDrawTheSameRangesBatched) {
    FakeGL gl;
    std::string text = layerLine("a", 1, 0, 0) + renderTestQuad(1, 0, 0, 1, 1, 0) +
                       renderTestQuad(5, 2, 0, 3, 1, 0) + "triangles\n0 1 2 3\n0 5 6 7\n";
    ASSERT_NE(load("m", text), 0);
    // Loading leaves filling switched on. The first frame then writes the vertices while it draws
    // and switches filling off, so later frames only read the arrays.
    EXPECT_EQ(scene.vertexFill, 1);
    frame(gl);
    EXPECT_EQ(scene.vertexFill, 0);
    int filled = scene.vertexCount;
    // Two quads of 4 vertices and two triangles of 3 give 4 + 4 + 3 + 3 = 14. As triangles they
    // are 2 + 2 + 1 + 1 = 6.
    EXPECT_EQ(filled, 14);
    EXPECT_EQ(scene.trianglesDrawn, 6);
    // A copy, because the next frame clears the recorded draws.
    auto first = gl.draws;

    frame(gl);
    EXPECT_EQ(scene.vertexCount, filled);
    ASSERT_EQ(gl.draws.size(), first.size());
    for (size_t i = 0; i < first.size(); i++) {
        EXPECT_EQ(gl.draws[i].first, first[i].first);
        EXPECT_EQ(gl.draws[i].count, first[i].count);
    }
    // Four adjacent polygons of one pass: one GL call covering all 14 vertices.
    EXPECT_EQ(gl.count("drawElements") + gl.count("multiDrawArrays") + gl.count("drawArrays"), 1);
    // The ranges are summed because it does not matter which GL call carried them, only that
    // together they cover the vertices.
    int covered = 0;
    for (auto& d : gl.draws) covered += d.count;
    EXPECT_EQ(covered, 14);
    EXPECT_EQ(scene.trianglesDrawn, 6);
}

TEST_F(Render, AllTrianglePolygonsGoToGLAsOneTriangleList) {
    FakeGL gl;
    std::string text = "points\n1 0 1 0\n2 1 1 0\n3 0 0 0\n4 1 0 0\n" + layerLine("a", 1, 0, 0) +
                       "triangles\n0 1 2 3\n0 2 4 3\n0 1 2 4\n";
    ASSERT_NE(load("m", text), 0);
    frame(gl);
    // The first frame captures the vertices. The second draws from the filled arrays, and that is
    // the one checked: three triangles of 3 vertices merge into one list of 9 starting at 0.
    frame(gl);
    ASSERT_EQ(gl.draws.size(), 1u);
    EXPECT_EQ(gl.draws[0].mode, (GLenum)GL_TRIANGLES);
    EXPECT_EQ(gl.draws[0].first, 0);
    EXPECT_EQ(gl.draws[0].count, 9);
}

TEST_F(Render, WireframeAndPointsDrawEachPolygonAsTheStripPathDoes) {
    FakeGL gl;
    sceneSetWireframe(&scene, 1);
    sceneSetPoints(&scene, 1);
    ASSERT_NE(load("m", layerLine("a", 1, 0, 0) + renderTestQuad(1, 0, 0, 1, 1, 0)), 0);
    frame(gl);
    // One quad gives exactly two draws, a line strip and a point draw of its 4 vertices. No filled
    // draw is added while these two modes are on.
    ASSERT_EQ(gl.draws.size(), 2u);
    EXPECT_EQ(gl.draws[0].mode, (GLenum)GL_LINE_STRIP);
    EXPECT_EQ(gl.draws[0].count, 4);
    EXPECT_EQ(gl.draws[1].mode, (GLenum)GL_POINTS);
    EXPECT_EQ(gl.draws[1].count, 4);
    EXPECT_EQ(gl.countWith("pointSize", 3.0), 1);
}

TEST_F(Render, MirroredLayerIsDrawnAgainWoundTheOtherWayUnderItsScale) {
    struct Case {
        // Serves both as the index into words and as the case number: 1 to 3 are x, y, z and 4 to
        // 6 are -x, -y, -z. The cases with a minus word still expect the second draw with reversed
        // winding, but a scale of 1.
        int axis;
        float sx, sy, sz;
    } cases[] = {{1, -1, 1, 1}, {2, 1, -1, 1}, {3, 1, 1, -1}, {4, 1, 1, 1}, {6, 1, 1, 1}};
    const char* words[] = {"", "x", "y", "z", "-x", "-y", "-z"};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        sceneReset(&scene, 1);
        FakeGL gl;
        std::string mirror = std::string(" mirror ") + words[c.axis];
        ASSERT_NE(load("m" + std::to_string(n++),
                       layerLine("a", 1, 0, 0, mirror.c_str()) + renderTestQuad(1, 1, 0, 2, 1, 0)),
                  0);
        frame(gl);
        ASSERT_EQ(gl.draws.size(), 2u);
        EXPECT_EQ(gl.draws[0].frontFace, (GLenum)GL_CW);
        EXPECT_EQ(gl.draws[1].frontFace, (GLenum)GL_CCW);
        EXPECT_EQ(gl.draws[1].first, gl.draws[0].first);  // the same captured vertices
        // Elements 0, 5 and 10 are the diagonal of a GL matrix, so with no rotation they are the
        // x, y and z scale. A mirror about x gives -1, 1, 1.
        EXPECT_FLOAT_EQ(gl.draws[1].modelview[0], c.sx);
        EXPECT_FLOAT_EQ(gl.draws[1].modelview[5], c.sy);
        EXPECT_FLOAT_EQ(gl.draws[1].modelview[10], c.sz);

        // Turned off after the capture, so this frame shows that the option is read while drawing:
        // the second draw goes away without a new load.
        sceneSetMirror(&scene, 0);
        frame(gl);
        EXPECT_EQ(gl.draws.size(), 1u);
    }
}

TEST_F(Render, TransparentLayersAreDrawnAfterTheRestFarthestFirst) {
    FakeGL gl;
    // Layer colours tell the drawings apart; with identity matrices the depth is the centre's z.
    std::string text = layerLine("near", 0, 1, 0) + "transparency 0.5\n" +
                       renderTestQuad(1, 0, 0, 1, 1, 0.2f) + layerLine("solid", 1, 1, 1) +
                       renderTestQuad(5, 0, 0, 1, 1, 0.0f) + layerLine("far", 1, 0, 0) +
                       "transparency 0.5\n" + renderTestQuad(9, 0, 0, 1, 1, 0.9f) +
                       layerLine("mid", 0, 0, 1) + "transparency 0.5\n" +
                       renderTestQuad(13, 0, 0, 1, 1, 0.5f);
    ASSERT_NE(load("m", text), 0);
    frame(gl);
    ASSERT_EQ(gl.draws.size(), 4u);
    // The solid layer comes first although it is second in the text. The transparent ones follow
    // by falling depth: far at 0.9 (red), mid at 0.5 (blue), near at 0.2 (green).
    const float order[4][3] = {{1, 1, 1}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(gl.draws[i].color[0], order[i][0]);
        EXPECT_EQ(gl.draws[i].color[1], order[i][1]);
        EXPECT_EQ(gl.draws[i].color[2], order[i][2]);
    }
    EXPECT_TRUE(gl.draws[1].blend);
    EXPECT_FLOAT_EQ(gl.draws[1].color[3], 0.5f);

    // Off, the transparent layers are drawn in place, opaque and unblended.
    sceneSetTransparency(&scene, 0);
    frame(gl);
    ASSERT_EQ(gl.draws.size(), 4u);
    // The first draw is now the green layer, the first in the text: with the option off nothing is
    // queued and the order of the text holds.
    EXPECT_EQ(gl.draws[0].color[1], 1.0f);
    EXPECT_EQ(gl.draws[0].color[3], 1.0f);
    EXPECT_FALSE(gl.draws[0].blend);
}

TEST_F(Render, EqualDepthsKeepQueueOrderAndBadDepthsStayInTheBuckets) {
    FakeGL gl;
    std::string text = layerLine("first", 1, 0, 0) + "transparency 0.5\n" +
                       renderTestQuad(1, 0, 0, 1, 1, 0.5f) + layerLine("second", 0, 1, 0) +
                       "transparency 0.5\n" + renderTestQuad(5, 0, 0, 1, 1, 0.5f);
    ASSERT_NE(load("m", text), 0);
    frame(gl);
    ASSERT_EQ(gl.draws.size(), 2u);
    // Both quads lie at depth 0.5, so the sort cannot tell them apart, and red before green shows
    // that entries of equal depth keep the order in which they were queued.
    EXPECT_EQ(gl.draws[0].color[0], 1.0f);
    EXPECT_EQ(gl.draws[1].color[1], 1.0f);

    // A projection that puts every point on the camera plane (w = 0) gives no finite depth.
    float flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    // Stack 1 is the projection stack. Elements 3, 7, 11 and 15 of the matrix are all 0, which
    // makes w zero whatever the point is.
    gl.stacks[1].back().assign(flat, flat + 16);
    frame(gl);
    // Both layers must still be drawn: an unusable depth may spoil the order but must not lose an
    // entry.
    EXPECT_EQ(gl.draws.size(), 2u);

    // The expected buckets fit (depth - min) * scale, held within 0 to 2047. 3.0 at scale 2047
    // gives 6141 and is cut to 2047, and -1.0 is raised to 0. NaN compares false with everything,
    // so it needs a fixed place, here 0. A scale of 0 puts equal depths into bucket 0.
    struct {
        float depth, min, scale;
        int bucket;
    } cases[] = {{0.5f, 0.5f, 0.0f, 0}, {1.0f, 0.0f, 2047.0f, 2047}, {3.0f, 0.0f, 2047.0f, 2047},
                 {NAN, 0.0f, 1.0f, 0},   {INFINITY, 0.0f, 1.0f, 2047},
                 {-1.0f, 0.0f, 1.0f, 0}, {0.2f, 0.2f, 2047.0f / 0.7f, 0}};
    for (auto& c : cases) EXPECT_EQ(sceneDepthBucket(c.depth, c.min, c.scale), c.bucket);
}

// The layer and its mirror image have different centres, so one queue entry could not sort both
// correctly. Each gets its own depth, winding and scale.
TEST_F(Render, MirroredTransparentLayerIsQueuedAsAnEntryOfItsOwn) {
    FakeGL gl;
    ASSERT_NE(load("m", layerLine("a", 1, 0, 0, " mirror z") + "transparency 0.5\n" +
                            renderTestQuad(1, 0, 0, 1, 1, 0.5f)),
              0);
    frame(gl);
    ASSERT_EQ(gl.draws.size(), 2u);
    // Under the identity projection the plain centre (z 0.5) has the larger depth and comes
    // first; the mirrored one (z -0.5) follows under the mirror scale.
    EXPECT_EQ(gl.draws[0].frontFace, (GLenum)GL_CW);
    EXPECT_FLOAT_EQ(gl.draws[0].modelview[10], 1.0f);
    EXPECT_EQ(gl.draws[1].frontFace, (GLenum)GL_CCW);
    EXPECT_FLOAT_EQ(gl.draws[1].modelview[10], -1.0f);
    EXPECT_EQ(vantuTableCount(&scene.transparentQueue), 0);  // the overlay pass emptied it
}

TEST_F(Render, ChildModelIsDrawnUnderItsLinkPlacement) {
    FakeGL gl;
    // Has to exist before the parent is loaded, because the parent's child line refers to it by
    // name.
    writeFile("kid.mod", layerLine("k", 0, 0, 1) + renderTestQuad(1, 0, 0, 1, 1, 0));
    ASSERT_NE(load("parent", layerLine("p", 1, 0, 0) + renderTestQuad(1, 0, 0, 1, 1, 0) +
                                 "child kid 5 0 0 1 1 1 0 0 0\n"),
              0);
    frame(gl);
    ASSERT_EQ(gl.draws.size(), 2u);
    EXPECT_FLOAT_EQ(gl.draws[0].modelview[12], 0.0f);
    // Element 12 of a GL matrix is the x translation. The child is placed at x 5 by its link,
    // while the parent stays at 0.
    EXPECT_FLOAT_EQ(gl.draws[1].modelview[12], 5.0f);
    // The count covers the whole frame: 2 triangles of the parent's quad and 2 of the child's.
    EXPECT_EQ(scene.trianglesDrawn, 4);
}

TEST_F(Render, StripSkipsAndVertexColoursFollowTheImage) {
    FakeGL gl;
    ASSERT_NE(load("m", layerLine("a", 1, 0, 0) + renderTestQuad(1, 0, 0, 1, 1, 0) +
                            "image 1 red.tga smooth x y 0.5\nreflect env.tga 0.5\n"),
              0);
    Model* m = sceneFindModel(&scene, sceneFindIdByName(&scene, "m"));
    ModelLayer* l = layer(m->id, "a");
    ModelPolygon* p = (ModelPolygon*)vantuTableFirst(&l->polygons, nullptr);
    ModelImage* smooth = (ModelImage*)vantuTableFind(&l->images, 1);
    // The reflect line names no slot. It went into slot 2, the one after the image line's slot 1.
    ModelImage* reflect = (ModelImage*)vantuTableFind(&l->images, 2);
    ASSERT_TRUE(p && smooth && reflect);

    // Untextured base pass: grey, alpha 1; the image pass at strength 0.5: alpha halved.
    EXPECT_EQ(sceneDrawStrip(&scene, m, l, p, nullptr, 0), 2);
    // The strip is drawn directly, without a frame around it, so pass and image are chosen by the
    // test. The result is the number of triangles, 2 for a quad.
    EXPECT_EQ(sceneDrawStrip(&scene, m, l, p, smooth, 1), 2);
    ASSERT_EQ(scene.vertexCount, 8);
    // Four floats per vertex. Vertices 0 to 3 belong to the base pass and 4 to 7 to the image
    // pass, so index 4 * 4 + 3 = 19 is the alpha of the image pass's first vertex.
    const float* c = scene.colors;
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    EXPECT_FLOAT_EQ(c[3], 1.0f);
    EXPECT_FLOAT_EQ(c[4 * 4 + 1], 0.5f);
    EXPECT_FLOAT_EQ(c[4 * 4 + 3], 0.5f);

    // A result of 0 means that nothing was sent to GL: the strength is next to nothing, the pass
    // index is past the last one, or a weak reflection is switched off. A reflection at full
    // strength is different, since no base pass lies under it. It is still drawn, only without
    // texture, or the polygon would vanish.
    struct {
        const char* what;
        ModelImage* image;
        float strength;
        int reflectOption, pass, result;
    } cases[] = {
        {"strength 0.00005", smooth, 0.00005f, 1, 1, 0},
        {"reflect at 0.5 with reflect off", reflect, 0.5f, 0, 2, 0},
        {"reflect at 1.0 with reflect off", reflect, 1.0f, 0, 2, 2},
        {"pass index 4", smooth, 1.0f, 1, 4, 0},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.what);
        gl.clear();
        // Set in each row, because the rows share two images and would otherwise see the strength
        // left by the row before.
        k.image->strength = k.strength;
        scene.options.reflect = k.reflectOption;
        EXPECT_EQ(sceneDrawStrip(&scene, m, l, p, k.image, k.pass), k.result);
        EXPECT_EQ(gl.draws.size(), k.result ? 1u : 0u);
        if (!gl.draws.empty()) {
            EXPECT_FALSE(gl.draws[0].texArray);
        }
    }
}

TEST_F(Render, LineRecordsAreDrawnWhenLinesAreOnEvenWithoutPolygons) {
    FakeGL gl;
    ASSERT_NE(load("m", "points\n1 0 0 0\n2 1 0 0\n3 1 1 0\n" + layerLine("a", 1, 0, 0) +
                            "lines\n2 1 2 3\n2 3 1\n"),
              0);
    // With triangles off the only draws left are the line records.
    sceneSetTriangles(&scene, 0);
    frame(gl);
    ASSERT_EQ(gl.draws.size(), 2u);
    EXPECT_EQ(gl.draws[0].mode, (GLenum)GL_LINE_STRIP);
    EXPECT_EQ(gl.draws[0].count, 3);
    // The records follow each other in the same arrays: the first holds vertices 0 to 2, so the
    // second starts at 3 with its 2 points.
    EXPECT_EQ(gl.draws[1].first, 3);
    EXPECT_EQ(gl.draws[1].count, 2);
    EXPECT_FALSE(gl.draws[0].lighting);
    sceneSetLines(&scene, 0);
    frame(gl);
    EXPECT_TRUE(gl.draws.empty());
}

TEST_F(Render, UnlitInstanceDrawsItsOwnLayersWithoutLightingAndItsChildLit) {
    FakeGL gl;
    writeFile("kid.mod", layerLine("k", 0, 0, 1) + renderTestQuad(1, 0, 0, 1, 1, 0));
    int32_t id = load("parent", layerLine("p", 1, 0, 0) + renderTestQuad(1, 0, 0, 1, 1, 0) +
                                    "child kid 5 0 0 1 1 1 0 0 0\n");
    ASSERT_NE(id, 0);
    // The switch sits on the parent's instance alone. The child has an instance of its own, so
    // lighting has to be switched back on before the child is drawn.
    sceneModelInstance(&scene, model(id))->lit = 0;
    frame(gl);
    ASSERT_EQ(gl.draws.size(), 2u);
    EXPECT_FALSE(gl.draws[0].lighting);
    EXPECT_TRUE(gl.draws[1].lighting);
    EXPECT_TRUE(gl.draws[1].normalArray);
}

TEST_F(Render, RepaintAfterTheFirstDrawUploadsIntoTheSameTextureObject) {
    FakeGL gl;
    int32_t id = load("m", layerLine("a", 1, 1, 1) + renderTestQuad(1, 0, 0, 1, 1, 0) +
                               "image 1 red.tga decal x y\n");
    ASSERT_NE(id, 0);
    frame(gl);
    EXPECT_EQ(scene.textureUploads, 1);
    ModelImage* image = (ModelImage*)vantuTableFind(&layer(id, "a")->images, 1);
    ASSERT_TRUE(image && image->glNames);
    // Kept by value, to show that the object survives. The image pointer is also used again after
    // the repaint, which relies on the slot keeping its record in place.
    GLuint name = image->glNames[0];

    // Paint mode sets the slot's texture again: one more upload, into the object it already has.
    ASSERT_EQ(modelSetImage(model(id), "a", 1, "blue.tga", ModelImageTypeDecal, 0, 0, 1.0f), 1);
    frame(gl);
    // Counted per frame here, not since the start: 1 for the first upload, 1 again for the repaint
    // and 0 once nothing is dirty.
    EXPECT_EQ(scene.textureUploads, 1);
    EXPECT_EQ(gl.count("genTextures"), 0);
    ASSERT_NE(image->glNames, nullptr);
    EXPECT_EQ(image->glNames[0], name);
    ASSERT_FALSE(gl.draws.empty());
    EXPECT_EQ(gl.draws[0].texture, name);
    frame(gl);
    EXPECT_EQ(scene.textureUploads, 0);
}

// These two are at namespace scope because the GL table takes plain function pointers. A lambda
// converts to one only without captures, so it cannot reach locals or the fixture.
SceneContext* nestedScene = nullptr;
int nestedDraws = 0;

TEST_F(Render, RenderCalledWhileRunningReturnsAtOnce) {
    FakeGL gl;
    ASSERT_NE(load("m", layerLine("a", 1, 0, 0) + renderTestQuad(1, 0, 0, 1, 1, 0)), 0);
    nestedScene = &scene;
    nestedDraws = 0;
    // Put in after the fake has been set up, so it takes the place of the fake's own drawArrays,
    // and the draws are counted here.
    sceneGL()->drawArrays = [](GLenum, GLint, GLsizei) {
        nestedDraws++;
        sceneRender(nestedScene);  // from inside a frame: must draw nothing
    };
    sceneRender(&scene);
    // A nested call that did draw would come back into this function and raise the count further.
    EXPECT_EQ(nestedDraws, 1);
    // The nested call must return before it touches the frame's counters, or the outer frame's 2
    // triangles would be lost.
    EXPECT_EQ(scene.trianglesDrawn, 2);
    sceneRender(&scene);  // the flag is cleared after the frame
    EXPECT_EQ(nestedDraws, 2);
}

// ---- Guards ------------------------------------------------------------------------

TEST_F(Render, RefusedVertexAnswersNoIndexAndTheLimitIsPrinted) {
    FakeGL gl;
    ASSERT_NE(load("m", layerLine("a", 1, 0, 0) + renderTestQuad(1, 0, 0, 1, 1, 0)), 0);
    // Loading sizes the arrays exactly: one quad in one pass needs 4 vertices. The pushes here use
    // them up, at index 0 to 3, before a frame can.
    ASSERT_EQ(scene.vertexCapacity, 4);
    EXPECT_EQ(scenePushVertex(&scene, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0), 0);
    for (int i = 1; i < 4; i++)
        EXPECT_EQ(scenePushVertex(&scene, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0), i);
    testing::internal::CaptureStdout();
    // A refused vertex has to be told from a real index. 0 would not do, as it is the answer for
    // the first vertex stored.
    EXPECT_EQ(scenePushVertex(&scene, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0), sceneVertexRefused);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "woops vert limit reached = 4\n");

    // The polygon finds the arrays full: it is neither captured nor drawn over others' vertices.
    testing::internal::CaptureStdout();
    frame(gl);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(gl.draws.empty());
    ModelPolygon* p = (ModelPolygon*)vantuTableFirst(&layer(sceneFindIdByName(&scene, "m"), "a")->polygons, nullptr);
    // -1 marks a pass with no captured range. Later frames use it to skip the pass and not draw
    // from some other polygon's vertices.
    EXPECT_EQ(p->firstVertex[0], -1);

    scene.vertexFill = 0;
    EXPECT_EQ(scenePushVertex(&scene, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0), sceneVertexRefused);
}

TEST_F(Render, FullLineArraysPrintTheNormalLimitOncePerRebuild) {
    FakeGL gl;
    ASSERT_NE(load("m", layerLine("a", 1, 0, 0) + renderTestQuad(1, 0, 0, 1, 1, 0)), 0);
    ASSERT_EQ(scene.lineVertexCapacity, 9);  // three per triangle, three for the model
    // The quad's 2 triangles give 2 * 3, plus 3 for the model, so indices 0 to 8 are accepted.
    for (int i = 0; i < 9; i++) EXPECT_EQ(scenePushLineVertex(&scene, 0, 0, 0, 1, 0, 0), i);
    testing::internal::CaptureStdout();
    EXPECT_EQ(scenePushLineVertex(&scene, 0, 0, 0, 1, 0, 0), sceneVertexRefused);
    EXPECT_EQ(scenePushLineVertex(&scene, 0, 0, 0, 1, 0, 0), sceneVertexRefused);
    // Two pushes were refused but one line was printed: the first refusal switches lineFill off,
    // and while it is off refusals are silent.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "woops normal limit reached = 9\n");
    EXPECT_EQ(scene.lineFill, 0);

    // The normals display finds nothing to build: the instance stays dirty and nothing is drawn.
    int32_t id = sceneFindIdByName(&scene, "m");
    sceneSetNormals(&scene, 1);
    testing::internal::CaptureStdout();
    frame(gl);
    // The second frame matters: the instance is still dirty, so it tries to build again, and this
    // too must stay silent and draw nothing.
    frame(gl);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(gl.countWith("drawArrays", GL_LINES), 0);
    EXPECT_EQ(sceneModelInstance(&scene, model(id))->normalLinesDirty, 1);

    // The next load rebuilds the arrays and turns the line filling on again.
    ASSERT_NE(load("n", layerLine("b", 0, 1, 0) + renderTestQuad(1, 2, 0, 3, 1, 0)), 0);
    EXPECT_EQ(scene.lineFill, 1);
    EXPECT_EQ(scene.lineVertexCount, 0);
    frame(gl);
    // One frame builds the lines and the next draws them. Two models are loaded by now, hence two
    // line draws below.
    frame(gl);
    EXPECT_EQ(gl.countWith("drawArrays", GL_LINES), 2);
    EXPECT_EQ(sceneModelInstance(&scene, model(id))->normalLinesDirty, 0);
}

TEST_F(Render, UncapturedReflectionPassIsNeverFilledOrDrawnLater) {
    FakeGL gl;
    ASSERT_NE(load("m", layerLine("a", 1, 0, 0) + renderTestQuad(1, 0, 0, 1, 1, 0) +
                            "reflect env.tga 0.5\n"),
              0);
    sceneSetReflect(&scene, 0);
    frame(gl);  // capture frame: the reflection pass is skipped and keeps -1
    int filled = scene.vertexCount;
    sceneSetReflect(&scene, 1);
    testing::internal::CaptureStdout();
    // The option is on again, but the pass was not captured and filling is over. It must stay out,
    // not be filled late into arrays that are already in use.
    frame(gl);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(scene.vertexCount, filled);
    for (auto& d : gl.draws) {
        EXPECT_GE(d.first, 0);
        EXPECT_LE(d.first + d.count, filled);
    }

    // Ranges for the reflection coordinates. A usable range answers its count. An uncaptured or
    // empty one, or one that runs past the filled vertices, answers 0 silently, and only a range
    // beyond the capacity prints. Starting at 1 with a count of filled ends one vertex too far.
    struct {
        int first, count, result;
        const char* out;
    } cases[] = {
        {-1, 3, 0, ""},
        {0, 0, 0, ""},
        {0, filled, filled, ""},                       // ends at the last filled vertex
        {1, filled, 0, ""},                            // past the filled part, within capacity
        {0, scene.vertexCapacity + 1, 0, "woops reflect limit reached"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.first);
        testing::internal::CaptureStdout();
        EXPECT_EQ(sceneFillReflectUV(&scene, c.first, c.count, 0), c.result);
        std::string out = testing::internal::GetCapturedStdout();
        if (c.out[0] == '\0')
            EXPECT_EQ(out, "");  // prints nothing
        else
            EXPECT_NE(out.find(c.out), std::string::npos) << out;
    }
}

TEST_F(Render, EmptyViewportGivesAFiniteOverlayProjection) {
    FakeGL gl;
    // A window can have no area, for instance while minimised, and a scale worked out by dividing
    // by its width or height would then be infinite.
    gl.viewport[2] = gl.viewport[3] = 0;
    sceneRender(&scene);
    bool sawScale = false;
    for (auto& c : gl.calls)
        if (c.name == "scalef") {
            sawScale = true;
            EXPECT_TRUE(std::isfinite(c.a[0]) && std::isfinite(c.a[1]));
        }
    // Without this the test would pass even if no scale call had been made.
    EXPECT_TRUE(sawScale);
    // The frame must leave the modelview matrix selected, since code that follows would otherwise
    // change another matrix.
    EXPECT_EQ(gl.mode, (GLenum)GL_MODELVIEW);
    EXPECT_EQ(scene.trianglesDrawn, 0);
}

TEST_F(Render, TooManyVerticesFailTheLoadAndKeepTheArrays) {
    FakeGL gl;
    ASSERT_NE(load("small", layerLine("a", 1, 0, 0) + renderTestQuad(1, 0, 0, 1, 1, 0)), 0);
    frame(gl);
    // Remembered to show that a refused load leaves the arrays where they are, at the same address
    // and size.
    float* positions = scene.positions;
    int capacity = scene.vertexCapacity;

    // Three passes of a mirrored layer count six times each polygon's 250 points.
    std::string big = "points\n1 0 0 0\n2 1 0 0\n3 0 1 0\n" + layerLine("b", 1, 1, 1, " mirror x") +
                      "image 1 red.tga smooth x y 0.5\nimage 2 blue.tga smooth x y\ntriangles\n";
    std::string strip = "2";
    // Repeats points 1, 2, 3 in turn, so that three points are enough for a strip of any length.
    for (int i = 0; i < 250; i++) strip += (i % 3 == 0) ? " 1" : (i % 3 == 1) ? " 2" : " 3";
    strip += "\n";
    // A polygon costs 250 points * 3 passes * 2 for the mirror = 1500 vertices. The division
    // rounds down, so one polygon more is sure to go over the limit. The count is 64 bits wide to
    // keep the arithmetic clear of overflow.
    int64_t polygons = (int64_t)sceneMaxVertices / (6 * 250) + 1;
    for (int64_t i = 0; i < polygons; i++) big += strip;
    EXPECT_EQ(load("big", big), 0);
    ASSERT_NE(modelLastError(), nullptr);
    EXPECT_NE(std::string(modelLastError()).find("too large"), std::string::npos) << modelLastError();
    EXPECT_EQ(scene.positions, positions);
    EXPECT_EQ(scene.vertexCapacity, capacity);
    EXPECT_EQ(sceneFindIdByName(&scene, "big"), 0);
    // The model loaded earlier must still be drawable from the kept arrays, and nothing of the
    // refused one may appear.
    frame(gl);
    EXPECT_EQ(gl.draws.size(), 1u);
}

// ---- Normals, labels, projection ------------------------------------------------------

TEST_F(Render, NormalLinesAreBuiltOnceThenDrawn) {
    FakeGL gl;
    // A strip of 5 points; point 1 has a layer normal toward -x, the others none.
    std::string text = "points\n1 0 0 0\n2 3 0 0\n3 0 4 0\n4 3 4 0\n5 0 8 0\n" +
                       layerLine("a", 1, 1, 1) + "normals\n1 -1 0 0\ntriangles\n2 1 2 3 4 5\n";
    int32_t id = load("m", text);
    ASSERT_NE(id, 0);
    sceneSetNormals(&scene, 1);
    frame(gl);
    EXPECT_EQ(gl.countWith("drawArrays", GL_LINES), 0);  // built, not drawn
    // A line has two ends, so 5 points give 10 line vertices.
    ASSERT_EQ(scene.lineVertexCount, 10);
    // Positions take 3 floats per vertex and colours 4. p[3] is the x of vertex 1, the far end of
    // point 1's line, and p[6 + 5] is the z of vertex 3, the far end of point 2's line: 0.75 * 4 =
    // 3.
    const float* p = scene.linePositions;
    const float* c = scene.lineColors;
    // Point 1: length L = 4 (edges 3, 4, 5), own normal, full length toward -x, colour red.
    EXPECT_FLOAT_EQ(p[3], -4.0f);
    EXPECT_FLOAT_EQ(c[0], 1.0f);
    EXPECT_FLOAT_EQ(c[2], 0.0f);
    // Point 2: no normal: along +z, 0.75 L, blue.
    EXPECT_FLOAT_EQ(p[6 + 5], 3.0f);
    EXPECT_FLOAT_EQ(c[8 + 2], 1.0f);

    frame(gl);
    EXPECT_EQ(gl.countWith("drawArrays", GL_LINES), 1);
    EXPECT_EQ(scene.lineVertexCount, 10);  // not built again

    // Selecting the model stops its normal lines, though the option is still on and the lines are
    // already built.
    ASSERT_EQ(sceneSelect(&scene, id), 1);
    frame(gl);
    EXPECT_EQ(gl.countWith("drawArrays", GL_LINES), 0);
}

TEST(RenderMaths, EdgeAverageAndReflectionOnTheViewAxis) {
    float a[3] = {0, 0, 0}, b[3] = {3, 0, 0}, c[3] = {0, 4, 0};
    // The sides of this right triangle are 3, 4 and 5, and their average is (3 + 4 + 5) / 3 = 4.
    EXPECT_FLOAT_EQ(sceneTriEdgeAvg(a, b, c), 4.0f);

    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float pos[3] = {0, 0, -5};
    float nor[3] = {0.6f, 0.8f, 0};
    // The point lies on the view axis and both matrices are the identity, so the result depends on
    // the normal alone: 1.5 + 0.375 * 0.6 = 1.725 and 1.5 - 0.375 * 0.8 = 1.2. v runs against the
    // normal's y.
    float* uv = sceneReflectCoordsWith(identity, identity, pos, nor, 1, 0);
    ASSERT_NE(uv, nullptr);
    EXPECT_FLOAT_EQ(uv[0], 1.5f + 0.375f * 0.6f);
    EXPECT_FLOAT_EQ(uv[1], 1.5f - 0.375f * 0.8f);
    // Cube coordinates: the normal turned 90 degrees about x.
    float up[3] = {0, 1, 0};
    uv = sceneReflectCoordsWith(identity, identity, pos, up, 1, 1);
    EXPECT_NEAR(uv[0], 0.0f, 1e-6);
    // Only the size is checked, so the test does not fix the direction of the turn.
    EXPECT_NEAR(std::fabs(uv[2]), 1.0f, 1e-6);
}

TEST(RenderMaths, ProjectToWindowAndLabelScale) {
    FakeGL gl;
    gl.viewport[2] = 1024;
    gl.viewport[3] = 768;
    float point[3] = {0, 0, 0}, out[3];
    sceneProjectToWindow(point, out);
    // With identity matrices the origin falls in the middle of the 1024 by 768 viewport, at 512
    // and 384, and in the middle of the depth range, 0.5.
    EXPECT_FLOAT_EQ(out[0], 512.0f);
    EXPECT_FLOAT_EQ(out[1], 384.0f);
    EXPECT_FLOAT_EQ(out[2], 0.5f);

    // A projection gluProject cannot use (w = 0) leaves the zeros.
    float flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    gl.stacks[1].back().assign(flat, flat + 16);
    sceneProjectToWindow(point, out);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    // Window y is counted from the top, so the 0 left by the failed projection becomes 768 - 0.
    // Callers therefore see the lower left corner, not 0, 0.
    EXPECT_FLOAT_EQ(out[1], 768.0f);

    SceneContext scene{};
    float zero[16] = {};
    gl.stacks[1].back().assign(zero, zero + 16);
    // An all-zero projection gives no size to work from, and the label scale must then settle on
    // 2.0 and not become infinite or NaN.
    EXPECT_FLOAT_EQ(sceneLabelScale(&scene), 2.0f);
}

}  // namespace

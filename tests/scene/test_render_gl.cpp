// Renderer pixel tests under a real GL context: tiny scenes drawn into the back buffer and read
// back before any swap.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "glwindow.h"
#include "render_fixture.h"
#include "scene/normals.h"
#include "scene/options.h"
#include "scene/render.h"
#include "scene/scene.h"
#include "toolkit/view.h"
#include "toolkit/window.h"

namespace {

const int Size = 64;

struct Pixel {
    int r, g, b;
};

class RenderGL : public RenderScene {
protected:
    static void SetUpTestSuite() { glTestOpenWindow(Size, Size); }
    void SetUp() override {
        RenderScene::SetUp();
        sceneSetLighting(&scene, 0);
        sceneSetColors(&scene, 1);  // layer colours in the vertex arrays
        glViewport(0, 0, Size, Size);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    }
    // Clears, sets a 4 x 4 orthographic view of the origin and draws the scene once.
    void frame() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        camera();
        sceneRender(&scene);
        glFinish();
    }
    static void camera() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-2, 2, -2, 2, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    // The back buffer's pixel at scene coordinates (x, y) of the orthographic view.
    static Pixel at(float x, float y) {
        int px = (int)((x + 2.0f) / 4.0f * Size), py = (int)((y + 2.0f) / 4.0f * Size);
        unsigned char rgb[3] = {0, 0, 0};
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(px, py, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        return {rgb[0], rgb[1], rgb[2]};
    }
    static void expectNear(Pixel p, int r, int g, int b) {
        EXPECT_NEAR(p.r, r, 4);
        EXPECT_NEAR(p.g, g, 4);
        EXPECT_NEAR(p.b, b, 4);
    }
};

std::string layerText(const char* name, float r, float g, float b, const char* sided,
                      const char* extra = "") {
    char text[256];
    std::snprintf(text, sizeof text, "layer %s %g %g %g %s%s\n", name, r, g, b, sided, extra);
    return text;
}

// A quad wound counter-clockwise from +z (its back faces the viewer).
std::string backQuad(int id, float x0, float y0, float x1, float y1, float z) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "points\n%d %g %g %g\n%d %g %g %g\n%d %g %g %g\n%d %g %g %g\n"
                  "triangles\n1 %d %d %d %d\n",
                  id, x0, y1, z, id + 1, x0, y0, z, id + 2, x1, y1, z, id + 3, x1, y0, z, id,
                  id + 1, id + 2, id + 3);
    return text;
}

TEST_F(RenderGL, MirroredSingleSidedLayerShowsItsFrontOnBothSides) {
    ASSERT_NE(load("front", layerText("f", 1, 0, 0, "singlesided", " mirror x") +
                                renderTestQuad(1, 0.5f, 0.5f, 1.5f, 1.5f, 0)),
              0);
    ASSERT_NE(load("back", layerText("b", 0, 1, 0, "singlesided", " mirror x") +
                               backQuad(1, 0.5f, -1.5f, 1.5f, -0.5f, 0)),
              0);
    frame();
    expectNear(at(1, 1), 255, 0, 0);
    expectNear(at(-1, 1), 255, 0, 0);   // mirrored copy, wound the other way, still its front
    expectNear(at(1, -1), 0, 0, 0);     // a back face is culled
    expectNear(at(-1, -1), 0, 0, 0);    // and so is its mirror image

    sceneSetMirror(&scene, 0);
    frame();
    expectNear(at(1, 1), 255, 0, 0);
    expectNear(at(-1, 1), 0, 0, 0);
}

TEST_F(RenderGL, OverlappingTransparentLayersBlendFarthestFirst) {
    // The near layer comes first in the file, so only the sort puts the far one first.
    ASSERT_NE(load("glass", layerText("near", 0, 1, 0, "double") + "transparency 0.5\n" +
                                renderTestQuad(1, -1, -1, 1, 1, 0.5f) +
                                layerText("far", 1, 0, 0, "double") + "transparency 0.5\n" +
                                renderTestQuad(5, -1, -1, 1, 1, -0.5f)),
              0);
    frame();
    // Red at half over black, then green at half over that.
    expectNear(at(0, 0), 64, 128, 0);
}

TEST_F(RenderGL, DecalTextureKeepsTheImageUpright) {
    writeFile("quad.tga", renderTestTGA(2, 2, {0xff0000, 0x00ff00, 0x0000ff, 0xffffff}));
    ASSERT_NE(load("decal", layerText("d", 1, 1, 1, "double") +
                                renderTestQuad(1, -1, -1, 1, 1, 0) + "image 1 quad.tga decal x y\n"),
              0);
    frame();
    expectNear(at(-0.5f, 0.5f), 255, 0, 0);      // top row, left
    expectNear(at(0.5f, 0.5f), 0, 255, 0);       // top row, right
    expectNear(at(-0.5f, -0.5f), 0, 0, 255);     // bottom row, left
    expectNear(at(0.5f, -0.5f), 255, 255, 255);  // bottom row, right
}

TEST_F(RenderGL, InvisibleColourLetsTheBackgroundThrough) {
    std::vector<unsigned> pixels(8 * 8);
    for (int row = 0; row < 8; row++)
        for (int col = 0; col < 8; col++) pixels[row * 8 + col] = col < 4 ? 0xff0000 : 0xffffff;
    writeFile("key.tga", renderTestTGA(8, 8, pixels));
    ASSERT_NE(load("keyed", layerText("k", 1, 1, 1, "double") +
                                renderTestQuad(1, -1, -1, 1, 1, 0) +
                                "image 1 key.tga decal x y\ninvisible 255 255 255\n"),
              0);
    glClearColor(0.0f, 0.0f, 1.0f, 0.0f);
    frame();
    expectNear(at(-0.5f, 0), 255, 0, 0);
    expectNear(at(0.5f, 0), 0, 0, 255);
}

TEST_F(RenderGL, NormalsDisplayAppearsFromTheSecondFrame) {
    // Every point's normal points along +x: red lines reach out to the right of the quad.
    ASSERT_NE(load("lines", layerText("n", 0, 0, 1, "double") +
                                renderTestQuad(1, -1, -1, 0, 0, 0) +
                                "normals\n1 1 0 0\n2 1 0 0\n3 1 0 0\n4 1 0 0\n"),
              0);
    sceneSetNormals(&scene, 1);
    auto redRight = []() {
        std::vector<unsigned char> rgb(Size * Size * 3);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, Size, Size, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        int n = 0;
        for (int y = 0; y < Size; y++)
            for (int x = Size / 2 + 2; x < Size * 3 / 4; x++) {
                const unsigned char* p = &rgb[(y * Size + x) * 3];
                n += p[0] > 200 && p[1] < 60 && p[2] < 60;
            }
        return n;
    };
    frame();
    EXPECT_EQ(redRight(), 0);
    expectNear(at(-0.5f, -0.5f), 0, 0, 255);
    frame();
    EXPECT_GT(redRight(), 5);
}

TEST_F(RenderGL, ProjectToWindowUsesTheCurrentMatrices) {
    camera();
    float point[3] = {1, 1, 0}, out[3];
    sceneProjectToWindow(point, out);
    EXPECT_NEAR(out[0], 48.0f, 1e-3);
    EXPECT_NEAR(out[1], 16.0f, 1e-3);  // from the top
    EXPECT_NEAR(out[2], 0.5f, 1e-4);
}

TEST_F(RenderGL, FrameLeavesThePixelProjectionAndIdentityModelview) {
    ASSERT_NE(load("any", layerText("a", 1, 0, 0, "double") + renderTestQuad(1, -1, -1, 1, 1, 0)), 0);
    frame();
    GLfloat p[16], m[16];
    GLint mode = 0;
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_FLOAT_EQ(p[0], 2.0f / Size);
    EXPECT_FLOAT_EQ(p[5], 2.0f / Size);
    EXPECT_FLOAT_EQ(m[0], 1.0f);
    EXPECT_FLOAT_EQ(m[12], 0.0f);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

}  // namespace

// Fixtures for the renderer tests: small .mod and TGA files written into a temporary folder, and
// a started scene that loads them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/model.h"
#include "model/query.h"
#include "scene/arrays.h"
#include "scene/scene.h"
#include "testutil.h"
#include "tools/tgabytes.h"
#include "common/table.h"

// Bytes of a bottom-up 24-bit TGA whose rows top to bottom hold rgb[row * width + column].
inline std::string renderTestTGA(int width, int height, const std::vector<unsigned>& rgb) {
    return tgaBytes24(width, height, [&](int row, int col) { return rgb[(size_t)row * width + col]; });
}

// A quad in the z = z plane from (x0, y0) to (x1, y1) as the lines of a .mod layer: four points
// numbered from firstId, wound clockwise as seen from +z (the front face), as one strip.
inline std::string renderTestQuad(int firstId, float x0, float y0, float x1, float y1, float z) {
    char text[512];
    // Strip order 1 2 3 4 = top-left, top-right, bottom-left, bottom-right: clockwise from +z.
    std::snprintf(text, sizeof text,
                  "points\n%d %g %g %g\n%d %g %g %g\n%d %g %g %g\n%d %g %g %g\n"
                  "triangles\n1 %d %d %d %d\n",
                  firstId, x0, y1, z, firstId + 1, x1, y1, z, firstId + 2, x0, y0, z,
                  firstId + 3, x1, y0, z, firstId, firstId + 1, firstId + 2, firstId + 3);
    return text;
}

// A started scene and a temporary folder for its files.
class RenderScene : public ::testing::Test {
protected:
    SceneContext scene{};
    std::string dir;

    void SetUp() override {
        sceneInit(&scene);
        dir = testTempDir();
    }
    void TearDown() override {
        sceneReset(&scene, 1);
        sceneFreeArrays(&scene);
    }

    void writeFile(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(testWriteFile(dir + "/" + name, bytes));
    }
    // Writes <name>.mod and loads it; the model id (0 on failure).
    int32_t load(const std::string& name, const std::string& text) {
        std::string path = dir + "/" + name + ".mod";
        EXPECT_TRUE(testWriteFile(path, text));
        return sceneLoadModel(&scene, path.c_str(), 0, nullptr);
    }
    Model* model(int32_t id) { return sceneFindModel(&scene, id); }
    ModelLayer* layer(int32_t id, const char* name) {
        Model* m = model(id);
        return m ? (ModelLayer*)vantuTableFind(&m->layers, (VantuKey)name) : nullptr;
    }
};

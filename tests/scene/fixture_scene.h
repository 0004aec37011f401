// Small .mod fixtures for the scene tests, written into a temporary folder, and a test fixture
// with a started scene.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "scene/arrays.h"
#include "scene/scene.h"
#include "testutil.h"

// The .mod text of an axis-aligned box from (x0, y0, z0) to (x1, y1, z1): eight points (ids 1 to 8,
// id 1 at the low corner, id 8 at the high one), one layer "body" and its six faces as quads.
// `extra` is appended (child lines, further layers).
inline std::string fixtureBoxMod(float x0, float y0, float z0, float x1, float y1, float z1,
                                 const std::string& extra = "") {
    char text[1024];
    std::snprintf(text, sizeof text,
                  "points\n"
                  "1 %g %g %g\n2 %g %g %g\n3 %g %g %g\n4 %g %g %g\n"
                  "5 %g %g %g\n6 %g %g %g\n7 %g %g %g\n8 %g %g %g\n"
                  "layer body 1 1 1 double\n"
                  "triangles\n"
                  "1 1 2 3 4\n1 5 6 7 8\n1 1 2 5 6\n1 3 4 7 8\n1 1 3 5 7\n1 2 4 6 8\n",
                  x0, y0, z0, x1, y0, z0, x0, y1, z0, x1, y1, z0,
                  x0, y0, z1, x1, y0, z1, x0, y1, z1, x1, y1, z1);
    return std::string(text) + extra;
}

// Writes text as <dir>/<name>.mod and answers the path.
inline std::string fixtureWriteMod(const std::string& dir, const std::string& name,
                                   const std::string& text) {
    std::string path = dir + "/" + name + ".mod";
    testWriteFile(path, text);
    return path;
}

// Expects got to be (x, y, z) within tol on each axis.
inline void expectNear3(const float* got, float x, float y, float z, float tol = 1e-5f) {
    EXPECT_NEAR(got[0], x, tol);
    EXPECT_NEAR(got[1], y, tol);
    EXPECT_NEAR(got[2], z, tol);
}

// The scene of the test process; kept static so that what it holds stays reachable at exit.
inline SceneContext fixtureScene;

// A started scene and a temporary folder for the test's .mod files.
class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testTempDir();
        sceneInit(scene);
    }
    // Closes the models and frees the vertex arrays, so the next test's sceneInit leaks nothing.
    void TearDown() override {
        sceneReset(scene, 1);
        sceneFreeArrays(scene);
    }
    // Writes <dir>/<name>.mod; answers its path.
    std::string mod(const std::string& name, const std::string& text) { return fixtureWriteMod(dir, name, text); }
    // Loads a .mod file into the scene; the model id, or 0.
    int32_t load(const std::string& path) { return sceneLoadModel(scene, path.c_str(), 0, nullptr); }
    SceneContext* scene = &fixtureScene;
    std::string dir;
};

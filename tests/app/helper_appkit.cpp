/*
 * Writes small kits and models as text and loads them through the application's own state. A case
 * makes a kit folder, points the state at it with appTestReset(), and can then load models by
 * their kit-relative names. The root is held in one file-wide string, so only one kit is current
 * at a time.
 */
#include "helper_appkit.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "app/paths.h"
#include "app/startup.h"
#include "app/state.h"
#include "scene/scene.h"
#include "testutil.h"
#include "tools/tgabytes.h"

namespace {
// Roots kept for the state's text pointers.
std::string currentRoot;
}  // namespace

std::string appTestPartLine(const std::string& name, const std::string& id, int childCount) {
    return "{ {" + name + "} " + id + " 0 0 0 0 0 0 0 0 0 0 0 0 " + std::to_string(childCount) + " }\n";
}

std::string appTestBoxModel(const std::string& layer, float x0, float y0, float z0, float x1, float y1,
                            float z1, float r, float g, float b, float alpha, int firstId) {
    char text[512];
    snprintf(text, sizeof text, "layer %s %g %g %g double\n", layer.c_str(), r, g, b);
    std::string out = text;
    // An opaque box, with alpha 1 or more, gets no transparency line at all.
    if (alpha < 1.0f) {
        snprintf(text, sizeof text, "transparency %g\n", alpha);
        out += text;
    }
    // The corner index is a bit pattern: bit 0 picks x1, bit 1 y1 and bit 2 z1. Corner 5 (binary
    // 101) is therefore (x1, y0, z1).
    const float p[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x0, y1, z0}, {x1, y1, z0},
                           {x0, y0, z1}, {x1, y0, z1}, {x0, y1, z1}, {x1, y1, z1}};
    out += "points\n";
    for (int i = 0; i < 8; i++) {
        snprintf(text, sizeof text, "%d %g %g %g\n", firstId + i, p[i][0], p[i][1], p[i][2]);
        out += text;
    }
    // Each face as a strip top-left, top-right, bottom-left, bottom-right seen from outside.
    const int faces[6][4] = {{6, 7, 4, 5}, {3, 2, 1, 0}, {2, 3, 6, 7}, {4, 5, 0, 1}, {7, 3, 5, 1}, {2, 6, 0, 4}};
    out += "triangles\n";
    for (const auto& f : faces) {
        // Face entries are corner indices, shifted to point ids here: with firstId 9, the face 6 7
        // 4 5 is written as 15 16 13 14.
        snprintf(text, sizeof text, "1 %d %d %d %d\n", firstId + f[0], firstId + f[1], firstId + f[2],
                 firstId + f[3]);
        out += text;
    }
    return out;
}

std::string appTestAxisModel(float arm) {
    float t = arm * 0.03f;
    // Each box uses eight consecutive point ids, so starting at 1, 9 and 17 keeps them distinct
    // across the three layers.
    return appTestBoxModel("x", -arm, -t, -t, arm, t, t, 1, 0, 0, 1.0f, 1) +
           appTestBoxModel("y", -t, -arm, -t, t, arm, t, 0, 1, 0, 1.0f, 9) +
           appTestBoxModel("z", -t, -t, -arm, t, t, arm, 0, 0, 1, 1.0f, 17);
}

std::string appTestTGA(int width, int height, unsigned rgb) {
    return tgaBytes24(width, height, [rgb](int, int) { return rgb; });
}

std::string appTestMakeKit(const std::string& database, const std::string& actions) {
    std::string root = testTempDir();
    // The parent folder comes first, because mkdir creates only one level.
    mkdir((root + "/drummock").c_str(), 0755);
    mkdir((root + "/drummock/vantu").c_str(), 0755);
    appTestWriteKitFile(root, "database.tcl", database);
    if (!actions.empty()) appTestWriteKitFile(root, "actions.tcl", actions);
    return root;
}

bool appTestWriteKitFile(const std::string& root, const std::string& relative, const std::string& bytes) {
    return testWriteFile(root + "/drummock/" + relative, bytes);
}

void appTestReset(const std::string& root) {
    startupReset();
    // The state stores bare pointers, so they must point into a string that outlives the caller's
    // argument. The copy is made before c_str() is taken, since assigning can move the buffer.
    currentRoot = root;
    appState()->assetRoot = currentRoot.c_str();
    appState()->kitRoot = currentRoot.c_str();
}

int appTestLoadKitModel(const std::string& file) {
    std::string path = pathKit(file.c_str());
    std::string folder = pathKit(nullptr);
    return sceneLoadModel(appState()->scene, path.c_str(), 0, folder.c_str());
}

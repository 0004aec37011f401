// A small window showing a scene of our own: a textured part with a mirrored wing layer, a
// transparent canopy layer and a child model (a wheel). It writes its .mod and .tga files into a
// temporary folder, draws frames continuously and quits by itself after the number of seconds
// given on the command line (default 5).
//   demo_scene [seconds]
#include <GL/freeglut.h>
#include <GL/glu.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "scene/options.h"
#include "scene/render.h"
#include "scene/scene.h"
#include "toolkit/view.h"
#include "toolkit/window.h"
#include "tools/tgabytes.h"

namespace {

SceneContext scene;
double quitAt = 0.0;
float turn = 0.0f;

bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return (bool)out;
}

// A 32 x 32 checker of two colours (0xRRGGBB) as a 24-bit TGA.
std::string checkerTGA(unsigned a, unsigned b) {
    return tgaBytes24(32, 32, [&](int row, int column) { return (row / 8 + column / 8) % 2 ? a : b; });
}

// Points and six quad faces of a box from (x0, y0, z0) to (x1, y1, z1), ids from id.
std::string box(int id, float x0, float y0, float z0, float x1, float y1, float z1) {
    char text[1024];
    snprintf(text, sizeof text,
             "points\n%d %g %g %g\n%d %g %g %g\n%d %g %g %g\n%d %g %g %g\n"
             "%d %g %g %g\n%d %g %g %g\n%d %g %g %g\n%d %g %g %g\n",
             id, x0, y0, z0, id + 1, x1, y0, z0, id + 2, x0, y1, z0, id + 3, x1, y1, z0,
             id + 4, x0, y0, z1, id + 5, x1, y0, z1, id + 6, x0, y1, z1, id + 7, x1, y1, z1);
    std::string out = text;
    // Each face as a strip top-left, top-right, bottom-left, bottom-right seen from outside.
    const int faces[6][4] = {{6, 7, 4, 5}, {3, 2, 1, 0}, {2, 3, 6, 7},
                             {4, 5, 0, 1}, {7, 3, 5, 1}, {2, 6, 0, 4}};
    out += "triangles\n";
    for (auto& f : faces) {
        snprintf(text, sizeof text, "1 %d %d %d %d\n", id + f[0], id + f[1], id + f[2], id + f[3]);
        out += text;
    }
    return out;
}

void drawFrame() {
    vantuClear();
    VantuView* view = vantuGetView();
    int w = view->viewWidth > 0 ? view->viewWidth : 1, h = view->viewHeight > 0 ? view->viewHeight : 1;
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(30.0, (double)w / h, 0.5, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, -0.2f, -9.0f);
    glRotatef(25.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(-30.0f + turn, 0.0f, 1.0f, 0.0f);
    sceneRender(&scene);
    vantuPresent();
    turn += 0.5f;
}

void onEvent(VantuEvent* event) {
    if (event->type == VantuEventKey && event->key == 27) exit(0);
    if (event->type != VantuEventIdle && event->type != VantuEventRedraw) return;
    if (vantuTime() >= quitAt) exit(0);
    drawFrame();
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? atof(argv[1]) : 5.0;
    if (!(seconds > 0.0)) seconds = 5.0;

    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() /
                   ("demo_scene_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    writeFile(dir / "hull.tga", checkerTGA(0xd04020, 0xf0e0c0));
    std::string part = box(1, -1.0f, -0.4f, -0.5f, 1.0f, 0.4f, 0.5f);
    part = part.substr(0, part.find("triangles")) + "layer hull 1 1 1 double\n" +
           part.substr(part.find("triangles")) + "image 1 hull.tga smooth x y\n";
    part += "layer wing 0.3 0.5 0.9 double mirror x\n" + box(9, 1.0f, -0.08f, -0.4f, 2.4f, 0.08f, 0.3f);
    part += "layer canopy 0.4 0.9 1.0 double\ntransparency 0.5\n" +
            box(17, -0.5f, 0.4f, -0.35f, 0.5f, 0.9f, 0.35f);
    part += "child wheel 0.6 -0.55 0.55 1 1 1 0 0 0\nchild wheel -0.6 -0.55 0.55 1 1 1 0 0 0\n";
    std::string wheel = "layer tyre 0.15 0.15 0.15 double\n" + box(1, -0.25f, -0.25f, -0.1f, 0.25f, 0.25f, 0.1f);
    writeFile(dir / "plane.mod", part);
    writeFile(dir / "wheel.mod", wheel);

    vantuSetFramePause(10);
    vantuInit("demo_scene", 640, 480, 0, onEvent);
    vantuSetClearColor(0.25f, 0.25f, 0.25f);
    sceneInit(&scene);
    sceneSetColors(&scene, 1);  // layer colours in the vertex arrays
    if (!sceneLoadModel(&scene, (dir / "plane.mod").string().c_str(), 0, nullptr)) {
        fprintf(stderr, "demo_scene: the model did not load: %s\n",
                scene.statusText ? scene.statusText : "");
        return 1;
    }
    quitAt = vantuTime() + seconds * 1000.0;
    vantuMainLoop();
    return 0;
}

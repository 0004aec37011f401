// Frame cost of the renderer against the same triangles in one vertex-array call.
// Generates a kit of about 100,000 triangles (three textured layers of a parent model and one of a
// child model, every polygon a quad) into a temporary folder, loads it, draws 100 frames with the
// frame pause off and prints the median frame milliseconds; then draws the same triangles, with
// the same vertex data and one texture, as one glDrawArrays call per frame. Run under a display
// (Xvfb).
// The window figure is set by the rasteriser; so that a change in the scene's own drawing code
// shows, the scene's CPU time per steady frame is also measured with its GL table pointing at a
// recording stand-in (nothing rasterised): for one model of about 100,000 triangles and for 100
// models of about 1,000 triangles each, the same triangles in all.
#include <GL/freeglut.h>
#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/recordgl.h"
#include "model/model.h"
#include "scene/gl.h"
#include "scene/render.h"
#include "scene/scene.h"
#include "common/table.h"
#include "toolkit/view.h"
#include "toolkit/window.h"
#include "tools/tgabytes.h"

namespace {

const int Grid = 112;       // quads a side of one layer's grid: 2 x 112 x 112 = 25,088 triangles
const int Layers = 3;       // textured layers of the parent; the child has one more
const int Frames = 100;
const int Width = 800, Height = 600;

SceneContext scene;

void ignoreEvent(VantuEvent*) {}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return (bool)out;
}

std::string tga(int size, unsigned rgb) {
    return tgaBytes24(size, size, [&](int row, int column) {
        return ((size - 1 - row + column) / 8) % 2 ? rgb : 0xffffffu;
    });
}

// One layer: a grid of quads in the plane z = z, points numbered from *nextId.
std::string gridLayer(const char* name, const char* texture, float z, int* nextId) {
    std::string points = "points\n", polys = "triangles\n";
    int base = *nextId;
    char line[128];
    for (int j = 0; j <= Grid; j++)
        for (int i = 0; i <= Grid; i++) {
            snprintf(line, sizeof line, "%d %g %g %g\n", (*nextId)++, i * 10.0f / Grid - 5.0f,
                     j * 10.0f / Grid - 5.0f, z);
            points += line;
        }
    for (int j = 0; j < Grid; j++)
        for (int i = 0; i < Grid; i++) {
            int tl = base + (j + 1) * (Grid + 1) + i, bl = base + j * (Grid + 1) + i;
            snprintf(line, sizeof line, "1 %d %d %d %d\n", tl, tl + 1, bl, bl + 1);
            polys += line;
        }
    snprintf(line, sizeof line, "layer %s 0.9 0.9 0.9 double\n", name);
    return points + line + polys + "image 1 " + texture + " smooth x y\n";
}

void camera() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(30.0, (double)Width / Height, 1.0, 200.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -30.0f);
    glRotatef(-30.0f, 1.0f, 0.0f, 0.0f);
}

// `tiles` grids of 16 x 32 quads (1,024 triangles each) side by side in one textured layer.
std::string tiledModel(int tiles) {
    const int columns = 16, rows = 32;
    std::string points = "points\n", polys = "triangles\n";
    char line[128];
    int id = 1;
    for (int t = 0; t < tiles; t++) {
        int base = id;
        float x0 = (float)(t % 10) * 1.1f - 5.5f, y0 = (float)(t / 10) * 1.1f - 5.5f;
        for (int j = 0; j <= rows; j++)
            for (int i = 0; i <= columns; i++) {
                snprintf(line, sizeof line, "%d %g %g 0\n", id++, x0 + i / (float)columns,
                         y0 + j / (float)rows);
                points += line;
            }
        for (int j = 0; j < rows; j++)
            for (int i = 0; i < columns; i++) {
                int tl = base + (j + 1) * (columns + 1) + i, bl = base + j * (columns + 1) + i;
                snprintf(line, sizeof line, "1 %d %d %d %d\n", tl, tl + 1, bl, bl + 1);
                polys += line;
            }
    }
    return points + "layer skin 0.9 0.9 0.9 double\n" + polys + "image 1 tex0.tga smooth x y\n";
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Times one whole frame (clear, camera, draw, finish, present) in milliseconds.
template <typename Draw>
double timeFrame(Draw draw) {
    auto start = std::chrono::steady_clock::now();
    vantuClear();
    camera();
    draw();
    glFinish();
    vantuPresent();
    auto end = std::chrono::steady_clock::now();
    glutMainLoopEvent();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main() {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("bench_render_" + std::to_string(
                                                    std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    const unsigned colours[] = {0xc04040, 0x40c040, 0x4040c0, 0xc0c040};
    for (int i = 0; i < 4; i++)
        writeFile((dir / ("tex" + std::to_string(i) + ".tga")).string(), tga(64, colours[i]));
    int nextId = 1;
    std::string parent;
    for (int l = 0; l < Layers; l++) {
        std::string name = "layer" + std::to_string(l);
        parent += gridLayer(name.c_str(), ("tex" + std::to_string(l) + ".tga").c_str(),
                            -1.0f * l, &nextId);
    }
    parent += "child wing 0 0 2 1 1 1 x20 0 0\n";
    nextId = 1;
    std::string child = gridLayer("skin", "tex3.tga", 0.0f, &nextId);
    writeFile((dir / "kit.mod").string(), parent);
    writeFile((dir / "wing.mod").string(), child);

    vantuSetFramePause(0);
    vantuInit("bench_render", Width, Height, 0, ignoreEvent);
    for (int i = 0; i < 10; i++) glutMainLoopEvent();
    sceneInit(&scene);
    int32_t id = sceneLoadModel(&scene, (dir / "kit.mod").string().c_str(), 0, nullptr);
    if (id == 0) {
        fprintf(stderr, "bench_render: the generated kit did not load: %s\n",
                modelLastError() ? modelLastError() : "");
        return 1;
    }
    sceneRender(&scene);  // the capture frame
    int triangles = scene.trianglesDrawn;
    int vertices = scene.vertexCount;

    // The same triangles as one list with the same kind of vertex data and one texture.
    std::vector<float> pos, col, uv, nor;
    pos.reserve((size_t)triangles * 9);
    const float* p = scene.positions;
    // Every captured polygon is a four-point strip: triangles (0 1 2) and (2 1 3).
    for (int v = 0; v + 3 < vertices; v += 4) {
        const int order[6] = {0, 1, 2, 2, 1, 3};
        for (int k : order) {
            const int i = v + k;
            pos.insert(pos.end(), p + i * 3, p + i * 3 + 3);
            col.insert(col.end(), scene.colors + i * 4, scene.colors + i * 4 + 4);
            nor.insert(nor.end(), scene.normals + i * 3, scene.normals + i * 3 + 3);
            uv.insert(uv.end(), scene.uvs + i * 2, scene.uvs + i * 2 + 2);
        }
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    std::string image = tga(64, colours[0]).substr(18);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 64, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, image.data());
    GLsizei count = (GLsizei)(pos.size() / 3);
    auto reference = [&]() {
        // The state the renderer draws these layers with: lit, textured and, as a blendable
        // image of strength 1 always is, blended.
        glEnable(GL_LIGHTING);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBindTexture(GL_TEXTURE_2D, texture);
        glVertexPointer(3, GL_FLOAT, 0, pos.data());
        glColorPointer(4, GL_FLOAT, 0, col.data());
        glNormalPointer(GL_FLOAT, 0, nor.data());
        glTexCoordPointer(2, GL_FLOAT, 0, uv.data());
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glDrawArrays(GL_TRIANGLES, 0, count);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    };
    // The two kinds of frame alternate, so that both meet the same load of the machine.
    std::vector<double> oursMs, referenceMs;
    for (int f = 0; f < Frames; f++) {
        oursMs.push_back(timeFrame([]() { sceneRender(&scene); }));
        referenceMs.push_back(timeFrame(reference));
    }
    double ours = median(oursMs), one = median(referenceMs);

    printf("triangles per frame: %d (%d vertices in the arrays)\n", triangles, vertices);
    printf("renderer median frame: %.3f ms\n", ours);
    printf("one glDrawArrays median frame: %.3f ms\n", one);
    printf("vs one draw call: %.2f\n", one > 0 ? ours / one : 0.0);
    sceneReset(&scene, 1);

    // The scene's own CPU time per steady frame, drawn into the recorder.
    writeFile((dir / "tiles100.mod").string(), tiledModel(100));
    writeFile((dir / "tile.mod").string(), tiledModel(1));
    recordGLInstall();
    double cpuMs[2];
    int cpuTriangles[2];
    for (int k = 0; k < 2; k++) {
        sceneReset(&scene, 1);
        int models = k == 0 ? 1 : 100;
        std::string path = (dir / (k == 0 ? "tiles100.mod" : "tile.mod")).string();
        for (int m = 0; m < models; m++) {
            if (sceneLoadModel(&scene, path.c_str(), 0, nullptr) == 0) {
                fprintf(stderr, "bench_render: %s did not load\n", path.c_str());
                return 1;
            }
        }
        sceneRender(&scene);  // the capture frame
        cpuTriangles[k] = scene.trianglesDrawn;
        std::vector<double> ms;
        for (int f = 0; f < Frames; f++) {
            recordGLClear();
            auto start = std::chrono::steady_clock::now();
            sceneRender(&scene);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        cpuMs[k] = median(ms);
    }
    sceneReset(&scene, 1);  // its texture names are the recorder's
    sceneGLRestore();
    printf("recorded frames: %d triangles (1 model), %d triangles (100 models)\n", cpuTriangles[0],
           cpuTriangles[1]);
    printf("scene cpu per frame: %.3f ms (1 model), %.3f ms (100 models)\n", cpuMs[0], cpuMs[1]);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return 0;
}

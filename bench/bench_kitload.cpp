// Loading a whole kit through the scene: a generated kit of 120 parts of 5,000 triangles each
// (two layers of four-point strips, one textured with per-point uvs, model normals), loaded one
// part at a time with sceneLoadModel as the application loads a kit, the first 60 parts and all
// 120. Compared with modelLoad of the same files, and with the first frame after the loads (the
// frame that fills the vertex arrays), drawn through the scene's GL table into a recording
// stand-in, so it is the scene's CPU time alone. Needs no display.
// Both timed loads start as a program's load of its kit does: with the memory the last run freed
// given back to the system (malloc_trim), so that neither reuses pages the other had faulted in.
// The scene's load is also timed right after modelLoad's run freed its models, reusing their
// pages, and the first frame is set against that load too.
// All runs stay on the core the benchmark started on.
// Usage: bench_kitload [folder]   (the files are written there; default /tmp/vantu_bench_kitload)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <malloc.h>

#include "bench/onecore.h"
#include "bench/recordgl.h"
#include "model/lifecycle.h"
#include "model/load.h"
#include "model/model.h"
#include "platform/platform.h"
#include "scene/render.h"
#include "scene/scene.h"
#include "tools/tgabytes.h"

namespace {

const int Parts = 120;   // the large kit; the small one is its first half
const int Grid = 50;     // quads a side: 2 x 50 x 50 = 5,000 triangles a part
const int Rounds = 7;

SceneContext scene;

bool writeText(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// Part `index`: a gently curved grid placed at its own spot, the lower half of its rows in a
// textured layer, the upper half in a plain one.
std::string partMod(int index) {
    std::string t = "# generated kit part\nversion 2.0\npoints\n";
    char line[160];
    float ox = (float)(index % 12) * 12.0f, oy = (float)(index / 12) * 12.0f;
    auto id = [](int column, int row) { return row * (Grid + 1) + column + 1; };
    for (int r = 0; r <= Grid; r++)
        for (int c = 0; c <= Grid; c++) {
            float x = (float)c / Grid * 10.0f, y = (float)r / Grid * 10.0f;
            float z = 0.02f * (float)((c * 7 + r * 3 + index) % 11);
            std::snprintf(line, sizeof line, "%d %.4f %.4f %.4f\n", id(c, r), ox + x, oy + y, z);
            t += line;
        }
    t += "normals\n";
    for (int r = 0; r <= Grid; r++)
        for (int c = 0; c <= Grid; c++) {
            float nx = 0.01f * (float)((c + index) % 5), ny = 0.01f * (float)(r % 5);
            std::snprintf(line, sizeof line, "%d %.4f %.4f 0.9999\n", id(c, r), nx, ny);
            t += line;
        }
    for (int layer = 0; layer < 2; layer++) {
        int rowFirst = layer == 0 ? 0 : Grid / 2, rowEnd = layer == 0 ? Grid / 2 : Grid;
        if (layer == 0) t += "layer skin 0.8 0.8 0.8 singlesided\nimage 1 skin.tga smooth x y\n";
        else t += "layer trim 0.3 0.3 0.6 singlesided\n";
        t += "triangles\n";
        for (int r = rowFirst; r < rowEnd; r++)
            for (int c = 0; c < Grid; c++) {
                int tl = id(c, r + 1), bl = id(c, r);
                std::snprintf(line, sizeof line, "1 %d %d %d %d\n", tl, tl + 1, bl, bl + 1);
                t += line;
            }
        if (layer == 0) {
            t += "uvees 1\n";
            for (int r = rowFirst; r <= rowEnd; r++)
                for (int c = 0; c <= Grid; c++) {
                    std::snprintf(line, sizeof line, "%d %.4f %.4f\n", id(c, r), (float)c / Grid,
                                  (float)r / Grid);
                    t += line;
                }
        }
    }
    return t;
}

double seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Floats the first frame writes for each vertex: position 3, colour 4, normal 3, uv 2 (the
// reflection uvs are written only by passes that draw with them).
const int FloatsPerVertex = 12;

// Time to write once, into one fresh large block as the vertex arrays get, the floats the first
// frame writes into the vertex arrays: the part of that frame which is the system handing out
// fresh pages and the memory traffic, whatever the scene computes.
double freshPagesSeconds(size_t vertices) {
    size_t floats = vertices * (size_t)FloatsPerVertex;
    double start = seconds();
    float* block = (float*)platformLargeBlock(floats * sizeof(float));
    if (!block) return 0.0;
    for (size_t k = 0; k < floats; k++) block[k] = (float)k;
    double took = seconds() - start;
    volatile float sink = block[floats / 2];
    (void)sink;
    platformLargeBlockFree(block, floats * sizeof(float));
    return took;
}

struct SceneRun {
    double load = 0;                // all loads, seconds
    double firstTen = 0, lastTen = 0;
    double firstFrame = 0;          // the frame that fills the arrays, seconds
    double laterFrame = 0;          // the frame after it, seconds
    double freshPages = 0;          // writing as many bytes of newly allocated memory, seconds
    int triangles = 0, vertices = 0;
};

// Empties the scene and gives the freed memory back to the system (fresh) or keeps it for the
// next load to reuse.
void freeBefore(bool fresh) {
    sceneReset(&scene, 1);
    if (fresh) malloc_trim(0);
}

// Loads the first n parts through the scene one at a time, then draws the first frame into the
// recorder. False when a load fails.
bool sceneRun(const std::vector<std::string>& paths, int n, bool fresh, SceneRun* out) {
    freeBefore(fresh);
    std::vector<double> each;
    double start = seconds();
    for (int i = 0; i < n; i++) {
        double t0 = seconds();
        if (sceneLoadModel(&scene, paths[(size_t)i].c_str(), 0, nullptr) == 0) {
            std::fprintf(stderr, "sceneLoadModel %s failed: %s\n", paths[(size_t)i].c_str(),
                         modelLastError() ? modelLastError() : "(no message)");
            return false;
        }
        each.push_back(seconds() - t0);
    }
    out->load = seconds() - start;
    for (int i = 0; i < 10; i++) {
        out->firstTen += each[(size_t)i];
        out->lastTen += each[(size_t)(n - 10 + i)];
    }
    recordGLClear();
    start = seconds();
    sceneRender(&scene);
    out->firstFrame = seconds() - start;
    recordGLClear();
    start = seconds();
    sceneRender(&scene);
    out->laterFrame = seconds() - start;
    out->triangles = scene.trianglesDrawn;
    out->vertices = scene.vertexCount;
    out->freshPages = freshPagesSeconds((size_t)scene.vertexCount);
    return true;
}

// modelLoad of the first n parts, all kept until the last is read, as the scene keeps them.
double modelRun(const std::vector<std::string>& paths, int n) {
    freeBefore(true);
    std::vector<Model*> models;
    double start = seconds();
    for (int i = 0; i < n; i++) {
        Model* m = modelLoad(paths[(size_t)i].c_str(), 0, nullptr);
        if (!m) {
            std::fprintf(stderr, "modelLoad %s failed\n", paths[(size_t)i].c_str());
            return -1.0;
        }
        models.push_back(m);
    }
    double took = seconds() - start;
    for (Model* m : models) modelFree(m);
    return took;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : "/tmp/vantu_bench_kitload";
    benchStayOnOneCore();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    bool ok = writeText(folder + "/skin.tga", tgaBytes24(64, 64, [](int row, int column) {
        return ((row / 8 + column / 8) % 2) ? 0xc08040u : 0xf0f0f0u;
    }));
    std::vector<std::string> paths;
    for (int i = 0; i < Parts && ok; i++) {
        char name[32];
        std::snprintf(name, sizeof name, "/part%03d.mod", i);
        paths.push_back(folder + name);
        ok = writeText(paths.back(), partMod(i));
    }
    if (!ok) {
        std::fprintf(stderr, "cannot write the kit in %s\n", folder.c_str());
        return 1;
    }

    // No window: the scene draws into the recorder, and closes its models through it too.
    recordGLInstall();
    sceneInit(&scene);
    const int sizes[2] = {Parts / 2, Parts};
    std::vector<double> sceneLoad[2], modelLoadTimes[2], firstFrame[2], laterFrame[2], drift[2],
        freshPages[2], reusedLoad[2], reusedFrame[2];
    // The figures of each round, from runs next to each other in time: a shared machine changes
    // its speed from second to second, and a ratio of two runs of one round sees one speed.
    std::vector<double> roundScaling, roundVsModel, roundFrame;
    SceneRun last[2];
    // One untimed round first (page cache, allocator), then rounds of all six runs in turn, so
    // that every figure sees the same load of the machine.
    for (int round = 0; round <= Rounds; round++)
        for (int k = 0; k < 2; k++) {
            SceneRun run, reused;
            if (!sceneRun(paths, sizes[k], true, &run)) return 1;
            double m = modelRun(paths, sizes[k]);
            if (m < 0) return 1;
            if (!sceneRun(paths, sizes[k], false, &reused)) return 1;
            if (round == 0) continue;
            reusedLoad[k].push_back(reused.load);
            reusedFrame[k].push_back(reused.firstFrame);
            sceneLoad[k].push_back(run.load);
            firstFrame[k].push_back(run.firstFrame);
            laterFrame[k].push_back(run.laterFrame);
            freshPages[k].push_back(run.freshPages);
            drift[k].push_back(run.lastTen / run.firstTen);
            modelLoadTimes[k].push_back(m);
            last[k] = run;
            if (k == 1) {
                roundScaling.push_back(run.load / sceneLoad[0].back());
                roundVsModel.push_back(run.load / m);
                roundFrame.push_back(run.firstFrame / run.load);
            }
        }
    sceneReset(&scene, 1);

    std::printf("%-6s %12s %12s %12s %12s %12s %10s %10s\n", "parts", "scene s", "modelLoad s",
                "1st frame ms", "next frame ms", "last10/1st10", "triangles", "vertices");
    double load[2], model[2], frame[2];
    for (int k = 0; k < 2; k++) {
        load[k] = median(sceneLoad[k]);
        model[k] = median(modelLoadTimes[k]);
        frame[k] = median(firstFrame[k]);
        std::printf("%-6d %12.4f %12.4f %12.2f %12.2f %12.2f %10d %10d\n", sizes[k], load[k],
                    model[k], frame[k] * 1e3, median(laterFrame[k]) * 1e3, median(drift[k]),
                    last[k].triangles, last[k].vertices);
    }
    std::printf("first frame of %d parts: %.2f ms; writing its %.1f MB once into a fresh block "
                "alone: %.2f ms\n",
                sizes[1], frame[1] * 1e3,
                (double)last[1].vertices * FloatsPerVertex * sizeof(float) / 1e6,
                median(freshPages[1]) * 1e3);
    std::printf("scene load of %d parts reusing the pages modelLoad's run freed: %.4f s; first "
                "frame vs that load: %.3f\n",
                sizes[1], median(reusedLoad[1]), median(reusedFrame[1]) / median(reusedLoad[1]));
    std::printf("from the medians above: scaling %.2f, vs modelLoad %.2f, first frame vs load %.3f\n",
                load[1] / load[0], load[1] / model[1], frame[1] / load[1]);
    std::printf("medians of the %d rounds' own ratios:\n", Rounds);
    std::printf("scaling: T(%d)/T(%d) = %.2f\n", sizes[1], sizes[0], median(roundScaling));
    std::printf("vs modelLoad: %.2f\n", median(roundVsModel));
    std::printf("first frame vs load: %.3f\n", median(roundFrame));
    return 0;
}

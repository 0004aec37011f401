// Strips, lines and vertex arrays: the shared client-side arrays, their capture and drawing,
// and the generated reflection and cube-map coordinates.
#include "scene/arrays.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "model/load.h"
#include "model/model.h"
#include "model/query.h"
#include "scene/render.h"
#include "scene/scene.h"
#include "toolkit/matrix.h"
#include "toolkit/table.h"

// ---- Module state --------------------------------------------------------------

// Scratch buffer of generated coordinates (three floats a vertex): 32 entries at first use, then
// exactly as many as the longest run met; never shrinks.
static std::vector<float> reflectScratch;
// Firsts and counts of one multi-strip draw call, reused from call to call.
static std::vector<GLint> runFirsts;
static std::vector<GLsizei> runCounts;
// Triangle-list indices of one run of strips, rebuilt for each run drawn.
static std::vector<GLuint> runIndices;

static const float greyColour[4] = {0.5f, 0.5f, 0.5f, 1.0f};

// ---- Rebuild -------------------------------------------------------------------

namespace {
struct ArraySet {
    float* positions = nullptr;
    float* colors = nullptr;
    float* normals = nullptr;
    float* uvs = nullptr;
    float* reflectUvs = nullptr;
    float* linePositions = nullptr;
    float* lineColors = nullptr;
};

void arraysFree(ArraySet* s) {
    free(s->positions);
    free(s->colors);
    free(s->normals);
    free(s->uvs);
    free(s->reflectUvs);
    free(s->linePositions);
    free(s->lineColors);
    *s = ArraySet();
}

float* arraysAlloc(int64_t count, int per) {
    if (count <= 0) return nullptr;
    return (float*)calloc((size_t)count * (size_t)per, sizeof(float));
}
}  // namespace

SceneContext* sceneAllocArrays(SceneContext* scene) {
    if (!scene) return nullptr;
    // Count first, so that a refusal changes nothing.
    int64_t vertices = 0, lineVertices = 0;
    for (SceneEntry* e = (SceneEntry*)vantuTableFirst(&scene->registry, nullptr); e;
         e = (SceneEntry*)vantuTableNext(&scene->registry, nullptr)) {
        if (e->overlay || !e->model) continue;
        int64_t triangles = 0, segments = 0, children = 0, corners = 0;
        modelStatistics(e->model, &triangles, &segments, &children, &corners);
        vertices += modelVertexCount(e->model);
        lineVertices += 3 * (triangles + 1);
        if (vertices > sceneMaxVertices) break;
    }
    if (vertices > sceneMaxVertices) {
        char message[160];
        snprintf(message, sizeof message, "model too large to draw: more than %d vertices",
                 (int)sceneMaxVertices);
        modelSetError(message);
        return nullptr;
    }
    // The normals display only shows fewer lines when its arrays are short.
    if (lineVertices > sceneMaxVertices) lineVertices = sceneMaxVertices;

    ArraySet fresh;
    bool ok = true;
    if (vertices > 0) {
        fresh.positions = arraysAlloc(vertices, 3);
        fresh.colors = arraysAlloc(vertices, 4);
        fresh.normals = arraysAlloc(vertices, 3);
        fresh.uvs = arraysAlloc(vertices, 2);
        fresh.reflectUvs = arraysAlloc(vertices, 2);
        ok = fresh.positions && fresh.colors && fresh.normals && fresh.uvs && fresh.reflectUvs;
    }
    if (ok && lineVertices > 0) {
        fresh.linePositions = arraysAlloc(lineVertices, 3);
        fresh.lineColors = arraysAlloc(lineVertices, 4);
        ok = fresh.linePositions && fresh.lineColors;
    }
    if (!ok) {
        arraysFree(&fresh);
        modelSetError("no memory for the vertex arrays");
        return nullptr;
    }

    for (SceneEntry* e = (SceneEntry*)vantuTableFirst(&scene->registry, nullptr); e;
         e = (SceneEntry*)vantuTableNext(&scene->registry, nullptr)) {
        if (!e->overlay && e->model) modelResetDrawCache(e->model);
    }
    sceneFreeArrays(scene);
    scene->positions = fresh.positions;
    scene->colors = fresh.colors;
    scene->normals = fresh.normals;
    scene->uvs = fresh.uvs;
    scene->reflectUvs = fresh.reflectUvs;
    scene->linePositions = fresh.linePositions;
    scene->lineColors = fresh.lineColors;

    SceneGLApi* gl = sceneGL();
    if (vertices > 0) {
        gl->vertexPointer(3, GL_FLOAT, 0, scene->positions);
        gl->colorPointer(4, GL_FLOAT, 0, scene->colors);
        gl->normalPointer(GL_FLOAT, 0, scene->normals);
        gl->texCoordPointer(2, GL_FLOAT, 0, scene->uvs);
    }
    gl->disableClientState(GL_VERTEX_ARRAY);
    gl->disableClientState(GL_COLOR_ARRAY);
    gl->disableClientState(GL_NORMAL_ARRAY);
    gl->disableClientState(GL_TEXTURE_COORD_ARRAY);

    scene->vertexCount = 0;
    scene->vertexCapacity = (int32_t)vertices;
    scene->vertexFill = 1;
    scene->lineVertexCount = 0;
    scene->lineVertexCapacity = (int32_t)lineVertices;
    scene->lineFill = 1;
    return scene;
}

void sceneFreeArrays(SceneContext* scene) {
    if (!scene) return;
    ArraySet old;
    old.positions = scene->positions;
    old.colors = scene->colors;
    old.normals = scene->normals;
    old.uvs = scene->uvs;
    old.reflectUvs = scene->reflectUvs;
    old.linePositions = scene->linePositions;
    old.lineColors = scene->lineColors;
    arraysFree(&old);
    scene->positions = scene->colors = scene->normals = scene->uvs = scene->reflectUvs = nullptr;
    scene->linePositions = scene->lineColors = nullptr;
    scene->vertexFill = scene->vertexCount = scene->vertexCapacity = 0;
    scene->lineFill = scene->lineVertexCount = scene->lineVertexCapacity = 0;
}

// ---- Appends -------------------------------------------------------------------

int32_t scenePushVertex(SceneContext* scene, float x, float y, float z, float r, float g, float b,
                        float a, float nx, float ny, float nz, float u, float v) {
    if (!scene->vertexFill || !scene->positions) return sceneVertexRefused;
    if (scene->vertexCount >= scene->vertexCapacity) {
        printf("woops vert limit reached = %d\n", scene->vertexCapacity);
        return sceneVertexRefused;
    }
    int32_t i = scene->vertexCount;
    float* p = scene->positions + (size_t)i * 3;
    p[0] = x, p[1] = y, p[2] = z;
    float* c = scene->colors + (size_t)i * 4;
    c[0] = r, c[1] = g, c[2] = b, c[3] = a;
    float* n = scene->normals + (size_t)i * 3;
    n[0] = nx, n[1] = ny, n[2] = nz;
    float* t = scene->uvs + (size_t)i * 2;
    t[0] = u, t[1] = v;
    float* rt = scene->reflectUvs + (size_t)i * 2;
    rt[0] = 0.0f, rt[1] = 0.0f;
    scene->vertexCount++;
    return i;
}

int32_t scenePushLineVertex(SceneContext* scene, float x, float y, float z, float r, float g,
                            float b) {
    if (!scene->lineFill || !scene->linePositions) return sceneVertexRefused;
    if (scene->lineVertexCount >= scene->lineVertexCapacity) {
        printf("woops normal limit reached = %d\n", scene->lineVertexCapacity);
        scene->lineFill = 0;
        return sceneVertexRefused;
    }
    int32_t i = scene->lineVertexCount;
    float* p = scene->linePositions + (size_t)i * 3;
    p[0] = x, p[1] = y, p[2] = z;
    float* c = scene->lineColors + (size_t)i * 4;
    c[0] = r, c[1] = g, c[2] = b, c[3] = 1.0f;
    scene->lineVertexCount++;
    return i;
}

// ---- Capture -------------------------------------------------------------------

namespace {
enum CoordSource { CoordNone, CoordModel, CoordSphere, CoordCube };

CoordSource coordSource(const ModelImage* image) {
    if (!image) return CoordNone;
    switch (image->type) {
        case ModelImageTypeDecal:
        case ModelImageTypeSmooth: return CoordModel;
        case ModelImageTypeCubemap: return CoordCube;
        default: return CoordSphere;
    }
}

// True when the pass of this image is skipped whatever the polygon.
bool passSkipped(const SceneContext* scene, const ModelImage* image) {
    if (!image) return false;
    if (image->strength < 0.0001f) return true;
    CoordSource src = coordSource(image);
    return (src == CoordSphere || src == CoordCube) && image->strength < 1.0f &&
           !scene->options.reflect;
}

// True when [first, first + count) lies wholly inside the filled part of the arrays.
bool rangeFilled(const SceneContext* scene, int32_t first, int32_t count) {
    return first >= 0 && count > 0 && (int64_t)first + count <= scene->vertexCount;
}

const float* vertexColour(SceneContext* scene, Model* model, ModelLayer* layer, int32_t id) {
    if (!scene->options.colors) return greyColour;
    const float* c = modelPointColour(model, layer->name, id);
    return c ? c : greyColour;
}

// Appends a polygon's points for one pass; its first index, or -1 when any point was refused.
int32_t capturePolygon(SceneContext* scene, Model* model, ModelLayer* layer, ModelPolygon* polygon,
                       ModelImage* image) {
    static const float origin[3] = {0, 0, 0};
    bool modelUv = coordSource(image) == CoordModel;
    float strength = image ? image->strength : 1.0f;
    int32_t first = sceneVertexRefused;
    for (int i = 0; i < polygon->count; i++) {
        int32_t id = polygon->pointIds[i];
        const ModelPoint* point = sceneVertexPos(scene, model, id);
        const float* p = point ? &point->x : origin;
        float n[3] = {0.0f, 0.0f, 1.0f};
        if (scene->options.lighting) {
            const float* pn = modelPointNormal(model, layer->name, id);
            if (pn) n[0] = pn[0], n[1] = pn[1], n[2] = pn[2];
        }
        const float* c = vertexColour(scene, model, layer, id);
        float a = c[3];
        if (image) a = a - (1.0f - strength) * a;
        float u = 0.0f, v = 0.0f;
        if (modelUv) {
            const ModelUv* uv = (const ModelUv*)vantuTableFind(&image->uvs, id);
            if (uv) u = uv->u, v = uv->v;
        }
        int32_t index = scenePushVertex(scene, p[0], p[1], p[2], c[0], c[1], c[2], a, n[0], n[1],
                                        n[2], u, v);
        if (index == sceneVertexRefused) return sceneVertexRefused;
        if (i == 0) first = index;
    }
    return first;
}

void captureIfNeeded(SceneContext* scene, Model* model, ModelLayer* layer, ModelPolygon* polygon,
                     ModelImage* image, int32_t passIndex) {
    if (scene->vertexFill && polygon->firstVertex[passIndex] == -1)
        polygon->firstVertex[passIndex] = capturePolygon(scene, model, layer, polygon, image);
}

// Reads the current modelview and projection (column-major).
void readMatrices(float* modelview, float* projection) {
    SceneGLApi* gl = sceneGL();
    gl->getFloatv(GL_MODELVIEW_MATRIX, modelview);
    gl->getFloatv(GL_PROJECTION_MATRIX, projection);
}

int32_t fillReflect(SceneContext* scene, const float* modelview, const float* projection,
                    int32_t first, int32_t count, int32_t cube) {
    if (!scene->reflectUvs || first < 0 || count <= 0) return 0;
    if ((int64_t)first + count > scene->vertexCapacity) {
        printf("woops reflect limit reached = %d\n", scene->vertexCapacity);
        return 0;
    }
    if ((int64_t)first + count > scene->vertexCount) return 0;
    const float* coords =
        sceneReflectCoordsWith(modelview, projection, scene->positions + (size_t)first * 3,
                               scene->normals + (size_t)first * 3, count, cube);
    if (!coords) return 0;
    float* out = scene->reflectUvs + (size_t)first * 2;
    for (int32_t i = 0; i < count; i++) {
        out[i * 2] = coords[i * 3];
        out[i * 2 + 1] = coords[i * 3 + 1];
    }
    return count;
}

// Client state and pointers of a pass; coordinate arrays as the image asks.
void passArraysOn(SceneContext* scene, CoordSource src) {
    SceneGLApi* gl = sceneGL();
    if ((src == CoordSphere || src == CoordCube) && scene->options.reflect) {
        gl->texCoordPointer(2, GL_FLOAT, 0, scene->reflectUvs);
        gl->enable(GL_TEXTURE_2D);
        gl->enableClientState(GL_TEXTURE_COORD_ARRAY);
    } else if (src == CoordModel && scene->options.textures) {
        gl->texCoordPointer(2, GL_FLOAT, 0, scene->uvs);
        gl->enable(GL_TEXTURE_2D);
        gl->enableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    gl->vertexPointer(3, GL_FLOAT, 0, scene->positions);
    gl->colorPointer(4, GL_FLOAT, 0, scene->colors);
    gl->normalPointer(GL_FLOAT, 0, scene->normals);
    gl->enableClientState(GL_VERTEX_ARRAY);
    gl->enableClientState(GL_COLOR_ARRAY);
    if (scene->options.lighting) gl->enableClientState(GL_NORMAL_ARRAY);
}

void passArraysOff() {
    SceneGLApi* gl = sceneGL();
    gl->disableClientState(GL_VERTEX_ARRAY);
    gl->disableClientState(GL_COLOR_ARRAY);
    gl->disableClientState(GL_NORMAL_ARRAY);
    gl->disableClientState(GL_TEXTURE_COORD_ARRAY);
}

// The generated coordinates a pass needs before it is drawn (a Displace image gets none: nothing
// is bound for it, so it is drawn untextured).
CoordSource passCoords(const SceneContext* scene, const ModelImage* image) {
    CoordSource src = coordSource(image);
    if (image && image->type == ModelImageTypeDisplace) return CoordNone;
    if ((src == CoordSphere || src == CoordCube) && !scene->options.reflect) return CoordNone;
    return src;
}

// Draws polygons firsts[i], counts[i] (adjacent ranges) in one call. Filled strips go to GL as
// one indexed triangle list holding each strip's triangles in the strip's own vertex order (odd
// triangles as (i + 1, i, i + 2), as GL takes them from a strip), so the picture is the same.
void drawRun(SceneContext* scene, const GLint* firsts, const GLsizei* counts, size_t n,
             bool allTriangles) {
    SceneGLApi* gl = sceneGL();
    if (n == 0 || !scene->options.triangles) return;
    if (scene->options.wireframe) {
        if (n == 1) gl->drawArrays(GL_LINE_STRIP, firsts[0], counts[0]);
        else gl->multiDrawArrays(GL_LINE_STRIP, firsts, counts, (GLsizei)n);
        return;
    }
    if (n == 1) {
        gl->drawArrays(GL_TRIANGLE_STRIP, firsts[0], counts[0]);
        return;
    }
    GLsizei total = 0;
    for (size_t i = 0; i < n; i++) total += counts[i];
    if (allTriangles) {
        gl->drawArrays(GL_TRIANGLES, firsts[0], total);
        return;
    }
    runIndices.clear();
    for (size_t k = 0; k < n; k++) {
        GLuint f = (GLuint)firsts[k];
        for (GLsizei i = 0; i + 2 < counts[k]; i++) {
            GLuint a = f + (GLuint)i;
            if (i % 2 == 0) runIndices.insert(runIndices.end(), {a, a + 1, a + 2});
            else runIndices.insert(runIndices.end(), {a + 1, a, a + 2});
        }
    }
    gl->drawElements(GL_TRIANGLES, (GLsizei)runIndices.size(), GL_UNSIGNED_INT, runIndices.data());
}

// One polygon as sceneDrawStrip draws it, arrays already on.
void drawOnePolygon(SceneContext* scene, int32_t first, int32_t count) {
    SceneGLApi* gl = sceneGL();
    if (scene->options.triangles)
        gl->drawArrays(scene->options.wireframe ? GL_LINE_STRIP : GL_TRIANGLE_STRIP, first, count);
    if (scene->options.points) {
        gl->disableClientState(GL_NORMAL_ARRAY);
        gl->pointSize(3.0f);
        gl->drawArrays(GL_POINTS, first, count);
    }
}
}  // namespace

// ---- Polygon passes ------------------------------------------------------------

int32_t sceneDrawStrip(SceneContext* scene, Model* model, ModelLayer* layer, ModelPolygon* polygon,
                       ModelImage* image, int32_t passIndex) {
    if (passIndex < 0 || passIndex >= modelDrawPasses || !polygon) return 0;
    if (passSkipped(scene, image)) return 0;
    int32_t count = polygon->count;
    if (scene->options.immediate) return count - 2;
    captureIfNeeded(scene, model, layer, polygon, image, passIndex);
    int32_t first = polygon->firstVertex[passIndex];
    if (!rangeFilled(scene, first, count)) return 0;
    CoordSource src = passCoords(scene, image);
    if (src == CoordSphere || src == CoordCube) {
        float mv[16], pr[16];
        readMatrices(mv, pr);
        if (!fillReflect(scene, mv, pr, first, count, src == CoordCube)) return 0;
    }
    passArraysOn(scene, src);
    drawOnePolygon(scene, first, count);
    passArraysOff();
    return count - 2;
}

int32_t sceneDrawPass(SceneContext* scene, Model* model, ModelLayer* layer, ModelImage* image,
                      int32_t passIndex) {
    if (passIndex < 0 || passIndex >= modelDrawPasses || !layer) return 0;
    if (passSkipped(scene, image)) return 0;
    VantuTable* polygons = &layer->polygons;
    int32_t triangles = 0;
    if (scene->options.immediate) {
        for (ModelPolygon* p = (ModelPolygon*)vantuTableFirst(polygons, nullptr); p;
             p = (ModelPolygon*)vantuTableNext(polygons, nullptr))
            triangles += p->count - 2;
        return triangles;
    }
    if (scene->vertexFill) {
        for (ModelPolygon* p = (ModelPolygon*)vantuTableFirst(polygons, nullptr); p;
             p = (ModelPolygon*)vantuTableNext(polygons, nullptr))
            captureIfNeeded(scene, model, layer, p, image, passIndex);
    }
    CoordSource src = passCoords(scene, image);
    bool generated = src == CoordSphere || src == CoordCube;
    float mv[16], pr[16];
    if (generated) readMatrices(mv, pr);

    bool arraysOn = false;
    size_t drawn = 0;
    bool perPolygon = scene->options.points != 0;  // strips and points interleave per polygon
    runFirsts.clear();
    runCounts.clear();
    bool allTriangles = true;
    int32_t runEnd = -1;
    auto flush = [&]() {
        if (runFirsts.empty()) return;
        int32_t first = runFirsts.front();
        int32_t total = runEnd - first;
        if (generated && !fillReflect(scene, mv, pr, first, total, src == CoordCube)) {
            runFirsts.clear();
            runCounts.clear();
            return;
        }
        if (!arraysOn) {
            passArraysOn(scene, src);
            arraysOn = true;
        }
        if (perPolygon) {
            // Each polygon's points switch the normal array off; the next strip has it again.
            for (size_t i = 0; i < runFirsts.size(); i++) {
                if (drawn > 0 && scene->options.lighting)
                    sceneGL()->enableClientState(GL_NORMAL_ARRAY);
                drawOnePolygon(scene, runFirsts[i], runCounts[i]);
                drawn++;
            }
        } else {
            drawRun(scene, runFirsts.data(), runCounts.data(), runFirsts.size(), allTriangles);
        }
        for (size_t i = 0; i < runCounts.size(); i++) triangles += runCounts[i] - 2;
        runFirsts.clear();
        runCounts.clear();
        allTriangles = true;
    };
    for (ModelPolygon* p = (ModelPolygon*)vantuTableFirst(polygons, nullptr); p;
         p = (ModelPolygon*)vantuTableNext(polygons, nullptr)) {
        int32_t first = p->firstVertex[passIndex];
        if (!rangeFilled(scene, first, p->count)) continue;
        if (first != runEnd) flush();
        runFirsts.push_back(first);
        runCounts.push_back(p->count);
        if (p->count != 3) allTriangles = false;
        runEnd = first + p->count;
    }
    flush();
    if (arraysOn) passArraysOff();
    return triangles;
}

// ---- Line records --------------------------------------------------------------

void sceneDrawLines(SceneContext* scene, Model* model, ModelLayer* layer) {
    SceneGLApi* gl = sceneGL();
    GLint lighting = 0, texturing = 0;
    gl->getIntegerv(GL_LIGHTING, &lighting);
    gl->getIntegerv(GL_TEXTURE_2D, &texturing);
    if (scene->lineDepthOffset) gl->depthRange(0.0, 0.9999989867210388);
    else gl->depthRange(0.0, 1.0);
    gl->disable(GL_LIGHTING);
    gl->disable(GL_TEXTURE_2D);

    static const float origin[3] = {0, 0, 0};
    VantuTable* lines = &layer->lines;
    if (scene->vertexFill) {
        for (ModelLine* l = (ModelLine*)vantuTableFirst(lines, nullptr); l;
             l = (ModelLine*)vantuTableNext(lines, nullptr)) {
            if (l->firstIndex != -1) continue;
            int32_t first = sceneVertexRefused;
            for (int i = 0; i < l->count; i++) {
                int32_t id = l->pointIds[i];
                const ModelPoint* point = sceneVertexPos(scene, model, id);
                const float* p = point ? &point->x : origin;
                const float* c = vertexColour(scene, model, layer, id);
                int32_t index = scenePushVertex(scene, p[0], p[1], p[2], c[0], c[1], c[2], c[3],
                                                0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
                if (index == sceneVertexRefused) {
                    first = sceneVertexRefused;
                    break;
                }
                if (i == 0) first = index;
            }
            l->firstIndex = first;
        }
    }
    runFirsts.clear();
    runCounts.clear();
    int32_t runEnd = -1;
    bool arraysOn = false;
    auto flush = [&]() {
        if (runFirsts.empty()) return;
        if (!arraysOn) {
            gl->vertexPointer(3, GL_FLOAT, 0, scene->positions);
            gl->colorPointer(4, GL_FLOAT, 0, scene->colors);
            gl->enableClientState(GL_VERTEX_ARRAY);
            gl->enableClientState(GL_COLOR_ARRAY);
            arraysOn = true;
        }
        if (runFirsts.size() == 1) gl->drawArrays(GL_LINE_STRIP, runFirsts[0], runCounts[0]);
        else gl->multiDrawArrays(GL_LINE_STRIP, runFirsts.data(), runCounts.data(),
                                 (GLsizei)runFirsts.size());
        runFirsts.clear();
        runCounts.clear();
    };
    for (ModelLine* l = (ModelLine*)vantuTableFirst(lines, nullptr); l;
         l = (ModelLine*)vantuTableNext(lines, nullptr)) {
        if (!rangeFilled(scene, l->firstIndex, l->count)) continue;
        if (l->firstIndex != runEnd) flush();
        runFirsts.push_back(l->firstIndex);
        runCounts.push_back(l->count);
        runEnd = l->firstIndex + l->count;
    }
    flush();
    if (arraysOn) {
        gl->disableClientState(GL_VERTEX_ARRAY);
        gl->disableClientState(GL_COLOR_ARRAY);
    }
    if (lighting) gl->enable(GL_LIGHTING);
    if (texturing) gl->enable(GL_TEXTURE_2D);
    gl->depthRange(0.0, 1.0);
}

// ---- Generated coordinates -----------------------------------------------------

int32_t sceneFillReflectUV(SceneContext* scene, int32_t first, int32_t count, int32_t cube) {
    float mv[16], pr[16];
    if (!scene->reflectUvs) return 0;
    readMatrices(mv, pr);
    return fillReflect(scene, mv, pr, first, count, cube);
}

float* sceneReflectCoords(SceneContext* scene, const float* positions, const float* normals,
                          int32_t count, int32_t cube) {
    (void)scene;
    float mv[16], pr[16];
    readMatrices(mv, pr);
    return sceneReflectCoordsWith(mv, pr, positions, normals, count, cube);
}

float* sceneReflectCoordsWith(const float* modelview, const float* projection,
                              const float* positions, const float* normals, int32_t count,
                              int32_t cube) {
    if (count < 1) return nullptr;
    size_t need = (size_t)count * 3;
    if (reflectScratch.size() < need) {
        size_t size = reflectScratch.empty() && need < 32 * 3 ? 32 * 3 : need;
        reflectScratch.assign(size, 0.0f);
    }
    float* out = reflectScratch.data();

    VantuMatrix raw, mv, r;
    memcpy(raw.m, modelview, sizeof raw.m);
    vantuMatTranspose(&raw, &mv);
    r = mv;
    r.m[3] = r.m[7] = r.m[11] = 0.0f;
    r.m[12] = r.m[13] = r.m[14] = 0.0f;
    r.m[15] = 1.0f;
    if (cube) {
        VantuMatrix x;
        vantuMatIdentity(&x);
        vantuMatRotate(&x, 90.0f, 0.0f, 0.0f);
        vantuMatMultiply(&r, &x, &r);
        for (int32_t i = 0; i < count; i++) vantuMatTransformPoint(&r, normals + i * 3, out + i * 3);
        return out;
    }
    VantuMatrix p, q;
    memcpy(raw.m, projection, sizeof raw.m);
    vantuMatTranspose(&raw, &p);
    vantuMatMultiply(&mv, &p, &q);
    for (int32_t i = 0; i < count; i++) {
        float n[3], pt[3];
        vantuMatTransformPoint(&r, normals + i * 3, n);
        vantuMatTransformPoint(&q, positions + i * 3, pt);
        if (pt[0] != 0.0f || pt[1] != 0.0f) {
            float len = std::sqrt(pt[0] * pt[0] + pt[1] * pt[1]);
            pt[0] /= len;
            pt[1] /= len;
        }
        out[i * 3] = 1.5f + (0.375f * n[0] + 0.125f * pt[0]);
        out[i * 3 + 1] = 1.5f - (0.375f * n[1] + 0.125f * pt[1]);
    }
    return out;
}

float sceneTriEdgeAvg(const float* a, const float* b, const float* c) {
    auto dist = [](const float* p, const float* q) {
        float dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    return (dist(a, b) + dist(b, c) + dist(c, a)) / 3.0f;
}

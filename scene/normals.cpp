// Normals display, labels, status lines, the grid routine and the projection to the window.
#include "scene/normals.h"

#include <cmath>
#include <cstdio>

#include "model/model.h"
#include "model/query.h"
#include "scene/arrays.h"
#include "scene/gl.h"
#include "scene/scene.h"
#include "common/matrix.h"
#include "common/table.h"

// ---- Normals display -----------------------------------------------------------

void sceneDrawNormals(SceneContext* scene, Model* model, const char* layerName) {
    // The layer name is no more than a gate: once it is found, every layer of the model is built
    // or drawn, not just the named one.
    if (!scene || !model) return;
    if (layerName && !modelFindLayer(model, layerName)) return;
    SceneInstance* instance = sceneModelInstance(scene, model);
    if (!instance) return;
    SceneGLApi* gl = sceneGL();
    gl->disable(GL_LIGHTING);
    gl->disable(GL_TEXTURE_2D);
    gl->disable(GL_BLEND);
    const float* c = scene->markColor;
    gl->color4f(c[0], c[1], c[2], c[3]);

    // A build frame ends without drawing: the lines appended here are drawn by a later call, which
    // finds the flag cleared and the range stored.
    if (instance->normalLinesDirty) {
        // With the line arrays full every append would be refused: nothing to build.
        if (!scene->lineFill || !scene->linePositions) return;
        int32_t n = 0;
        for (ModelLayer* layer = (ModelLayer*)vantuTableFirst(&model->layers, nullptr); layer;
             layer = (ModelLayer*)vantuTableNext(&model->layers, nullptr))
            n += sceneBuildNormalLines(scene, model, layer, 1, 0);
        // Looked up again because the instance table may have moved while the lines were built,
        // which would leave the old pointer dangling.
        instance = sceneModelInstance(scene, model);
        // With nothing appended the flag stays set, so the next call tries the build again.
        if (instance && n > 0) {
            // The range is counted back from the end, which works because the build appends its
            // vertices in one run. With 100 line vertices after a build that added 12, the run
            // starts at 88.
            instance->normalLinesFirst = scene->lineVertexCount - n;
            instance->normalLinesCount = n;
            instance->normalLinesDirty = 0;
        }
        return;
    }
    int32_t first = instance->normalLinesFirst, count = instance->normalLinesCount;
    // The stored range may be older than the present contents of the arrays, so it is checked
    // against the current count before GL reads from it. The 64-bit sum keeps first + count from
    // overflowing.
    if (first < 0 || count <= 0 || (int64_t)first + count > scene->lineVertexCount) return;
    gl->pushMatrix();
    // Stride 0 means tightly packed: three floats a position, four a colour. GL reads through both
    // pointers during drawArrays, so the arrays must stay in place until then.
    gl->vertexPointer(3, GL_FLOAT, 0, scene->linePositions);
    gl->colorPointer(4, GL_FLOAT, 0, scene->lineColors);
    gl->enableClientState(GL_VERTEX_ARRAY);
    gl->enableClientState(GL_COLOR_ARRAY);
    gl->drawArrays(GL_LINES, first, count);
    gl->disableClientState(GL_VERTEX_ARRAY);
    gl->disableClientState(GL_COLOR_ARRAY);
    gl->popMatrix();
}

// Appends one normal line from p along n; the number of line vertices appended (0 to 2).
static int32_t pushNormalLine(SceneContext* scene, const float* p, const float* n, float length) {
    // Colour components can't be negative, so the sign is dropped: a normal of (0, -1, 0) gives
    // pure green, the same as (0, 1, 0).
    float r = std::fabs(n[0]), g = std::fabs(n[1]), b = std::fabs(n[2]);
    int32_t added = 0;
    // The two ends are counted separately, so the sum stays equal to what was really appended even
    // if one push is refused. sceneDrawNormals relies on that when it counts back to the start of
    // the run.
    if (scenePushLineVertex(scene, p[0], p[1], p[2], r, g, b) != sceneVertexRefused) added++;
    if (scenePushLineVertex(scene, p[0] + length * n[0], p[1] + length * n[1],
                            p[2] + length * n[2], r, g, b) != sceneVertexRefused)
        added++;
    return added;
}

int32_t sceneBuildNormalLines(SceneContext* scene, Model* model, ModelLayer* layer, int32_t build,
                              int32_t global) {
    if (!build || !scene || !model || !layer) return 0;
    static const float origin[3] = {0, 0, 0};
    static const float up[3] = {0, 0, 1};
    int32_t added = 0;
    for (ModelPolygon* poly = (ModelPolygon*)vantuTableFirst(&layer->polygons, nullptr); poly;
         poly = (ModelPolygon*)vantuTableNext(&layer->polygons, nullptr)) {
        // A sliding window over the strip's last three points. The starting values are never used,
        // since three real entries have replaced them before the first line is made.
        const float* pos[3] = {origin, origin, origin};
        const float* nor[3] = {up, up, up};
        float factor[3] = {0.75f, 0.75f, 0.75f};
        for (int j = 0; j < poly->count; j++) {
            int32_t id = poly->pointIds[j];
            const ModelPoint* point = sceneVertexPos(scene, model, id);
            // The address of x is used as an array of three floats, so x, y and z must lie next to
            // each other in ModelPoint; ModelNormal is read the same way below.
            const float* p = point ? &point->x : nullptr;
            const float* n = nullptr;
            float f = 0.75f;
            // A normal of the layer's own wins and gets the full length (factor 1); the model's
            // point normal is drawn at three quarters, so the two kinds can be told apart on
            // screen.
            if (!global) {
                const ModelNormal* own = (const ModelNormal*)vantuTableFind(&layer->pointNormals, id);
                if (own) n = &own->x, f = 1.0f;
            }
            if (!n) n = modelPointNormal(model, nullptr, id);
            // The last three points, newest at index 2.
            pos[0] = pos[1], pos[1] = pos[2], pos[2] = p ? p : origin;
            nor[0] = nor[1], nor[1] = nor[2], nor[2] = n ? n : up;
            factor[0] = factor[1], factor[1] = factor[2], factor[2] = f;
            // Polygons with fewer than three points add nothing. From the third point on, the
            // first triangle gives three lines and each further point one: five points make 3 + 1
            // + 1 = 5 lines, or 10 vertices.
            if (j < 2) continue;
            float length = sceneTriEdgeAvg(pos[0], pos[1], pos[2]);
            if (j == 2) {
                for (int k = 0; k < 3; k++)
                    added += pushNormalLine(scene, pos[k], nor[k], factor[k] * length);
            } else {
                added += pushNormalLine(scene, pos[2], nor[2], factor[2] * length);
            }
        }
    }
    return added;
}

// ---- Labels and status lines ---------------------------------------------------

void sceneDrawNumber(SceneContext* scene, int32_t font, int32_t number, float x, float y, float z) {
    // Sixteen bytes hold the longest case: a space, the 11 characters of -2147483648 and the
    // terminator make 13.
    char text[16];
    snprintf(text, sizeof text, " %d", number);
    sceneSetFont(scene, font);
    sceneSetTextPos(scene, x, y, z);
    sceneDrawText(scene, text);
}

float sceneLabelScale(SceneContext* scene) {
    SceneGLApi* gl = sceneGL();
    float p[16], mv[16];
    gl->getFloatv(GL_PROJECTION_MATRIX, p);
    float s;
    // Element 14 is the z translation in GL's column-major order, and is zero under a pure scale
    // such as scenePixelProjection sets. There p[0] = 1/800 gives 0.155 x 800 = 124.
    if (p[14] == 0.0f) {
        s = 0.155f / p[0];
    } else {
        gl->getFloatv(GL_MODELVIEW_MATRIX, mv);
        VantuMatrix raw, pm, mm, m;
        for (int i = 0; i < 16; i++) raw.m[i] = p[i];
        // GL hands out column-major matrices; after the transpose a row lies in four consecutive
        // elements, which is why m[8] to m[11] below serve as the z row with its offset last.
        vantuMatTranspose(&raw, &pm);
        for (int i = 0; i < 16; i++) raw.m[i] = mv[i];
        vantuMatTranspose(&raw, &mm);
        vantuMatMultiply(&mm, &pm, &m);
        const float* a = scene->labelPoint;
        const float* b = scene->centre;
        float za = m.m[8] * a[0] + m.m[9] * a[1] + m.m[10] * a[2] + m.m[11];
        float zb = m.m[8] * b[0] + m.m[9] * b[1] + m.m[10] * b[2] + m.m[11];
        // Scales by how deep the label point lies relative to the scene's centre. If both have the
        // same z the ratio is 1, and p[14] = 80 gives 4.
        s = p[14] * 0.05f * (za / zb);
    }
    // A degenerate projection gives no usable factor: the least one stands.
    if (!(s >= 2.0f) || !std::isfinite(s)) s = 2.0f;
    return s;
}

void sceneDrawStatusLines(SceneContext* scene) {
    if (scene->statusLines[0][0] == '\0') return;
    SceneGLApi* gl = sceneGL();
    float w = 1.0f, h = 1.0f;
    // Replaces both the projection and the modelview and does not put them back, so this must come
    // after whatever needs the scene's own matrices. At this scale x runs from -w to w and y from
    // -h to h.
    scenePixelProjection(1.0f, &w, &h);
    gl->disable(GL_LIGHTING);
    gl->disable(GL_TEXTURE_2D);
    gl->enable(GL_BLEND);
    gl->blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl->depthMask(GL_TRUE);
    const float* c = scene->labelColor;
    // Stops at the first empty line, so text after a gap is not sent.
    for (int i = 0; i < sceneStatusLineCount && scene->statusLines[i][0]; i++) {
        // Each line is a tenth fainter than the one above it: 1.0, 0.9, 0.8. The label colour's
        // own alpha is not used.
        sceneSetTextColour(scene, c[0], c[1], c[2], 1.0f - 0.1f * (float)i);
        sceneSetFont(scene, 0);
        // Starts 10 units in from the left edge and steps down 30 a line: in an 800 x 600 viewport
        // the first line is at (-790, 570), the second at (-790, 540).
        sceneSetTextPos(scene, 10.0f - w, h - 30.0f * (float)(i + 1), 0.0f);
        sceneDrawText(scene, scene->statusLines[i]);
    }
}

void sceneDrawGrid(SceneContext* scene) {
    (void)scene;
    SceneGLApi* gl = sceneGL();
    gl->enable(GL_LIGHTING);
    gl->disable(GL_TEXTURE_2D);
}

// ---- Projection to the window --------------------------------------------------

void sceneProjectToWindow(const float* point, float* out) {
    SceneGLApi* gl = sceneGL();
    GLint viewport[4] = {0, 0, 0, 0};
    GLdouble modelview[16], projection[16];
    gl->getIntegerv(GL_VIEWPORT, viewport);
    gl->getDoublev(GL_MODELVIEW_MATRIX, modelview);
    gl->getDoublev(GL_PROJECTION_MATRIX, projection);
    GLdouble wx = 0.0, wy = 0.0, wz = 0.0;
    // On failure the three results are reset, so nothing half-written gets out.
    if (!gl->project(point[0], point[1], point[2], modelview, projection, viewport, &wx, &wy, &wz))
        wx = wy = wz = 0.0;
    out[0] = (float)wx;
    // GL counts window y from the bottom, so it is turned over: with a viewport height of 600, a y
    // of 150 becomes 450.
    out[1] = (float)viewport[3] - (float)wy;
    out[2] = (float)wz;
}

// Render options: defaults and one setter per flag.
#include "scene/options.h"

#include "scene/context.h"

SceneRenderOptions sceneDefaultOptions() {
    SceneRenderOptions o{};
    o.wireframe = 0;
    o.points = 0;
    o.triangles = 1;
    o.mirror = 1;
    o.textures = 1;
    o.normals = 0;
    o.transparency = 1;
    o.lighting = 1;
    o.colors = 0;
    o.pointNumbers = 0;
    o.drawChildren = 1;
    o.reflect = 1;
    o.lines = 1;
    o.drawGrid = 0;
    o.drawStatusLines = 1;
    o.immediate = 0;
    return o;
}

// Stores value into the chosen flag of the scene's options; a NULL scene stores nothing.
static void setOption(SceneContext* scene, int32_t SceneRenderOptions::*flag, int32_t value) {
    if (scene) scene->options.*flag = value;
}

void sceneSetWireframe(SceneContext* scene, int32_t value) { setOption(scene, &SceneRenderOptions::wireframe, value); }
void sceneSetPoints(SceneContext* scene, int32_t value) { setOption(scene, &SceneRenderOptions::points, value); }
void sceneSetTriangles(SceneContext* scene, int32_t value) { setOption(scene, &SceneRenderOptions::triangles, value); }
void sceneSetMirror(SceneContext* scene, int32_t value) { setOption(scene, &SceneRenderOptions::mirror, value); }
void sceneSetTextures(SceneContext* scene, int32_t value) { setOption(scene, &SceneRenderOptions::textures, value); }
void sceneSetNormals(SceneContext* scene, int32_t value) { setOption(scene, &SceneRenderOptions::normals, value); }
void sceneSetTransparency(SceneContext* scene, int32_t value) { setOption(scene, &SceneRenderOptions::transparency, value); }
void sceneSetLighting(SceneContext* scene, int32_t value) { setOption(scene, &SceneRenderOptions::lighting, value); }
void sceneSetColors(SceneContext* scene, int32_t value) { setOption(scene, &SceneRenderOptions::colors, value); }
void sceneSetPointNumbers(SceneContext* scene, int32_t value) { setOption(scene, &SceneRenderOptions::pointNumbers, value); }
void sceneSetReflect(SceneContext* scene, int32_t value) { setOption(scene, &SceneRenderOptions::reflect, value); }
void sceneSetLines(SceneContext* scene, int32_t value) { setOption(scene, &SceneRenderOptions::lines, value); }
void sceneSetImmediate(SceneContext* scene, int32_t value) { setOption(scene, &SceneRenderOptions::immediate, value); }

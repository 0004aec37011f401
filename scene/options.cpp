// Render options: defaults and one setter per flag.
#include "scene/options.h"

#include "scene/context.h"

// Binds each option the application shows to its position, word, default, setter and flag, and
// holds the code that fills and changes those flags. Both default functions read the table, so a
// default changed here reaches the scene's options and the application's list together. The
// setters all go through setOption, which picks the flag by member pointer and writes it straight
// into the scene. They share one signature so that the table can hold them. A new row needs a
// SceneOption position and a larger SceneOptionCount.
const SceneOptionEntry sceneOptionTable[SceneOptionCount] = {
    {SceneOptionWireframe, "wireframe", 0, sceneSetWireframe, &SceneRenderOptions::wireframe},
    {SceneOptionTextures, "textures", 1, sceneSetTextures, &SceneRenderOptions::textures},
    {SceneOptionTransparency, "transparency", 1, sceneSetTransparency, &SceneRenderOptions::transparency},
    {SceneOptionLighting, "lighting", 1, sceneSetLighting, &SceneRenderOptions::lighting},
    {SceneOptionNormals, "normals", 0, sceneSetNormals, &SceneRenderOptions::normals},
    {SceneOptionReflect, "reflect", 1, sceneSetReflect, &SceneRenderOptions::reflect},
    {SceneOptionMirror, "mirror", 1, sceneSetMirror, &SceneRenderOptions::mirror},
    {SceneOptionPoints, "points", 0, sceneSetPoints, &SceneRenderOptions::points},
    {SceneOptionTriangles, "triangles", 1, sceneSetTriangles, &SceneRenderOptions::triangles},
    {SceneOptionLines, "lines", 1, sceneSetLines, &SceneRenderOptions::lines},
};

SceneRenderOptions sceneDefaultOptions() {
    SceneRenderOptions o{};
    // The member pointer in the row selects the field to write, so the loop needs no case per
    // option.
    for (const SceneOptionEntry& e : sceneOptionTable) o.*e.flag = e.defaultValue;
    // The six the application does not show.
    o.colors = 0;
    o.pointNumbers = 0;
    // When this is off, sceneDrawModel sends its children to sceneDrawModelBox, unless the link is
    // highlighted.
    o.drawChildren = 1;
    o.drawGrid = 0;
    // On by default, yet nothing is sent until the first status line has text.
    o.drawStatusLines = 1;
    o.immediate = 0;
    return o;
}

void sceneOptionDefaults(int32_t* out) {
    if (!out) return;
    // Indexed by the row's position, not by the loop's order, so out must have room for
    // SceneOptionCount values.
    for (const SceneOptionEntry& e : sceneOptionTable) out[e.position] = e.defaultValue;
}

// Stores value into the chosen flag of the scene's options; a NULL scene stores nothing.
static void setOption(SceneContext* scene, int32_t SceneRenderOptions::*flag, int32_t value) {
    // The value isn't reduced to 0 or 1; readers must test for non-zero instead of comparing with
    // 1.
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
// This setter, like those for point numbers and immediate, has no row in sceneOptionTable; code
// that walks the table won't reach these flags.
void sceneSetColors(SceneContext* scene, int32_t value) { setOption(scene, &SceneRenderOptions::colors, value); }
void sceneSetPointNumbers(SceneContext* scene, int32_t value) { setOption(scene, &SceneRenderOptions::pointNumbers, value); }
void sceneSetReflect(SceneContext* scene, int32_t value) { setOption(scene, &SceneRenderOptions::reflect, value); }
void sceneSetLines(SceneContext* scene, int32_t value) { setOption(scene, &SceneRenderOptions::lines, value); }
void sceneSetImmediate(SceneContext* scene, int32_t value) { setOption(scene, &SceneRenderOptions::immediate, value); }

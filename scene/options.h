// Render options: the flags that decide how the scene draws its models. They live in the
// SceneContext (field `options`), are given their defaults by sceneReset with defaults set, and
// are read by the drawing code at draw time or when the vertex arrays are filled.
#pragma once

#include <cstdint>

struct SceneContext;

// Sixteen flags, in this order; non-zero means on. Defaults in brackets.
struct SceneRenderOptions {
    int32_t wireframe;        // [0] polygon strips as line strips while `triangles` is on
    int32_t points;           // [0] strip points as GL points of size 3, and the point labels
    int32_t triangles;        // [1] polygon strips are drawn
    int32_t mirror;           // [1] layers flagged mirror are drawn a second time, mirrored
    int32_t textures;         // [1] decal and smooth images are bound and textured
    int32_t normals;          // [0] the normals display while nothing is selected
    int32_t transparency;     // [1] layer alpha, blending and the depth-sorted transparent pass
    int32_t lighting;         // [1] GL lighting and per-point normals
    int32_t colors;           // [0] per-point colours (taken when the vertex arrays are filled)
    int32_t pointNumbers;     // [0] " %d" point labels while `points` is on (drawn nowhere)
    int32_t drawChildren;     // [1] child models are drawn with their parent; no setter
    int32_t reflect;          // [1] generated reflection coordinates, reflect images bound
    int32_t lines;            // [1] the layers' line records are drawn
    int32_t drawGrid;         // [0] the grid routine runs each frame; no setter
    int32_t drawStatusLines;  // [1] the status-line routine runs each frame; no setter
    int32_t immediate;        // [0] no polygon strip is drawn
};

// The options' defaults, as sceneReset with defaults set gives them.
SceneRenderOptions sceneDefaultOptions();

// ---- The ten options the application shows ------------------------------------------------

// Their positions in the application's list of render options.
enum SceneOption : int32_t {
    SceneOptionWireframe = 0,
    SceneOptionTextures = 1,
    SceneOptionTransparency = 2,
    SceneOptionLighting = 3,
    SceneOptionNormals = 4,
    SceneOptionReflect = 5,
    SceneOptionMirror = 6,
    SceneOptionPoints = 7,
    SceneOptionTriangles = 8,
    SceneOptionLines = 9,
    SceneOptionCount = 10,
};

// One of the ten: its position, its word (the options bar's button), its default, its setter and
// its flag in SceneRenderOptions.
struct SceneOptionEntry {
    int32_t position;  // SceneOption
    const char* word;
    int32_t defaultValue;
    void (*set)(SceneContext* scene, int32_t value);
    int32_t SceneRenderOptions::*flag;
};

// The ten in position order; sceneDefaultOptions takes their defaults from it.
extern const SceneOptionEntry sceneOptionTable[SceneOptionCount];
// Writes the ten defaults into out (SceneOptionCount values) in position order.
void sceneOptionDefaults(int32_t* out);

// Each setter stores the value unchanged (any non-zero value is on); a NULL scene stores nothing.
void sceneSetWireframe(SceneContext* scene, int32_t value);
void sceneSetPoints(SceneContext* scene, int32_t value);
void sceneSetTriangles(SceneContext* scene, int32_t value);
void sceneSetMirror(SceneContext* scene, int32_t value);
void sceneSetTextures(SceneContext* scene, int32_t value);
void sceneSetNormals(SceneContext* scene, int32_t value);
void sceneSetTransparency(SceneContext* scene, int32_t value);
void sceneSetLighting(SceneContext* scene, int32_t value);
void sceneSetColors(SceneContext* scene, int32_t value);
void sceneSetPointNumbers(SceneContext* scene, int32_t value);
void sceneSetReflect(SceneContext* scene, int32_t value);
void sceneSetLines(SceneContext* scene, int32_t value);
void sceneSetImmediate(SceneContext* scene, int32_t value);

// Render options: the flags that decide how the scene draws its models (SceneRenderOptions,
// scene/context.h). They live in the SceneContext (field `options`), are given their defaults by
// sceneReset with defaults set, and are read by the drawing code at draw time or when the vertex
// arrays are filled.
#pragma once

#include <cstdint>

#include "scene/context.h"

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

// Render options: the flags that decide how the scene draws its models (SceneRenderOptions,
// scene/context.h). They live in the SceneContext (field `options`), are given their defaults by
// sceneReset with defaults set, and are read by the drawing code at draw time or when the vertex
// arrays are filled.
#pragma once

#include <cstdint>

#include "scene/context.h"

// The options' defaults, as sceneReset with defaults set gives them.
SceneRenderOptions sceneDefaultOptions();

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

// Selection and transforms: one selected model (top-level or the model of a child link), a pivot
// and a rotation axis, and the moves, rotations and scales that change the selected model's
// instance. Operations answering 0 do so when nothing is selected or the selected id no longer
// names a model; they then change nothing.
#pragma once

#include <cstdint>

struct Model;
struct SceneContext;

// Clears the highlight marks of the selected model, then selection, pivot and axis. 1.
int32_t sceneDeselect(SceneContext* scene);
// Selects the top-level model or child-link model of that id. 1; 0 (selection unchanged) if none.
int32_t sceneSelect(SceneContext* scene, int32_t id);
// The selected model, or NULL.
Model* sceneSelectedModel(SceneContext* scene);
// Middle of the selected model's box under its own instance; (0, 0, 0) with nothing selected.
// Answers out.
float* sceneSelectedCentre(float* out, SceneContext* scene);
// Translation of the selected model's instance; (0, 0, 0) with nothing selected. Answers out.
float* sceneGetSelectedPos(float* out, SceneContext* scene);
// pivot := (x, y, z). 1.
int32_t sceneSetPivot(SceneContext* scene, float x, float y, float z);
// out := pivot. Answers out.
float* sceneGetPivot(float* out, SceneContext* scene);
// axis := unit direction from the pivot to (x, y, z); (0, 0, 0) when the point is the pivot. 1.
int32_t sceneSetAxisTo(SceneContext* scene, float x, float y, float z);
// Pivot := the point of that id in the selected model or its child models (untransformed).
// 1; 0 when nothing is selected or no such point exists.
int32_t sceneSetPivotToPoint(SceneContext* scene, int32_t pointId);
// Axis := from the pivot to the point of that id, as sceneSetPivotToPoint finds it. 1 or 0.
int32_t sceneSetAxisToPoint(SceneContext* scene, int32_t pointId);
// Sets (relative 0) or adds to the selected model's translation; grows the scene size. 1 or 0.
int32_t sceneMoveSelected(SceneContext* scene, float x, float y, float z, int32_t relative);
// Rotation from the three rotation texts, about the pivot (and in the frame where the axis is
// +z, which turns against the right-hand sense about the axis); replaces (relative 0) or follows
// the instance's rotation. A rejected text keeps the turns of the texts before it. 1 or 0.
int32_t sceneRotateSelected(SceneContext* scene, const char* x, const char* y, const char* z,
                            int32_t relative);
// Sets (relative 0) or multiplies per axis the selected model's scale; grows the size. 1 or 0.
int32_t sceneScaleSelected(SceneContext* scene, float x, float y, float z, int32_t relative);
// The selected model's instance `lit` := lit. 1 or 0.
int32_t sceneSetSelectedLit(SceneContext* scene, int32_t lit);

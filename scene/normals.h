// The scene's debugging displays and the projection to the window: the normals display (a short
// line along each strip point's normal, coloured by its direction, built once per instance into
// the line arrays), point labels and status lines sent to the text output (which draws nothing),
// the grid routine (draws nothing), and sceneProjectToWindow for the application's axis handles.
#pragma once

#include <cstdint>

struct Model;
struct ModelLayer;
struct SceneContext;

// Normals display of the model (all its layers) under the current modelview: built in the first
// frame it is asked for, drawn with one call from the next. Nothing when a layer name is given
// and not found, or the model has no instance.
void sceneDrawNormals(SceneContext* scene, Model* model, const char* layerName);
// Appends the normal lines of the layer's polygons (global: ignore the layer's own normals).
// Line vertices appended; 0 when build is 0.
int32_t sceneBuildNormalLines(SceneContext* scene, Model* model, ModelLayer* layer, int32_t build,
                              int32_t global);
// Sends " %d" at (x, y, z) with the font to the text output.
void sceneDrawNumber(SceneContext* scene, int32_t font, int32_t number, float x, float y, float z);
// Label size factor under the current projection; at least 2 (also for a degenerate projection).
float sceneLabelScale(SceneContext* scene);
// The status overlay; nothing while the first status line is empty.
void sceneDrawStatusLines(SceneContext* scene);
// The grid routine: draws nothing; leaves lighting on and 2-D texturing off.
void sceneDrawGrid(SceneContext* scene);
// Window coordinates of a point under the current GL matrices: x from the left, y from the top,
// z the window depth; (0, viewport height, 0) when the point cannot be projected.
void sceneProjectToWindow(const float* point, float* out);

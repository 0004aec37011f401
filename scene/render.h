// The renderer: one frame of the scene with fixed-function OpenGL under the caller's matrices.
// It walks the registered models with their instances, layers, mirrored copies and child models,
// binds each pass's map, draws polygons and line records from the shared vertex arrays, and
// defers transparent layers to a queue sorted by depth into 2048 buckets, drawn farthest first.
#pragma once

#include <cstdint>

struct Model;
struct ModelLayer;
struct ModelImage;
struct SceneContext;

// ---- Frame -------------------------------------------------------------------

// Draws the whole scene: main pass, transparent queue, selection marker, end of the capture frame,
// overlay pass, status lines. Counts trianglesDrawn. A call made while one runs returns at once.
void sceneRender(SceneContext* scene);
// Pixel projection (one unit a pixel, origin at the viewport centre) and identity modelview, then
// the overlay models and their transparent queue. Triangles drawn.
int32_t sceneRenderOverlay(SceneContext* scene);

// ---- Models and layers -------------------------------------------------------

// One model with its instance placement, layers (plain and mirrored) and child models. Triangles;
// 0 for NULL.
int32_t sceneDrawModel(SceneContext* scene, Model* model);
// One drawing of a layer (mirrored 0 or 1; pass 1 main, 2 deferred): its polygon passes and line
// records. Triangles; 0 when the mirrored drawing is off or the layer was queued.
int32_t sceneDrawLayer(SceneContext* scene, Model* model, ModelLayer* layer, int32_t mirrored,
                       int32_t pass);
// Every polygon of the layer in one pass (image NULL: untextured; pass index 0 base, else slot).
// Consecutive polygons drawn from adjacent ranges go to GL together. Triangles.
int32_t sceneDrawPolygons(SceneContext* scene, Model* model, ModelLayer* layer, ModelImage* image,
                          int32_t passIndex);
// Sorts the queued transparent layers into the depth buckets and draws them farthest first, each
// under its saved modelview. Triangles; 0 for an empty queue.
int32_t sceneDrawTransparent(SceneContext* scene);
// Bucket (0 to 2047) of a depth for the sort's minimum and scale; a depth that is not a finite
// number, or lies outside the range, is clamped into it.
int32_t sceneDepthBucket(float depth, float minDepth, float scale);

// ---- Drawing-free traversals -------------------------------------------------

// The model traversal without drawing (when child models are not drawn). 0.
int32_t sceneDrawModelBox(SceneContext* scene, Model* model);
// Selection marker state under the model's placement; draws nothing, leaves lighting on, 2-D
// texturing off and the colour at markColor. Nothing for NULL.
void sceneDrawSelection(SceneContext* scene, Model* model);
// A highlighted child link: colour markColor (alpha 1), its children visited unless skipChildren. 0.
int32_t sceneDrawHidden(SceneContext* scene, Model* model, int32_t skipChildren);
// Point labels of the model while `points` is on (sent to the text output, which draws nothing).
void sceneDrawVertexLabels(SceneContext* scene, Model* model);

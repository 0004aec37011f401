// Strips, lines and vertex arrays: the scene's one set of client-side vertex arrays shared by all
// its models, sized after every model load and filled in the next frame (the capture frame) by
// each polygon pass and line record the first time it is drawn; later frames draw the captured
// ranges with glDrawArrays. Also the line arrays of the normals display and the generated
// texture coordinates of reflection and cube-map images.
#pragma once

#include <cstdint>

struct Model;
struct ModelLayer;
struct ModelPolygon;
struct ModelImage;
struct SceneContext;

enum {
    // Answer of a refused append: never the index of a vertex.
    sceneVertexRefused = -1,
    // Most vertices (and line vertices) the arrays of one scene may hold.
    sceneMaxVertices = 1 << 23,
};

// Rebuilds the arrays for every registered model (vertex totals counted in 64 bits) and marks
// the primitives of the models registered since the last rebuild as not captured; the next frame
// fills them. What earlier frames captured stays (copied along into new storage), unless it
// cannot stay beside the new models (a model was closed since): then every primitive is marked. Each model is counted once, at the
// first rebuild after its registration (its layers, images and primitives are taken as fixed from
// then on); the storage is kept while it suffices, grown geometrically when it does not, and not
// cleared (every vertex is written when it is appended, its reflection coordinates by the pass
// that draws with them, before it draws); fresh storage gets its memory from the system as the
// capture frame first writes it, in large pages where the system has them. The scene; NULL, with
// the current model message set and the old arrays, their contents and every draw cache kept,
// when the models need more than sceneMaxVertices vertices or the memory cannot be had.
SceneContext* sceneAllocArrays(SceneContext* scene);
// Frees the vertex and line arrays (both capacities 0, filling off); the next model load makes
// them again. For the end of a scene's life.
void sceneFreeArrays(SceneContext* scene);
// Appends one vertex during the capture frame. Its index; sceneVertexRefused when filling is off,
// there are no arrays, or the arrays are full ("woops vert limit reached = %d\n" each time).
int32_t scenePushVertex(SceneContext* scene, float x, float y, float z, float r, float g, float b,
                        float a, float nx, float ny, float nz, float u, float v);
// Appends one line vertex (alpha 1) for the normals display. Its index; sceneVertexRefused when
// filling is off or there are no line arrays; the first refusal at the limit prints
// "woops normal limit reached = %d\n" and turns the line filling off.
int32_t scenePushLineVertex(SceneContext* scene, float x, float y, float z, float r, float g,
                            float b);
// Draws one polygon in one pass (capturing it first in the capture frame). Triangles (point count
// - 2); 0 when the pass is skipped or its range is not wholly inside the filled arrays.
int32_t sceneDrawStrip(SceneContext* scene, Model* model, ModelLayer* layer, ModelPolygon* polygon,
                       ModelImage* image, int32_t passIndex);
// Draws every polygon of the layer in one pass, as sceneDrawStrip would one by one, handing each
// run of polygons with adjacent ranges to GL in one call. Triangles.
int32_t sceneDrawPass(SceneContext* scene, Model* model, ModelLayer* layer, ModelImage* image,
                      int32_t passIndex);
// Draws the layer's line records as line strips (capturing them first in the capture frame).
void sceneDrawLines(SceneContext* scene, Model* model, ModelLayer* layer);
// Fills reflectUvs for vertices first .. first + count - 1 under the current matrices (cube 1:
// cube-map coordinates, 0: sphere coordinates). count; 0 when there is no array, the range is
// not wholly inside the filled arrays, or it runs past the capacity ("woops reflect limit
// reached = %d\n").
int32_t sceneFillReflectUV(SceneContext* scene, int32_t first, int32_t count, int32_t cube);
// Generated coordinates (three floats a vertex) of count vertices under the current GL matrices,
// in a scratch buffer overwritten by the next call; NULL for count below 1 or no memory.
float* sceneReflectCoords(SceneContext* scene, const float* positions, const float* normals,
                          int32_t count, int32_t cube);
// The same with the modelview and projection given (column-major, as GL returns them).
float* sceneReflectCoordsWith(const float* modelview, const float* projection,
                              const float* positions, const float* normals, int32_t count,
                              int32_t cube);
// Mean length of the three edges a-b, b-c, c-a.
float sceneTriEdgeAvg(const float* a, const float* b, const float* c);

// ---- Wiring for tests ----------------------------------------------------------

// Vertices that the rebuilds since the program started left to be captured again (the models
// whose draw caches they reset, by their counts) or copied into new storage: the tests compare it
// over kits of n and 4n models loaded one by one.
long long sceneArraysRefillVertices();

// The scene: the one container of everything that is shown. It owns the top-level models the
// application loaded (each owning its child models), the placement of every model and child link,
// the render options, the shared vertex and line arrays, the selection and a small text and status
// layer whose output draws nothing. The application embeds one SceneContext and passes its
// address to every scene operation.
//
// Placements are kept in tables and reached again by slot index (Model::instanceSlot,
// ModelChild::instanceSlot): an element address handed out by a table does not survive the next
// add to that table, so callers fetch an instance again after anything that may create one.
#pragma once

#include <cstdint>

#include "model/model.h"
#include "scene/options.h"
#include "common/matrix.h"
#include "common/table.h"

// One deferred drawing of a transparent layer (element of the scene's transparentQueue).
struct SceneQueuedLayer {
    Model* model;            // owner of the layer
    ModelLayer* layer;
    int32_t mirrored;        // 1 for the layer's mirrored drawing
    float depth;             // sort key: depth of the layer's centre under projection x modelview
    float modelview[16];     // GL modelview (column-major) when met, without the mirror scale
    SceneQueuedLayer* next;  // next entry of the same bucket; set only by the sort
};

enum {
    sceneDepthBucketCount = 2048,  // buckets of the transparent depth sort
    sceneStatusLineCount = 9,      // lines of the status overlay
    sceneStatusLineLength = 256,   // characters of a status line, terminator included
};

// Called by sceneSetStatus with the status text.
typedef void (*SceneStatusCallback)(const char* text);

// Element of `registry`: one top-level model, owned by the scene.
struct SceneEntry {
    Model* model;
    int32_t overlay;  // always 0: the model is drawn in the main pass
    // Bookkeeping of the array sizing, so that a load counts only its own model:
    int32_t counted;       // 1 once vertices and lineVertices hold the model's counts
    int32_t cacheClean;    // 1 while every draw-cache index of the model tree is -1
    int64_t vertices;      // vertices the model tree needs in the vertex arrays
    int64_t lineVertices;  // line vertices its normals display may take (3 x (triangles + 1))
};

// Element of `instances`: the placement of one model, keyed by its id.
struct SceneInstance {
    int32_t id;               // the placed model's id (also its key)
    int32_t lit;              // 1; 0 draws this model's own layers with GL lighting off
    float translation[3];     // (0, 0, 0) at creation
    float scale[3];           // (1, 1, 1) at creation
    VantuMatrix matrix;       // rotation x translate(translation) x scale(scale)
    VantuMatrix rotation;     // identity at creation
    int32_t trianglesDrawn;   // triangles drawn for this model in the last frame
    float glMatrix[16];       // `matrix` in GL's column-major order
    int32_t normalLinesDirty; // 1 = the normals display is still to be built
    int32_t normalLinesFirst; // first vertex of the normal lines in the line arrays
    int32_t normalLinesCount; // number of those line vertices, 0 = none
};

// Element of `childInstances`: the placement of one child link, keyed by the link model's id.
struct SceneChildInstance {
    int32_t id;
    VantuMatrix matrix;  // translate(link translation) x rotation(link 3 x 3) x scale(link scale)
    float glMatrix[16];  // `matrix` transposed
};

// State of the scene's text layer (which draws nothing).
struct SceneTextState {
    float textPosition[3];
    float textColor[4];
    int32_t textFont;
};

struct SceneContext {
    VantuTable registry;          // SceneEntry by model id (Value keys)
    VantuTable transparentQueue;  // SceneQueuedLayer, no key; emptied every frame
    SceneQueuedLayer* depthBuckets[sceneDepthBucketCount];
    VantuTable instances;         // SceneInstance by model id
    VantuTable childInstances;    // SceneChildInstance by the id of the link's model
    SceneRenderOptions options;
    int32_t lineDepthOffset;      // 1 draws line records with a shortened depth range; nothing sets it
    int32_t normalizeNormals;     // 1 enables GL_NORMALIZE while a model is drawn; nothing sets it
    const VantuMatrix* viewRotation;  // the view's rotation (not owned); nothing reads it
    int32_t trianglesDrawn;       // triangles drawn in the last frame
    int32_t textureUploads;       // textures uploaded in the last frame
    float size;                   // scene size: 100 after sceneReset, grown by loads, moves, scales
    float markColor[4];           // (0, 0, 0, 0)
    float labelColor[4];          // (1, 1, 0, 1)
    float centre[3];
    float labelPoint[3];          // (0, 0, 0)
    int32_t vertexFill;           // vertex arrays: fill flag, vertices used, capacity
    int32_t vertexCount;
    int32_t vertexCapacity;
    float* positions;             // 3 per vertex
    float* colors;                // 4 per vertex
    float* normals;               // 3 per vertex
    float* uvs;                   // 2 per vertex
    float* reflectUvs;            // 2 per vertex, written by the pass that draws with them
    int32_t vertexStorage;        // vertices the five arrays have room for (at least the capacity)
    int32_t drawCachesUsed;       // 1 once a primitive was captured since the last rebuild
    int32_t lineFill;             // line arrays (normals display): fill flag, used, capacity
    int32_t lineVertexCount;
    int32_t lineVertexCapacity;
    float* linePositions;         // 3 per line vertex
    float* lineColors;            // 4 per line vertex
    int32_t lineVertexStorage;    // line vertices the line arrays have room for
    SceneTextState textState;
    int32_t selectedModel;        // id of the selected model, 0 = none
    float pivot[3];               // pivot of rotations, (0, 0, 0) = none
    float axis[3];                // unit rotation axis, (0, 0, 0) = none
    char statusLines[sceneStatusLineCount][sceneStatusLineLength];  // nothing writes them
    const char* statusText;       // the last status given to sceneSetStatus (not owned)
    SceneStatusCallback statusCallbacks[2];  // nothing installs them
};

// ---- Start and reset ---------------------------------------------------------

// Starts the file handle table, clears the record (nothing selected, no pivot or axis), makes its
// tables, starts the text layer and resets with defaults. Call once.
void sceneInit(SceneContext* scene);
// Closes every model and empties the tables and the selection (pivot and axis kept); with
// defaults non-zero restores the render options' defaults. Size 100, centre (0, 0, 0).
void sceneReset(SceneContext* scene, int32_t defaults);
// Ends the scene's life: closes every model (releasing its textures: needs the GL context the scene
// drew in) and frees the tables and vertex arrays, leaving the record cleared to zero for the next
// sceneInit. Nothing for NULL or a record that was never started.
void sceneFree(SceneContext* scene);

// ---- Loading, registering and closing ----------------------------------------

// Loads a .mod file with its child models (folder NULL: the path's own) and registers it, then
// rebuilds the vertex arrays for all registered models. The new model id, or 0: "Load failed"
// as status when the file is missing or bad, or when the registered models would need vertex
// arrays beyond their ceiling (the model is then not kept and the arrays stay sized for the others).
int32_t sceneLoadModel(SceneContext* scene, const char* path, int32_t reserved, const char* folder);
// Adds the model to the registry (the scene owns it from now on) with its instance. The model id.
int32_t sceneRegisterModel(SceneContext* scene, Model* model);
// Releases and frees the top-level model of that id. 1; 0 when no top-level model has the id.
int32_t sceneCloseModel(SceneContext* scene, int32_t id);
// Releases and frees every registered model; size 100. 1.
int32_t sceneCloseAll(SceneContext* scene);
// Gives back what the scene holds for a model tree (GL texture names, instances, child
// instances); the model itself is not freed. 1; 0 for NULL or a child link without a model.
int32_t sceneReleaseModel(SceneContext* scene, Model* model);

// ---- Lookups -----------------------------------------------------------------

// The top-level model of that id, or NULL.
Model* sceneFindModel(SceneContext* scene, int32_t id);
// Id of the first model (registry order, children depth first) whose base name is `name`
// (exact, case-sensitive), or 0.
int32_t sceneFindIdByName(SceneContext* scene, const char* name);
// The same among one model's child models (not the model itself), or 0.
int32_t sceneFindIdByNameIn(Model* model, const char* name);
// The child link whose model has that id, over all registered models, or NULL.
ModelChild* sceneFindChildLink(SceneContext* scene, int32_t id);
// The same within one model's child links (depth first), or NULL.
ModelChild* sceneFindChildLinkIn(Model* model, int32_t id);
// The model's point of that id, whose x, y, z are its position in model coordinates, or NULL.
const ModelPoint* sceneVertexPos(SceneContext* scene, Model* model, int32_t pointId);

// ---- Placements --------------------------------------------------------------

// The model's instance, created on first use; NULL for a NULL scene or model. The address is
// valid until the next instance is created.
SceneInstance* sceneModelInstance(SceneContext* scene, Model* model);
// matrix := rotation x translate(translation) x scale(scale); glMatrix := its transpose.
void sceneUpdateInstanceMatrix(SceneInstance* instance);
// The link's placement, created (and its matrix built) on first use; NULL for a NULL argument,
// a link without a model or no memory. Valid until the next child instance is created.
SceneChildInstance* sceneNodeInstance(SceneContext* scene, ModelChild* link);

// ---- Size and centre ---------------------------------------------------------

// Grows the size to twice the largest of the model's extent plus its translation (never shrinks).
void sceneGrowSize(SceneContext* scene, Model* model);
// size := size, centre := (0, 0, 0). Nothing for a NULL scene.
void sceneSetSize(SceneContext* scene, float size);
// centre := (x, y, z). Nothing for a NULL scene.
void sceneSetCentre(SceneContext* scene, float x, float y, float z);
// Size 100, then each registered model's box recomputed and the size grown by it.
void sceneRecomputeSize(SceneContext* scene);
// Recomputes the size, then centre := middle of the union of the placed models' boxes
// ((0, 0, 0) with no model). Answers out, which receives the centre.
float* sceneComputeCentre(float* out, SceneContext* scene);
// The scene size.
float sceneGetSize(SceneContext* scene);

// ---- View rotation, status and text ------------------------------------------

// Keeps the view's rotation matrix (not owned). 1.
int32_t sceneSetViewRotation(SceneContext* scene, const VantuMatrix* matrix);
// Keeps text as the status and calls the installed status callbacks. Nothing for NULL arguments.
void sceneSetStatus(SceneContext* scene, const char* text);
// Text layer: position (0, 0, 0), colour (1, 1, 1, 0), font 0.
void sceneInitText(SceneContext* scene);
void sceneSetTextPos(SceneContext* scene, float x, float y, float z);
void sceneSetTextColour(SceneContext* scene, float r, float g, float b, float a);
// The text layer has no fonts: changes nothing, answers 0.
int32_t sceneSetFont(SceneContext* scene, int32_t font);
// The text output: draws nothing.
void sceneDrawText(SceneContext* scene, const char* text);

// The scene's records: the SceneContext the application embeds, and what it holds (the render
// options' flags, the registry's entries, the placements of models and child links, the queue of
// transparent layers, the text layer's state). The operations on them are in scene/scene.h and the
// other scene headers.
#pragma once

#include <cstdint>

#include "model/model.h"
#include "common/matrix.h"
#include "common/table.h"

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
    int64_t lineVertices;  // line vertices its normals display may take (2 x corners + 3)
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
    int32_t capturesStale;        // 1 once a model was closed since the last rebuild: the vertices
                                  // used so far hold its captures, so the next rebuild keeps none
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

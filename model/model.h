// Model records: the in-memory form of one .mod file, the ids and keys that identify its records,
// the enumerations whose values the .mod files and the renderer share, and the model library's one
// current error message. Every collection is a VantuTable embedded in the record that owns it;
// table order is the order in which the file defined the records.
#pragma once

#include <cstdint>

#include "common/table.h"

// Longest texts of the record fields, in characters (the arrays hold one more for the NUL).
enum {
    ModelNameMax = 127,     // names: layers, joints, textures, children, colliders, programs
    ModelFolderMax = 255,   // the model's folder
    ModelErrorMax = 255,    // the formatted current message
    ModelMaxIds = 512,      // most point ids of one polygon or line read from a file
};

// ---- Enumerations (values as stored and as the .mod words give them) ------------------------

enum ModelImageType : int32_t {
    ModelImageTypeNone = 0,      // no image drawn
    ModelImageTypeDecal = 1,     // "decal": model texture coordinates, nearest filtering
    ModelImageTypeSmooth = 2,    // "smooth": model texture coordinates, linear filtering (default)
    ModelImageTypeReflect = 3,   // "reflect": generated reflection coordinates, alpha blending
    ModelImageTypeAdditive = 4,  // "additive": generated reflection coordinates, additive blending
    ModelImageTypeMirror = 5,    // "mirror": argument only, selects the mirror texture
    ModelImageTypeAlpha = 6,     // "alpha": argument only, selects the alpha texture, keying AlphaMap
    ModelImageTypeCubemap = 7,   // "cubemap": six face textures, cube coordinates
    ModelImageTypeNormal = 8,    // "normal": a height image turned into a normal map
    ModelImageTypeDisplace = 9,  // "displace": stored, never drawn
};

enum ModelImageKeying : int32_t {
    ModelImageKeyingNone = 0,
    ModelImageKeyingInvisibleColor = 1,  // "invisible": alpha 0 where a pixel equals the key colour
    ModelImageKeyingAlphaMap = 2,        // "alpha": alpha from the alpha texture's grey level
};

// 0 means no axis where an axis is optional (the image axes).
enum ModelAxis : int32_t {
    ModelAxisNone = 0,
    ModelAxisX = 1,     // "x"
    ModelAxisY = 2,     // "y"
    ModelAxisZ = 3,     // "z"
    ModelAxisNegX = 4,  // "-x"
    ModelAxisNegY = 5,  // "-y"
    ModelAxisNegZ = 6,  // "-z"
};

enum ModelColliderKind : int32_t {
    ModelColliderKindBox = 1,       // "box"
    ModelColliderKindSphere = 2,    // "sphere"
    ModelColliderKindCapsule = 3,   // "capsule"
    ModelColliderKindCylinder = 4,  // "cylinder"
    ModelColliderKindMesh = 5,      // "mesh"
    ModelColliderKindPlane = 6,     // "plane"
};

enum ModelShaderKind : int32_t {
    ModelShaderKindVertex = 1,  // "vertex"
    ModelShaderKindPixel = 2,   // "pixel"
};

// Order of a cube map's six face buffers.
enum ModelCubeFace : int32_t {
    ModelFaceRight = 0,
    ModelFaceLeft = 1,
    ModelFaceBack = 2,
    ModelFaceFront = 3,
    ModelFaceTop = 4,
    ModelFaceBottom = 5,
};

// ---- Records ---------------------------------------------------------------------------------

struct Model;

// Element of the model's points table (key = point id, 1 upward).
struct ModelPoint {
    float x, y, z;      // model coordinates
    int32_t highlight;  // selection mark; 0 when added
};

// Element of the point colour tables (key = point id): each channel 0 to 1.
struct ModelColour {
    float r, g, b, a;
};

// Element of the point and surface normal tables (key = point id): unit length.
struct ModelNormal {
    float x, y, z;
};

// Element of a joint's weights table (key = point id).
struct ModelWeight {
    int32_t pointId;
    float weight;
};

// One of the three textures of an image slot.
struct ModelTexture {
    char fileName[ModelNameMax + 1];  // relative to the model's folder; a cube map's common prefix
    int32_t width, height;            // pixels
    unsigned char* pixels;            // RGB (RGBA normal map for Normal), owned by the image cache
    unsigned char* rgba;              // keyed or alpha-mapped RGBA copy, shared through the cache, or NULL
    unsigned char* faces[6];          // cube-map faces (ModelCubeFace order), owned by the cache
};

// Element of an image's uvs table (key = point id).
struct ModelUv {
    int32_t pointId;
    float u, v;
};

// What a slot's planar coordinates were projected from: slots of one layer that project the
// same coordinates (same axes over the same polygons, lines and point positions) share one table.
struct ModelUvProjection {
    int32_t pure;        // 1 while the uv table holds exactly the projection below, nothing else
    int32_t uAxis, vAxis;
    int32_t polygons;    // the layer's polygons and lines at the projection
    int32_t lines;
    int32_t pointMoves;  // the model's pointMoves at the projection
};

// Element of a layer's images table (key = slot number, 1 upward).
struct ModelImage {
    int32_t type;                // ModelImageType
    int32_t dirty;               // 1: upload the textures again at the next draw
    ModelTexture mainTexture;
    int32_t uAxis, vAxis;        // ModelAxis of the planar projection; 0 = none
    VantuTable uvs;              // ModelUv by point id; may share its blocks with other slots'
                                 // (image.cpp copies it before any change), so only read it
    ModelUvProjection projection;  // what uvs holds when it is a planar projection
    float strength;              // how strongly the image is drawn
    ModelTexture mirrorTexture;  // drawn on the layer's mirrored copy
    int32_t keying;              // ModelImageKeying
    float invisibleColour[3];    // key colour of keying InvisibleColor, each 0 to 1
    ModelTexture alphaTexture;   // grey image giving the main texture's alpha under AlphaMap
    unsigned int* glNames;       // the renderer's block of six GL texture names; NULL = none
};

// Element of a layer's polygons table (key = polygon id).
struct ModelPolygon {
    int32_t id;             // from the polygon and line id sequence
    int32_t highlight;      // selection mark
    int16_t count;          // number of point ids (3 to 512 from a file)
    int16_t tag;            // 0 to 4; stored only
    int32_t* pointIds;      // count ids in triangle-strip order, in the layer's id blocks
    int32_t firstVertex[4]; // per drawing pass: start in the renderer's arrays; -1 = not placed
};

// Element of a layer's lines table (key = line id).
struct ModelLine {
    int32_t id;          // from the polygon and line id sequence
    int32_t highlight;   // selection mark
    int16_t count;       // 1 to 512
    int16_t tag;         // 0 to 4; stored only
    int32_t* pointIds;   // count ids, in the layer's id blocks
    int32_t firstIndex;  // start in the renderer's arrays; -1 = not placed
};

// Element of a layer's shaders table (key = program name); stored only.
struct ModelShader {
    int32_t kind;                    // ModelShaderKind
    char program[ModelNameMax + 1];
};

// Header of one block of a layer's point ids (the ids follow it); blocks never move, so the
// pointIds of the layer's polygons and lines stay valid until the layer is deleted.
struct ModelIdBlock {
    ModelIdBlock* next;  // the block filled before this one, or NULL
    int32_t used;        // ids handed out
    int32_t capacity;    // ids the block holds
};

// Element of the model's layers table (key = layer name).
struct ModelLayer {
    char name[ModelNameMax + 1];
    float colour[3];         // r, g, b as the layer line gives them
    float alpha;             // 1 at creation; 1 - transparency after a transparency line
    int32_t singleSided;     // back faces culled
    int32_t mirror;          // drawn a second time, mirrored
    int32_t mirrorAxis;      // ModelAxis negated by the mirrored copy; only 1 to 3 mirror
    int32_t transparent;     // drawn blended and depth-sorted; never cleared
    float centre[3];         // middle of the layer's box
    float box[6];            // min x, y, z, max x, y, z over the points of its polygons and lines
    VantuTable polygons;     // ModelPolygon by id
    VantuTable lines;        // ModelLine by id
    VantuTable images;       // ModelImage by slot
    VantuTable pointColours; // ModelColour by point id; takes precedence over the model's
    VantuTable pointNormals; // ModelNormal by point id; takes precedence over the model's
    VantuTable surfaceNormals;  // ModelNormal by point id; stored only
    VantuTable shaders;      // ModelShader by program name; stored only
    int32_t boundsMoves;     // the model's pointMoves when box was last computed over all points
    ModelIdBlock* idBlocks;  // owned: the point ids of its polygons and lines, newest block first
    // Point moves since box was last computed (model/build.cpp): 0 none that matter, 1 liveBox is
    // the box over the points' current positions, 2 a point on the box's boundary moved, so the
    // box is computed again in full, 3 that computation waits for modelSettleLayerBoxes (box and
    // centre are stale until then). box itself changes only when a primitive is added or settled.
    int32_t boundsState;
    float liveBox[6];
    // Slot whose table holds the planar projection last made for each (uAxis, vAxis) pair, axis
    // codes 0 to 6; 0 = none. Checked against the slot's projection before it is shared.
    int32_t planarSlots[7][7];
};

// Element of the model's children table (key = the link's key): the link to one child model.
struct ModelChild {
    char name[ModelNameMax + 1];       // the child's file name without .mod, as written
    int32_t key;                       // from the child link key sequence
    Model* model;                      // owned; NULL until the loader resolves the link
    float translation[3];
    float scale[3];                    // none of them 0
    float rotation[9];                 // 3 x 3, row by row; placement = T x R x S
    int32_t highlight;                 // selection mark; a marked link is visited without drawing
    char jointName[ModelNameMax + 1];  // the joint the child hangs on; empty when none
    float jointWeight;                 // 1.0 from a file
    int32_t instanceSlot;              // slot of its SceneChildInstance; -1 = none
};

// Element of the model's colliders table (key = the shape's key); stored only.
struct ModelCollider {
    char name[ModelNameMax + 1];
    int32_t key;        // from the collision shape key sequence
    int32_t kind;       // ModelColliderKind
    float position[3];
    float size[3];      // none of them 0
    float rotation[9];  // 3 x 3, row by row
    float param1;       // default 1.0
    float param2;       // default 0.0
    float param3;       // 0.0 when the line gives none
    int32_t param4;     // default 1
    int32_t highlight;
};

// Element of the model's joints table (key = joint name); stored only.
struct ModelJoint {
    char name[ModelNameMax + 1];
    float pivot[3];
    float factors[3];                   // each 0 to 1, default 1
    char parentName[ModelNameMax + 1];  // "world" names the implicit root joint
    VantuTable weights;                 // ModelWeight by point id, owned by the joint
    int32_t highlight;
};

// One model: the in-memory form of one .mod file.
struct Model {
    Model* parent;                      // the model whose child link loaded this one; not owned
    int32_t id;                         // from the model id sequence
    float version;                      // 2.0 at creation, 1.0 when reading starts, then the file's
    char folder[ModelFolderMax + 1];    // where textures and child models are looked up
    char baseName[ModelNameMax + 1];    // modelBaseName of the path
    float box[6];                       // min x, y, z, max x, y, z in model coordinates
    VantuTable points;                  // ModelPoint by point id
    VantuTable pointColours;            // ModelColour by point id
    VantuTable pointNormals;            // ModelNormal by point id
    VantuTable surfaceNormals;          // ModelNormal by point id; stored only
    VantuTable joints;                  // ModelJoint by name
    VantuTable layers;                  // ModelLayer by name
    VantuTable children;                // ModelChild by key
    VantuTable colliders;               // ModelCollider by key
    int32_t instanceSlot;               // slot of its SceneInstance; -1 = none
    // Bookkeeping of the construction operations (model/build.cpp), not part of the file's data:
    int32_t pointMoves;                 // times a defined point was moved to another position
    void* pointLayers;                  // owned index: point id -> layers whose primitives use it
    void* pointUses;                    // owned index of point moves: point id -> layers using it
};

// ---- Ids, keys and the current message (one for the whole program) ------------------------------

// The id sequences: model ids, child link keys, collision shape keys, and the ids of polygons and
// lines (one sequence for both). Each runs from 1, is never reused and is shared by every model.
enum ModelSequence {
    ModelSequenceModels,
    ModelSequenceChildren,
    ModelSequenceColliders,
    ModelSequencePrimitives,
    ModelSequenceCount
};
// A sequence ends after handing out INT32_MAX: every later take fails.

// Takes the next value of an id sequence. The value (>= 1), or 0 when the sequence has ended (or
// is not one), with the message "<what> used up" ("model ids", "child link keys", "collision
// shape keys", "polygon and line ids").
int32_t modelTakeId(int sequence);
// The value the next take of the sequence gives; 0 when it has ended or is not one.
int32_t modelNextIdOf(int sequence);

// ---- Operations ---------------------------------------------------------------------------------

// New empty model for the file at path, with the next id; folder NULL derives it from the path.
// NULL for a NULL path (no id used), when memory runs out or when the model ids are used up.
Model* modelCreate(const char* path, Model* parent, const char* folder);
// Frees the model, its child models (deepest first), layers, tables and records. 1; 0 for NULL.
int modelFree(Model* model);
// The model's parent; NULL for NULL or a top-level model.
Model* modelParent(const Model* model);
// The current error message (owned by the module, valid until the next modelSetError), or NULL.
const char* modelLastError();
// Replaces the current message: NULL clears it; otherwise the text is stored with the file name and
// line of the file being read ("%s (file: %s, line: %d)", "%s (line: %d)" or "%s"), cut to 255.
void modelSetError(const char* message);
// Lower-cased file name of path without a three-letter extension, in the shared name buffer
// (a path of at most four characters is answered unchanged). NULL for NULL, empty or 512+ chars.
const char* modelBaseName(const char* path);
// Folder part of path up to and including its last separator ('/' or '\'), letter case kept, in the
// shared name buffer; empty for a path without one. NULL for NULL, empty or 512+ characters.
const char* modelFolderName(const char* path);
// Hook called by the loader after a file has been read; does nothing. 1.
int modelPostParse(Model* model);
// Deletes the layer of that name with its images (cache references released), polygons, lines and
// tables. 1; 0 for a NULL argument or a missing layer (no message).
int modelDeleteLayer(Model* model, const char* name);

// ---- Wiring for the construction operations --------------------------------------------------

// Initialises every table of a new layer (its header cleared to zero before), as the layer's one
// list of tables gives them.
void modelInitLayerTables(ModelLayer* layer);

// ---- Wiring for tests ---------------------------------------------------------------------------

// Every id sequence starts again from 1.
void modelIdsReset();
// The sequence's next value becomes next (0 ends it); a test reaches a sequence's end this way.
void modelIdsSetNext(int sequence, int32_t next);

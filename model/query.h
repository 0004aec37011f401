// Model queries: lookups, the point normals and colours the renderer draws with, bounding boxes
// (also of a whole tree under a matrix), statistics and vertex counts, texture-name lists, and the
// polygon-pass walk of a layer that the renderer draws and the vertex count counts.
#pragma once

#include <cstdint>

#include "model/model.h"
#include "common/matrix.h"

// ---- Lookups -----------------------------------------------------------------

// The layer of that name (exact), or NULL; a name not found sets "layer does not exist".
ModelLayer* modelFindLayer(Model* model, const char* name);
// The joint of that name, or NULL; "world" (the implicit root joint) is never found.
ModelJoint* modelFindJoint(Model* model, const char* name);
// The point of that id, or NULL.
ModelPoint* modelFindPoint(Model* model, int id);
// The point of that id in the model, else the first in its child models (depth first); NULL if none.
ModelPoint* modelFindPointDeep(Model* model, int id);
// -1 when no child record in the model's tree is named `name` (exactly), else the number of child
// records passed before the first that is.
int modelFindChildName(Model* model, const char* name);
// The point's normal (x, y, z): the layer's own (when a layer name is given and found), else the
// model's; NULL when there is none.
const float* modelPointNormal(Model* model, const char* layerName, int id);
// The point's colour (r, g, b, a): the layer's, else the model's, else the layer's colour and alpha;
// without a layer, the model's; else the shared default grey (0.5, 0.5, 0.5, 1). NULL for NULL model.
const float* modelPointColour(Model* model, const char* layerName, int id);
// " name name ..." of the main and mirror textures that hold pixels, over the tree, whole, in a module
// buffer sized to the list and replaced by the next call; NULL when nothing was listed, or (with the
// model error set) when the list's size does not fit in memory.
const char* modelTextureNames(Model* model);

// ---- Boxes -------------------------------------------------------------------

// The model's box becomes the point.
void modelBoxSet(Model* model, float x, float y, float z);
// The model's box grows to take in the point.
void modelBoxExtend(Model* model, float x, float y, float z);
// Widens the model's box by the mirrored points of its mirrored layers. 1; 0 for NULL or a
// missing point (box unchanged).
int modelBoxExtendMirrored(Model* model);
// Recomputes the model's box from its points, mirrored points and children's stored boxes. 1; 0 for NULL.
int modelComputeBox(Model* model);
// Recomputes the layer's box and centre over its polygons' and lines' points. 1; 0 for NULL
// arguments, a missing layer ("layer does not exist"), no primitives or a missing point.
int modelLayerBounds(Model* model, const char* layerName);
// Placement of a child link under matrix (NULL: identity): matrix x T x R x S, from the link's
// translation, 3 x 3 rotation and scale.
void modelChildMatrix(const VantuMatrix* matrix, const ModelChild* child, VantuMatrix* out);
// Box (min x, y, z, max x, y, z) of the model tree under matrix (NULL: identity), finite; zeros for
// NULL model.
void modelBoxUnder(float* out, const Model* model, const VantuMatrix* matrix);
// Extent (max - min on each axis) of modelBoxUnder, at most FLT_MAX.
void modelSize(float* out, const Model* model, const VantuMatrix* matrix);
// Makes two corners of a box just transformed finite (a box that would overflow is clamped): an
// infinite coordinate becomes the largest finite value of its sign; an axis on which either is not
// a number becomes -FLT_MAX in a and FLT_MAX in b. NULL does nothing.
void modelFiniteCorners(float* a, float* b);

// ---- Counts and geometry -----------------------------------------------------

// Number of points; 0 for NULL.
int modelPointCount(Model* model);
// 1 when the model has a collision shape, else 0.
int modelHasCollide(Model* model);
// Number of line records of the layer, or of all layers for a NULL name; 0 for NULL model or a
// missing layer ("layer does not exist").
int modelLineCount(Model* model, const char* layerName);
// Adds up, over the tree, triangles (n - 2 a polygon), segments (n - 1 a line), child models and
// corners (n a polygon); mirrored layers count twice. Outputs are zeroed first; NULL model: unchanged.
void modelStatistics(Model* model, int64_t* triangles, int64_t* segments, int64_t* children,
                     int64_t* corners);
// Vertices the renderer's arrays need for the tree: for each layer, a polygon's points once per
// pass of modelPassWalk that appends (index below modelDrawPasses), each line's points once;
// both twice on a mirrored layer (its mirrored drawing reuses the ranges, so that half is spare).
// A pass the renderer skips at draw time (strength, render options) appends less. 0 for NULL.
int64_t modelVertexCount(Model* model);
// Unit normal of the triangle p0, p1, p2 (clockwise seen from the viewer points to the viewer).
void modelFaceNormal(float* out, const float* p0, const float* p1, const float* p2);
// Scales the vector (x, y, z) to length 1 in place; answers it.
float* modelNormalize(float* v);
// Marks as transparent every layer whose polygons or lines use the point.
void modelMarkBlendLayers(Model* model, int id);

// ---- Polygon passes of a layer -----------------------------------------------
// The one definition of which passes a layer's polygons are drawn in, in drawing order: first an
// untextured base pass (index 0) when slot 1 holds an image (not None) that is not Displace and
// whose strength is below 1; then slots k = 1, 2, ... up to the first k whose slot k + 1 holds no
// image (slot 1 is visited even when empty, so a layer without images gets one untextured pass).
// Slot k gives a pass (index k) with its image, or untextured when the slot is empty, unless the
// layer has images of other types and slot k holds a Displace image; a layer whose images are all
// Displace draws slot k only with the first Displace image in table order. "Other types" are
// noted in table order until modelDisplaceListMax Displace images are met, and a record of type
// None counts as one. Passes of index modelDrawPasses and above are bound but draw, and append, nothing.
// The renderer walks it to draw; modelVertexCount walks it to count.

enum { modelDrawPasses = 4, modelDisplaceListMax = 5 };

struct ModelPassWalk {
    ModelLayer* layer;
    int stage;                  // 0 before the base pass, 1 visiting slots, 2 done
    int slot;                   // the next slot to visit
    int otherTypes;             // an image not of type Displace came before the walk over images stopped
    ModelImage* firstDisplace;  // the first Displace image in table order, or NULL
};

// Starts a walk over the layer's passes (a NULL layer has none).
void modelPassWalkBegin(ModelPassWalk* walk, ModelLayer* layer);
// The next pass: its image (NULL for untextured) and index. 1, or 0 when there are no more.
int modelPassWalkNext(ModelPassWalk* walk, ModelImage** image, int* passIndex);

// ---- Wiring for tests --------------------------------------------------------

// Points taken in by every layer-box computation (modelLayerBounds) since the program started:
// the tests compare it for inputs of n and 4n items to see that the work grows linearly.
long long modelQueryBoundsPoints();

// Model queries: lookups, boxes, counts and the polygon-pass walk of a layer.
#include "model/query.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/sizes.h"
#include "model/each.h"

// ---- Module state --------------------------------------------------------------

namespace {

const float DefaultColour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
float layerColourAnswer[4];       // a layer's own colour and alpha, as modelPointColour answers it
char* textureNames = nullptr;     // modelTextureNames' answer, sized to the list (heap)
long long boundsPoints = 0;       // points taken in by layer-box computations, for the tests

bool noName(const char* name) { return !name || !name[0]; }

}  // namespace

// ---- Lookups -------------------------------------------------------------------

ModelLayer* modelFindLayer(Model* model, const char* name) {
    // A NULL argument is answered without a message; only a name that is looked up and not found
    // replaces the current error message.
    if (!model || !name) return nullptr;
    ModelLayer* layer = static_cast<ModelLayer*>(vantuTableFind(&model->layers, (VantuKey)name));
    if (!layer) modelSetError("layer does not exist");
    return layer;
}

ModelJoint* modelFindJoint(Model* model, const char* name) {
    // "world" names the implicit root joint, so it is refused before the table is searched.
    if (!model || !name || std::strcmp(name, "world") == 0) return nullptr;
    return static_cast<ModelJoint*>(vantuTableFind(&model->joints, (VantuKey)name));
}

ModelPoint* modelFindPoint(Model* model, int id) {
    if (!model) return nullptr;
    return static_cast<ModelPoint*>(vantuTableFind(&model->points, (VantuKey)id));
}

// Searches the model's own points first, then the child models depth-first in table order. Ids may
// repeat between models, and the first match wins. The point's coordinates stay those of the model
// that holds it; no child placement is applied.
ModelPoint* modelFindPointDeep(Model* model, int id) {
    if (!model) return nullptr;
    ModelPoint* point = modelFindPoint(model, id);
    if (point) return point;
    modelEach<ModelChild>(model->children, [&](ModelChild* child) {
        if (!point) point = modelFindPointDeep(child->model, id);
    });
    return point;
}

// Depth-first search of the child records below model; count rises for every record passed.
static bool findChildName(const Model* model, const char* name, int* count) {
    bool found = false;
    modelEach<ModelChild>(model->children, [&](ModelChild* child) {
        // A return leaves only the lambda, not the walk, so this test turns the visits after a
        // match into no-ops and keeps the count from rising further.
        if (found) return;
        if (std::strcmp(child->name, name) == 0) {
            found = true;
            return;
        }
        (*count)++;
        // The record itself was counted before its subtree, which makes the count a position in
        // preorder.
        if (child->model) found = findChildName(child->model, name, count);
    });
    return found;
}

// Answers the zero-based preorder position of the first child record with exactly this name, or
// -1. With children A and C, where A has a child B, the positions are A 0, B 1 and C 2.
int modelFindChildName(Model* model, const char* name) {
    if (!model || !name) return -1;
    int count = 0;
    return findChildName(model, name, &count) ? count : -1;
}

// The layer's own normal takes precedence over the model's. A layer name that does not exist still
// falls back to the model's normal, but modelFindLayer has then set the error message. The answer
// points at x inside the table record, with y and z read as the next two floats.
const float* modelPointNormal(Model* model, const char* layerName, int id) {
    if (!model) return nullptr;
    if (!noName(layerName)) {
        ModelLayer* layer = modelFindLayer(model, layerName);
        if (layer) {
            ModelNormal* own = static_cast<ModelNormal*>(vantuTableFind(&layer->pointNormals, (VantuKey)id));
            if (own) return &own->x;
        }
    }
    ModelNormal* normal = static_cast<ModelNormal*>(vantuTableFind(&model->pointNormals, (VantuKey)id));
    return normal ? &normal->x : nullptr;
}

const float* modelPointColour(Model* model, const char* layerName, int id) {
    if (!model) return nullptr;
    // Looked up before the layer because it serves two cases: it outranks the layer's general
    // colour, and it is the answer when no layer is found.
    ModelColour* modelColour = static_cast<ModelColour*>(vantuTableFind(&model->pointColours, (VantuKey)id));
    if (!noName(layerName)) {
        ModelLayer* layer = modelFindLayer(model, layerName);
        if (layer) {
            ModelColour* own = static_cast<ModelColour*>(vantuTableFind(&layer->pointColours, (VantuKey)id));
            if (own) return &own->r;
            if (modelColour) return &modelColour->r;
            // Neither table has a colour for the point, so the layer's colour and alpha are
            // gathered into one array; the caller expects four consecutive floats.
            layerColourAnswer[0] = layer->colour[0];
            layerColourAnswer[1] = layer->colour[1];
            layerColourAnswer[2] = layer->colour[2];
            layerColourAnswer[3] = layer->alpha;
            return layerColourAnswer;
        }
    }
    return modelColour ? &modelColour->r : DefaultColour;
}

// Calls visit with the file name of every main and mirror texture that holds pixels, over the tree.
template <typename Visit>
static void eachTextureName(const Model* model, Visit& visit) {
    modelEach<ModelLayer>(model->layers, [&](ModelLayer* layer) {
        modelEach<ModelImage>(layer->images, [&](ModelImage* image) {
            if (image->mainTexture.pixels) visit(image->mainTexture.fileName);
            if (image->mirrorTexture.pixels) visit(image->mirrorTexture.fileName);
        });
    });
    modelEach<ModelChild>(model->children, [&](ModelChild* child) {
        if (child->model) eachTextureName(child->model, visit);
    });
}

const char* modelTextureNames(Model* model) {
    if (!model) return nullptr;
    // The list's size first (" name" per texture and the terminator), then the list itself.
    bool any = false, fits = true;
    size_t bytes = 1;
    auto measure = [&](const char* name) {
        any = true;
        size_t entry = 0;
        if (fits) fits = sizeSum(std::strlen(name), 1, &entry) && sizeSum(bytes, entry, &bytes);
    };
    eachTextureName(model, measure);
    if (!any) return nullptr;
    char* list = fits ? static_cast<char*>(std::malloc(bytes)) : nullptr;
    if (!list) {
        modelSetError("texture name list too long");
        return nullptr;
    }
    size_t length = 0;
    auto append = [&](const char* name) {
        size_t n = std::strlen(name);
        list[length] = ' ';
        std::memcpy(list + length + 1, name, n);
        length += n + 1;
    };
    eachTextureName(model, append);
    list[length] = '\0';
    std::free(textureNames);
    textureNames = list;
    return textureNames;
}

// ---- Boxes ---------------------------------------------------------------------

void modelBoxSet(Model* model, float x, float y, float z) {
    if (!model) return;
    // Both corners land on the one point, giving a box of no extent that modelBoxExtend can grow
    // from.
    model->box[0] = model->box[3] = x;
    model->box[1] = model->box[4] = y;
    model->box[2] = model->box[5] = z;
}

// Grows box (min x, y, z, max x, y, z) to take in the point.
static void boxTakeIn(float* box, const float* p) {
    for (int axis = 0; axis < 3; axis++) {
        // The two tests are independent, and a not-a-number coordinate fails both and leaves the
        // box as it was.
        if (p[axis] < box[axis]) box[axis] = p[axis];
        if (p[axis] > box[axis + 3]) box[axis + 3] = p[axis];
    }
}

// The box must already be seeded, normally by modelBoxSet. Extending the zero box of a new model
// would keep the origin inside it.
void modelBoxExtend(Model* model, float x, float y, float z) {
    if (!model) return;
    const float p[3] = {x, y, z};
    boxTakeIn(model->box, p);
}

// Widens box on the mirror axis by the negated coordinates of the ids' points; false for a missing point.
static bool widenMirrored(Model* model, const ModelLayer* layer, const int32_t* ids, int count, float* box) {
    for (int i = 0; i < count; i++) {
        ModelPoint* point = modelFindPoint(model, ids[i]);
        if (!point) return false;
        // Axis codes 1 to 3 become indexes 0 to 2. Other codes do not mirror, yet their points are
        // still looked up, so a missing point fails the call in either case.
        int axis = layer->mirrorAxis - 1;
        if (axis < 0 || axis > 2) continue;
        // Mirroring changes only this coordinate: a point at x = 3 mirrored on x lies at -3, which
        // can only move the x limits.
        float value = -(&point->x)[axis];
        if (value < box[axis]) box[axis] = value;
        if (value > box[axis + 3]) box[axis + 3] = value;
    }
    return true;
}

int modelBoxExtendMirrored(Model* model) {
    if (!model) return 0;
    // The work is done on a copy, so a primitive that names a missing point leaves the model's box
    // unchanged.
    float box[6];
    std::memcpy(box, model->box, sizeof box);
    bool ok = true;
    modelEach<ModelLayer>(model->layers, [&](ModelLayer* layer) {
        if (!ok || !layer->mirror) return;
        modelEach<ModelPolygon>(layer->polygons, [&](ModelPolygon* polygon) {
            if (ok) ok = widenMirrored(model, layer, polygon->pointIds, polygon->count, box);
        });
        modelEach<ModelLine>(layer->lines, [&](ModelLine* line) {
            if (ok) ok = widenMirrored(model, layer, line->pointIds, line->count, box);
        });
    });
    if (!ok) return 0;
    std::memcpy(model->box, box, sizeof box);
    return 1;
}

int modelComputeBox(Model* model) {
    if (!model) return 0;
    // A model without points keeps this zero box until the child boxes are merged below.
    std::memset(model->box, 0, sizeof model->box);
    bool first = true;
    modelEach<ModelPoint>(model->points, [&](ModelPoint* point) {
        // Seeding with the first point, not with zero, keeps the origin out of a box whose points
        // lie elsewhere.
        if (first) modelBoxSet(model, point->x, point->y, point->z);
        first = false;
        modelBoxExtend(model, point->x, point->y, point->z);
    });
    // Runs after the points because it widens the box they gave. If it fails, the box simply stays
    // without the mirrored extent.
    modelBoxExtendMirrored(model);
    float box[6];
    // Merges the child models' boxes. They are read as stored, not computed from points again, so
    // the children's boxes must be up to date before the parent's is computed. The result goes to
    // a local array because model->box is an input here.
    modelBoxUnder(box, model, nullptr);
    std::memcpy(model->box, box, sizeof box);
    return 1;
}

// Takes the ids' points into box, seeding it with the first point when *seeded is false.
static bool boundIds(Model* model, const int32_t* ids, int count, float* box, bool* seeded) {
    for (int i = 0; i < count; i++) {
        ModelPoint* point = modelFindPoint(model, ids[i]);
        if (!point) return false;
        boundsPoints++;
        const float p[3] = {point->x, point->y, point->z};
        if (!*seeded) {
            for (int axis = 0; axis < 3; axis++) box[axis] = box[axis + 3] = p[axis];
            *seeded = true;
        }
        boxTakeIn(box, p);
    }
    return true;
}

int modelLayerBounds(Model* model, const char* layerName) {
    if (!model || !layerName) return 0;
    ModelLayer* layer = modelFindLayer(model, layerName);
    if (!layer) return 0;
    float box[6] = {0, 0, 0, 0, 0, 0};
    bool seeded = false, ok = true;
    modelEach<ModelPolygon>(layer->polygons, [&](ModelPolygon* polygon) {
        if (ok) ok = boundIds(model, polygon->pointIds, polygon->count, box, &seeded);
    });
    modelEach<ModelLine>(layer->lines, [&](ModelLine* line) {
        if (ok) ok = boundIds(model, line->pointIds, line->count, box, &seeded);
    });
    // A missing point, or a layer with no primitive points, leaves the stored box, centre and
    // bounds state untouched.
    if (!ok || !seeded) return 0;
    std::memcpy(layer->box, box, sizeof box);
    layer->boundsState = 0;  // the box is over the current positions again
    // The centre is the minimum plus half the extent: limits 2 and 6 give 2 + 4 * 0.5 = 4.
    for (int axis = 0; axis < 3; axis++)
        layer->centre[axis] = box[axis] + (box[axis + 3] - box[axis]) * 0.5f;
    return 1;
}

void modelChildMatrix(const VantuMatrix* matrix, const ModelChild* child, VantuMatrix* out) {
    if (matrix) vantuMatCopy(matrix, out);
    else vantuMatIdentity(out);
    // Translation, rotation and scale are applied in this order to build T x R x S, so a child's
    // point is scaled first, then rotated, then moved. Changing the order would, for instance,
    // scale the translation as well.
    vantuMatTranslate(out, child->translation[0], child->translation[1], child->translation[2]);
    VantuMatrix rotation;
    vantuMatIdentity(&rotation);
    vantuMatFrom3x3(&rotation, child->rotation);
    vantuMatMultiply(&rotation, out, out);
    vantuMatScale(out, child->scale[0], child->scale[1], child->scale[2]);
}

void modelBoxUnder(float* out, const Model* model, const VantuMatrix* matrix) {
    if (!out) return;
    if (!model) {
        std::memset(out, 0, 6 * sizeof(float));
        return;
    }
    VantuMatrix identity;
    if (!matrix) matrix = vantuMatIdentity(&identity);
    float low[3], high[3], box[6];
    vantuMatTransformPoint(matrix, &model->box[0], low);
    vantuMatTransformPoint(matrix, &model->box[3], high);
    // Must come before the sorting below: fmin and fmax ignore a not-a-number operand and would
    // shrink such an axis to a single value.
    modelFiniteCorners(low, high);
    for (int axis = 0; axis < 3; axis++) {
        // The matrix can swap the corners: a scale of -1 on x turns 1 and 3 into -1 and -3, which
        // are sorted back to -3 and -1.
        box[axis] = std::fmin(low[axis], high[axis]);
        box[axis + 3] = std::fmax(low[axis], high[axis]);
    }
    // A model without points has no extent of its own, so the first child's box replaces the box
    // instead of widening it, and the placeholder origin does not leak in.
    bool present = vantuTableCount(&model->points) > 0;
    modelEach<ModelChild>(model->children, [&](ModelChild* child) {
        VantuMatrix placement;
        modelChildMatrix(matrix, child, &placement);
        float childBox[6];
        // The placement already includes the matrix of the levels above, so the child's box comes
        // back in the caller's space and can be merged directly.
        modelBoxUnder(childBox, child->model, &placement);
        if (!present) {
            std::memcpy(box, childBox, sizeof box);
            present = true;
            return;
        }
        boxTakeIn(box, &childBox[0]);
        boxTakeIn(box, &childBox[3]);
    });
    std::memcpy(out, box, sizeof box);
}

void modelSize(float* out, const Model* model, const VantuMatrix* matrix) {
    if (!out) return;
    float box[6];
    modelBoxUnder(box, model, matrix);
    // Corners at -FLT_MAX and FLT_MAX differ by more than a float can hold; the cap turns that
    // infinity into FLT_MAX.
    for (int axis = 0; axis < 3; axis++) out[axis] = std::fmin(box[axis + 3] - box[axis], FLT_MAX);
}

void modelFiniteCorners(float* a, float* b) {
    if (!a || !b) return;
    for (int axis = 0; axis < 3; axis++) {
        // Tested before the clamp, since fmin of a not-a-number and FLT_MAX gives FLT_MAX and
        // would hide it.
        if (std::isnan(a[axis]) || std::isnan(b[axis])) {
            // Infinities of both signs met: nothing is known of the axis but that it is wide.
            a[axis] = -FLT_MAX;
            b[axis] = FLT_MAX;
            continue;
        }
        // Infinities are brought to the largest finite value of their sign; finite values pass
        // unchanged.
        a[axis] = std::fmax(-FLT_MAX, std::fmin(a[axis], FLT_MAX));
        b[axis] = std::fmax(-FLT_MAX, std::fmin(b[axis], FLT_MAX));
    }
}

// ---- Counts and geometry -------------------------------------------------------

int modelPointCount(Model* model) { return model ? vantuTableCount(&model->points) : 0; }

int modelHasCollide(Model* model) { return model && vantuTableCount(&model->colliders) > 0 ? 1 : 0; }

int modelLineCount(Model* model, const char* layerName) {
    if (!model) return 0;
    // Without a layer name the lines of the model's own layers are summed; child models are left
    // out, and a mirrored layer's lines count once.
    if (noName(layerName)) {
        int count = 0;
        modelEach<ModelLayer>(model->layers, [&](ModelLayer* layer) { count += vantuTableCount(&layer->lines); });
        return count;
    }
    ModelLayer* layer = modelFindLayer(model, layerName);
    return layer ? vantuTableCount(&layer->lines) : 0;
}

static void addStatistics(const Model* model, int64_t* triangles, int64_t* segments, int64_t* children,
                          int64_t* corners) {
    modelEach<ModelLayer>(model->layers, [&](ModelLayer* layer) {
        // A mirrored layer is drawn twice, so its figures double. A strip of 5 points gives 3
        // triangles and 5 corners, or 6 and 10 when mirrored.
        int64_t times = layer->mirror ? 2 : 1;
        modelEach<ModelPolygon>(layer->polygons, [&](ModelPolygon* polygon) {
            *triangles += times * (polygon->count - 2);
            *corners += times * polygon->count;
        });
        // A line of 4 points has 3 segments; a line of one point adds none.
        modelEach<ModelLine>(layer->lines, [&](ModelLine* line) { *segments += times * (line->count - 1); });
    });
    modelEach<ModelChild>(model->children, [&](ModelChild* child) {
        // A link whose model is not loaded adds no geometry but still counts as a child.
        if (child->model) addStatistics(child->model, triangles, segments, children, corners);
        (*children)++;
    });
}

void modelStatistics(Model* model, int64_t* triangles, int64_t* segments, int64_t* children,
                     int64_t* corners) {
    if (!model) return;
    // Totals are gathered locally, so a caller may pass NULL for figures it does not want. With a
    // NULL model the outputs are not written.
    int64_t t = 0, s = 0, c = 0, k = 0;
    addStatistics(model, &t, &s, &c, &k);
    if (triangles) *triangles = t;
    if (segments) *segments = s;
    if (children) *children = c;
    if (corners) *corners = k;
}

static int64_t countVertices(const Model* model) {
    int64_t total = 0;
    modelEach<ModelLayer>(model->layers, [&](ModelLayer* layer) {
        int64_t passes = 0;
        ModelPassWalk walk;
        ModelImage* image;
        int index;
        modelPassWalkBegin(&walk, layer);
        // The walk is the one source of which passes a layer has; passes numbered modelDrawPasses
        // or higher are walked but not counted.
        while (modelPassWalkNext(&walk, &image, &index))
            if (index < modelDrawPasses) passes++;
        int64_t polygonPoints = 0, linePoints = 0;
        modelEach<ModelPolygon>(layer->polygons, [&](ModelPolygon* polygon) { polygonPoints += polygon->count; });
        modelEach<ModelLine>(layer->lines, [&](ModelLine* line) { linePoints += line->count; });
        int64_t times = layer->mirror ? 2 : 1;
        // Polygon points are repeated for each pass, line points are not. With 2 passes, 7 polygon
        // points, 2 line points and mirroring, this is 2 * (2 * 7 + 2) = 32.
        total += times * (passes * polygonPoints + linePoints);
    });
    modelEach<ModelChild>(model->children, [&](ModelChild* child) {
        if (child->model) total += countVertices(child->model);
    });
    return total;
}

int64_t modelVertexCount(Model* model) { return model ? countVertices(model) : 0; }

float* modelNormalize(float* v) {
    if (!v) return v;
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 0.0f)) return v;  // a zero (or not-a-number) vector is left as it is
    float s = 1.0f / length;
    v[0] *= s;
    v[1] *= s;
    v[2] *= s;
    return v;
}

void modelFaceNormal(float* out, const float* p0, const float* p1, const float* p2) {
    if (!out || !p0 || !p1 || !p2) return;
    // Both edges are computed before out is written, so out may be one of the input points.
    float u[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    float v[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    modelNormalize(u);
    modelNormalize(v);
    // This is v x u, so the order of the points sets the side: (0,0,0), (1,0,0), (0,1,0) gives
    // (0,0,-1). When two of the points coincide, the result is a zero vector, which modelNormalize
    // leaves alone.
    out[0] = v[1] * u[2] - v[2] * u[1];
    out[1] = v[2] * u[0] - v[0] * u[2];
    out[2] = v[0] * u[1] - v[1] * u[0];
    modelNormalize(out);
}

static bool usesPoint(const int32_t* ids, int count, int id) {
    for (int i = 0; i < count; i++)
        if (ids[i] == id) return true;
    return false;
}

void modelMarkBlendLayers(Model* model, int id) {
    if (!model) return;
    modelEach<ModelLayer>(model->layers, [&](ModelLayer* layer) {
        // The mark is only ever set here, so a layer that already has it needs no search. Layers
        // of child models are not visited.
        if (layer->transparent) return;
        bool used = false;
        modelEach<ModelPolygon>(layer->polygons, [&](ModelPolygon* polygon) {
            if (!used) used = usesPoint(polygon->pointIds, polygon->count, id);
        });
        modelEach<ModelLine>(layer->lines, [&](ModelLine* line) {
            if (!used) used = usesPoint(line->pointIds, line->count, id);
        });
        if (used) layer->transparent = 1;
    });
}

// ---- Polygon passes of a layer -------------------------------------------------

// The image in slot k of the layer; a record of type None counts as absent.
static ModelImage* slotImage(const ModelLayer* layer, int slot) {
    ModelImage* image = static_cast<ModelImage*>(vantuTableFind(&layer->images, (VantuKey)slot));
    return image && image->type != ModelImageTypeNone ? image : nullptr;
}

void modelPassWalkBegin(ModelPassWalk* walk, ModelLayer* layer) {
    if (!walk) return;
    // Clearing also sets stage 0, no first Displace image and no other types, the state
    // modelPassWalkNext starts from.
    std::memset(walk, 0, sizeof *walk);
    walk->layer = layer;
    walk->slot = 1;
    if (!layer) {
        walk->stage = 2;
        return;
    }
    // The images in table order until five Displace images are met: the first of those, and
    // whether an image of another type (None included) came before the walk stopped.
    int displaced = 0;
    modelEach<ModelImage>(layer->images, [&](ModelImage* image) {
        // Once the limit is reached, later images no longer affect otherTypes either, even if they
        // are of another type.
        if (displaced == modelDisplaceListMax) return;
        if (image->type == ModelImageTypeDisplace) {
            if (!walk->firstDisplace) walk->firstDisplace = image;
            displaced++;
        } else {
            walk->otherTypes = 1;
        }
    });
}

// Each call yields one pass and returns 1, or returns 0 at the end with the outputs untouched.
// Stage 0 decides on the base pass, stage 1 goes through the slots by number, and stage 2 is
// finished.
int modelPassWalkNext(ModelPassWalk* walk, ModelImage** image, int* passIndex) {
    if (!walk || !walk->layer) return 0;
    ModelImage* found = nullptr;
    int index = -1;
    if (walk->stage == 0) {
        walk->stage = 1;
        ModelImage* first = slotImage(walk->layer, 1);
        // An image in slot 1 below full strength needs the plain surface beneath it, yielded as
        // pass 0 with a NULL image. A Smooth image of strength 0.6 in slot 1 and a Decal in slot 2
        // give passes 0, 1 and 2.
        if (first && first->strength < 1.0f && first->type != ModelImageTypeDisplace) index = 0;
    }
    while (index < 0 && walk->stage == 1) {
        int slot = walk->slot;
        ModelImage* current = slotImage(walk->layer, slot);
        // The end is settled before the current slot is judged, so the last slot can still yield a
        // pass. Slots must be consecutive: with images in 1, 2 and 4 the walk ends after 2. The
        // INT32_MAX test keeps slot + 1 from overflowing.
        if (slot == INT32_MAX || !slotImage(walk->layer, slot + 1)) walk->stage = 2;
        else walk->slot = slot + 1;
        // With other types present, Displace slots are passed over; with Displace images alone,
        // only the first of them yields a pass. In a layer without images both sides are NULL and
        // compare equal, so it still gets pass 1 with a NULL image.
        bool draws = walk->otherTypes ? (!current || current->type != ModelImageTypeDisplace)
                                      : current == walk->firstDisplace;
        if (draws) {
            found = current;
            index = slot;
        }
    }
    if (index < 0) return 0;
    if (image) *image = found;
    if (passIndex) *passIndex = index;
    return 1;
}

// ---- Wiring for tests --------------------------------------------------------

long long modelQueryBoundsPoints() { return boundsPoints; }

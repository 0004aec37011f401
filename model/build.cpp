// Model construction: layers, points, colours, normals, polygons and lines, transparency, shaders,
// joints and weights, child links and collision shapes.
#include "model/build.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "model/each.h"
#include "model/load.h"
#include "model/query.h"
#include "common/strings.h"

// ---- Module state ------------------------------------------------------------

// Index of point uses kept in Model::pointLayers: point id -> slots (in the model's layers table)
// of the layers whose polygons or lines use the point and that were not yet marked transparent.
// Built at the first model-level colour that needs it, then kept up to date by every new
// primitive, so marking costs only the uses of the point since the last mark.
struct PointLayerIndex {
    std::unordered_map<int32_t, std::vector<int32_t>> layersOfPoint;
};

// Index of point uses kept in Model::pointUses for point moves: point id -> slots of every layer
// whose polygons or lines use it. Built at the first move of a point while some layer has
// primitives, then kept up to date by every new primitive; dropped when a layer is deleted.
struct PointSpot {
    float x, y, z;
};
struct PointUseIndex {
    std::unordered_map<int32_t, std::vector<int32_t>> layersOfPoint;
    // For each layer whose box waits (by slot): where the points it uses stood at its last
    // primitive, for those moved since (by point id).
    std::unordered_map<int32_t, std::unordered_map<int32_t, PointSpot>> earlier;
};

// A layer's boundsState when its box and centre wait to be computed in full over the positions its
// points had at its last primitive (see updateLayerBounds).
enum { BoundsWaiting = 3 };

// ---- Helpers -----------------------------------------------------------------

static int hasLayerName(const char* layer) { return layer && layer[0]; }

// The layer a per-point value goes to: *found is the named layer, or NULL for an empty or absent
// name (the model's own table). False when a name is given and no layer has it.
static bool valueLayer(Model* model, const char* layer, ModelLayer** found) {
    *found = nullptr;
    if (!hasLayerName(layer)) return true;
    *found = modelFindLayer(model, layer);
    return *found != nullptr;
}

static int fitsName(const char* name) { return strlen(name) <= ModelNameMax; }

static float clampUnit(float v) {
    if (v > 1.0f) return 1.0f;
    if (!(v >= 0.0f)) return 0.0f;  // below 0 or not a number
    return v;
}

// A new record of size bytes, cleared, under a key just taken from one of the key sequences.
// NULL when the sequence is used up (key below 1) or the table cannot grow.
static void* addClearedRecord(VantuTable* table, int32_t key, size_t size) {
    if (key < 1) return nullptr;
    void* record = vantuTableAdd(table, key);
    if (record) memset(record, 0, size);
    return record;
}

static void layerCentre(ModelLayer* layer) {
    for (int axis = 0; axis < 3; axis++) {
        float lo = layer->box[axis];
        float hi = layer->box[axis + 3];
        layer->centre[axis] = lo + (hi - lo) * 0.5f;
    }
}

// Room for count point ids in the layer's id blocks (a new block when the newest one is full:
// twice the size of the last, from 256 up to 4096 ids, or count if more). NULL when memory runs out.
static int32_t* takeIds(ModelLayer* layer, int32_t count) {
    ModelIdBlock* block = layer->idBlocks;
    if (!block || block->capacity - block->used < count) {
        int32_t capacity = block ? block->capacity * 2 : 256;
        if (capacity > 4096) capacity = 4096;
        if (capacity < count) capacity = count;
        ModelIdBlock* fresh = (ModelIdBlock*)malloc(sizeof(ModelIdBlock) + (size_t)capacity * sizeof(int32_t));
        if (!fresh) return nullptr;
        fresh->next = block;
        fresh->used = 0;
        fresh->capacity = capacity;
        layer->idBlocks = fresh;
        block = fresh;
    }
    int32_t* ids = (int32_t*)(block + 1) + block->used;
    block->used += count;
    return ids;
}

// Gives back the ids just taken by takeIds for a primitive that was not made.
static void returnIds(ModelLayer* layer, int32_t count) { layer->idBlocks->used -= count; }

// Notes that the layer in slot uses the points ids.
static void noteUses(PointLayerIndex* index, int32_t slot, int32_t count, const int32_t* ids) {
    for (int32_t i = 0; i < count; i++) {
        std::vector<int32_t>& slots = index->layersOfPoint[ids[i]];
        if (slots.empty() || slots.back() != slot) slots.push_back(slot);
    }
}

// Notes the uses of a new primitive in the point-use index, when the model has one.
static void indexPrimitive(Model* model, const ModelLayer* layer, int32_t count, const int32_t* ids) {
    PointLayerIndex* index = (PointLayerIndex*)model->pointLayers;
    if (!index || layer->transparent) return;
    int32_t slot = vantuTableIndexOf(&model->layers, (VantuKey)layer->name, 0);
    if (slot >= 0) noteUses(index, slot, count, ids);
}

// Notes every use of the layer in slot (walked by slot, leaving the tables' cursors alone).
static void indexLayer(PointLayerIndex* index, const ModelLayer* layer, int32_t slot) {
    for (int32_t at = 0; at < layer->polygons.capacity; at++) {
        const ModelPolygon* polygon = (const ModelPolygon*)vantuTableAt(&layer->polygons, at, 0);
        if (polygon) noteUses(index, slot, polygon->count, polygon->pointIds);
    }
    for (int32_t at = 0; at < layer->lines.capacity; at++) {
        const ModelLine* line = (const ModelLine*)vantuTableAt(&layer->lines, at, 0);
        if (line) noteUses(index, slot, line->count, line->pointIds);
    }
}

// Notes the uses of a new primitive in the move index, when the model has one.
static void indexPrimitiveUses(Model* model, const ModelLayer* layer, int32_t count, const int32_t* ids) {
    PointUseIndex* index = (PointUseIndex*)model->pointUses;
    if (!index) return;
    int32_t slot = vantuTableIndexOf(&model->layers, (VantuKey)layer->name, 0);
    if (slot < 0) return;
    for (int32_t i = 0; i < count; i++) {
        std::vector<int32_t>& slots = index->layersOfPoint[ids[i]];
        if (slots.empty() || slots.back() != slot) slots.push_back(slot);
    }
}

// The move index of the model, built over every layer when it has none; NULL when no layer has
// primitives yet (nothing to index) or memory runs out.
static PointUseIndex* pointUses(Model* model) {
    if (model->pointUses) return (PointUseIndex*)model->pointUses;
    bool any = false;
    for (int32_t slot = 0; slot < model->layers.capacity && !any; slot++) {
        ModelLayer* layer = (ModelLayer*)vantuTableAt(&model->layers, slot, 0);
        any = layer && (vantuTableCount(&layer->polygons) > 0 || vantuTableCount(&layer->lines) > 0);
    }
    if (!any) return nullptr;
    PointUseIndex* index = new (std::nothrow) PointUseIndex;
    if (!index) return nullptr;
    model->pointUses = index;
    for (int32_t slot = 0; slot < model->layers.capacity; slot++) {
        ModelLayer* layer = (ModelLayer*)vantuTableAt(&model->layers, slot, 0);
        if (!layer) continue;
        modelEach<ModelPolygon>(layer->polygons, [&](ModelPolygon* polygon) {
            indexPrimitiveUses(model, layer, polygon->count, polygon->pointIds);
        });
        modelEach<ModelLine>(layer->lines, [&](ModelLine* line) {
            indexPrimitiveUses(model, layer, line->count, line->pointIds);
        });
    }
    return index;
}

// Swaps the positions noted in spots with the points' current ones (twice gives them back).
static void swapSpots(Model* model, std::unordered_map<int32_t, PointSpot>* spots) {
    if (!spots) return;
    for (auto& entry : *spots) {
        ModelPoint* point = (ModelPoint*)vantuTableFind(&model->points, entry.first);
        if (!point) continue;
        PointSpot now = {point->x, point->y, point->z};
        point->x = entry.second.x, point->y = entry.second.y, point->z = entry.second.z;
        entry.second = now;
    }
}

// Computes the box of a waiting layer (slot in the model's layers) over its points as they stood at
// its last primitive: one pass over its primitives, however many moves and primitives came since
// it started waiting.
static void settleLayer(Model* model, ModelLayer* layer, int32_t slot) {
    if (layer->boundsState != BoundsWaiting) return;
    PointUseIndex* index = (PointUseIndex*)model->pointUses;
    std::unordered_map<int32_t, PointSpot>* moved = nullptr;
    if (index) {
        auto found = index->earlier.find(slot);
        if (found != index->earlier.end()) moved = &found->second;
    }
    swapSpots(model, moved);
    modelLayerBounds(model, layer->name);
    swapSpots(model, moved);
    // Points moved since that primitive may lie anywhere: the next primitive's box is computed in full.
    layer->boundsState = moved && !moved->empty() ? 2 : 0;
    if (moved) index->earlier.erase(slot);
}

// settleLayer for every layer but the one in slot skip.
static void settleLayersBut(Model* model, int32_t skip) {
    for (int32_t slot = 0; slot < model->layers.capacity; slot++) {
        ModelLayer* layer = (ModelLayer*)vantuTableAt(&model->layers, slot, 0);
        if (layer && slot != skip) settleLayer(model, layer, slot);
    }
}

static bool finite3(const float* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// A used point moved from `from` to `to`: each layer that uses it keeps the box over its points'
// current positions in liveBox, which only a point on the box's boundary can shrink; such a move
// (or one without an index to tell the layers) leaves the box to be computed again in full.
static void notePointMove(Model* model, int32_t id, const float* from, const float* to) {
    PointUseIndex* index = pointUses(model);
    if (!index) {
        // Nothing can note where the points stood: waiting boxes are computed now, before the move.
        settleLayersBut(model, -1);
        for (int32_t slot = 0; slot < model->layers.capacity; slot++) {
            ModelLayer* layer = (ModelLayer*)vantuTableAt(&model->layers, slot, 0);
            if (layer) layer->boundsState = 2;
        }
        return;
    }
    auto found = index->layersOfPoint.find(id);
    if (found == index->layersOfPoint.end()) return;
    for (int32_t slot : found->second) {
        ModelLayer* layer = (ModelLayer*)vantuTableAt(&model->layers, slot, 0);
        if (!layer || layer->boundsState == 2) continue;
        if (layer->boundsState == BoundsWaiting) {
            index->earlier[slot].emplace(id, PointSpot{from[0], from[1], from[2]});  // the first move counts
            continue;
        }
        if (layer->boundsState == 0) {
            memcpy(layer->liveBox, layer->box, sizeof layer->liveBox);
            layer->boundsState = 1;
        }
        float* box = layer->liveBox;
        bool boundary = !finite3(from) || !finite3(to);
        for (int axis = 0; axis < 3 && !boundary; axis++)
            boundary = from[axis] == box[axis] || from[axis] == box[axis + 3];
        if (boundary) {
            layer->boundsState = 2;
            continue;
        }
        for (int axis = 0; axis < 3; axis++) {
            if (to[axis] < box[axis]) box[axis] = to[axis];
            if (to[axis] > box[axis + 3]) box[axis + 3] = to[axis];
        }
    }
}

// ---- Point-use index ---------------------------------------------------------

void modelMarkPointLayers(Model* model, int32_t id) {
    if (!model) return;
    PointLayerIndex* index = (PointLayerIndex*)model->pointLayers;
    if (!index) {
        // Without a layer that could be marked there is nothing to index yet (a file's colours of
        // the model come before its layers), and new primitives need not be noted.
        int markable = 0;
        for (int32_t slot = 0; slot < model->layers.capacity && !markable; slot++) {
            ModelLayer* layer = (ModelLayer*)vantuTableAt(&model->layers, slot, 0);
            markable = layer && !layer->transparent &&
                       (vantuTableCount(&layer->polygons) > 0 || vantuTableCount(&layer->lines) > 0);
        }
        if (!markable) return;
        index = new (std::nothrow) PointLayerIndex;
        if (!index) {
            modelMarkBlendLayers(model, id);
            return;
        }
        int32_t capacity = model->layers.capacity;
        for (int32_t slot = 0; slot < capacity; slot++) {
            ModelLayer* layer = (ModelLayer*)vantuTableAt(&model->layers, slot, 0);
            if (layer && !layer->transparent) indexLayer(index, layer, slot);
        }
        model->pointLayers = index;
    }
    auto found = index->layersOfPoint.find(id);
    if (found == index->layersOfPoint.end()) return;
    for (int32_t slot : found->second) {
        ModelLayer* layer = (ModelLayer*)vantuTableAt(&model->layers, slot, 0);
        if (layer) layer->transparent = 1;
    }
    // Those layers stay transparent; only later uses can mark further layers.
    index->layersOfPoint.erase(found);
}

void modelSettleLayerBoxes(Model* model) {
    if (model) settleLayersBut(model, -1);
}

void modelFreePointLayers(Model* model) {
    if (!model) return;
    delete (PointLayerIndex*)model->pointLayers;
    model->pointLayers = nullptr;
    delete (PointUseIndex*)model->pointUses;
    model->pointUses = nullptr;
}

void modelForgetPointLayers(Model* model, int32_t layerSlot) {
    if (!model || layerSlot < 0) return;
    // The move index is made again at the next move, without the deleted layer; the positions it
    // noted for waiting boxes are used first.
    settleLayersBut(model, layerSlot);
    delete (PointUseIndex*)model->pointUses;
    model->pointUses = nullptr;
    PointLayerIndex* index = (PointLayerIndex*)model->pointLayers;
    if (!index) return;
    for (auto& entry : index->layersOfPoint) {
        std::vector<int32_t>& slots = entry.second;
        for (size_t i = 0; i < slots.size();) {
            if (slots[i] == layerSlot) slots.erase(slots.begin() + (long)i);
            else i++;
        }
    }
}

// ---- Layers and points -------------------------------------------------------

int modelAddLayer(Model* model, const char* name, float r, float g, float b, int32_t singleSided,
                  int32_t mirror, int32_t mirrorAxis) {
    if (!model || !name) return 0;
    if (modelFindLayer(model, name)) {
        modelSetError("duplicate layer name not allowed");
        return 0;
    }
    modelSetError(nullptr);
    // A cut name would no longer be found by the lines that name the layer.
    if (!fitsName(name)) return 0;
    if (!modelLoadChargeRecord(&model->layers)) return 0;
    ModelLayer* layer = (ModelLayer*)vantuTableAdd(&model->layers, (VantuKey)name);
    if (!layer) return 0;
    memset(layer, 0, sizeof *layer);
    vantuStrCopy(name, layer->name);
    layer->colour[0] = r;
    layer->colour[1] = g;
    layer->colour[2] = b;
    layer->alpha = 1.0f;
    layer->singleSided = singleSided;
    layer->mirror = mirror;
    layer->mirrorAxis = mirrorAxis;
    modelInitLayerTables(layer);
    layer->boundsMoves = model->pointMoves;
    return 1;
}

int modelAddPoint(Model* model, int32_t id, float x, float y, float z) {
    if (!model || id < 1) return 0;
    ModelPoint* point = (ModelPoint*)vantuTableFind(&model->points, id);
    if (point) {
        // The layers that use the point learn of the move (their boxes may change).
        if (point->x != x || point->y != y || point->z != z) {
            model->pointMoves++;
            const float from[3] = {point->x, point->y, point->z}, to[3] = {x, y, z};
            notePointMove(model, id, from, to);
            point = (ModelPoint*)vantuTableFind(&model->points, id);
        }
    } else {
        if (!modelLoadCharge(ModelLoadPoints, 1)) return 0;
        point = (ModelPoint*)vantuTableAdd(&model->points, id);
        if (!point) return 0;
    }
    point->x = x;
    point->y = y;
    point->z = z;
    point->highlight = 0;
    if (vantuTableCount(&model->points) == 1) modelBoxSet(model, x, y, z);
    modelBoxExtend(model, x, y, z);
    return 1;
}

// Sets the colour in the layer's table, or the model's when layer is NULL; the point exists.
static int setColour(Model* model, ModelLayer* layer, int32_t id, float r, float g, float b, float a) {
    int blends = !(a >= 1.0f);  // below 1 or not a number
    VantuTable* table;
    if (layer) {
        if (blends) layer->transparent = 1;
        table = &layer->pointColours;
    } else {
        if (blends) modelMarkPointLayers(model, id);
        table = &model->pointColours;
    }
    ModelColour* colour = (ModelColour*)vantuTableAdd(table, id);
    if (!colour) return 0;
    colour->r = clampUnit(r);
    colour->g = clampUnit(g);
    colour->b = clampUnit(b);
    colour->a = clampUnit(a);
    return 1;
}

// A colour is only given to a point that exists.
static bool colourPointExists(Model* model, int32_t id) {
    if (modelFindPoint(model, id)) return true;
    modelSetError("colour defined for an undefined point");
    return false;
}

int modelSetColour(Model* model, const char* layer, int32_t id, float r, float g, float b, float a) {
    if (!model || id < 1 || !colourPointExists(model, id)) return 0;
    ModelLayer* found = nullptr;
    if (!valueLayer(model, layer, &found)) return 0;
    return setColour(model, found, id, r, g, b, a);
}

int modelSetColourTo(Model* model, ModelLayer* layer, int32_t id, float r, float g, float b, float a) {
    if (!model || !layer || id < 1 || !colourPointExists(model, id)) return 0;
    return setColour(model, layer, id, r, g, b, a);
}

// Sets the normal in the layer's table of that kind, or the model's when layer is NULL.
static int setNormal(Model* model, ModelLayer* layer, int32_t kind, int32_t id, float x, float y, float z) {
    VantuTable* table;
    if (layer) table = kind == 1 ? &layer->surfaceNormals : &layer->pointNormals;
    else table = kind == 1 ? &model->surfaceNormals : &model->pointNormals;
    ModelNormal* normal = (ModelNormal*)vantuTableAdd(table, id);
    if (!normal) return 0;
    float v[3] = {x, y, z};
    if (std::isnan(x) || std::isnan(y) || std::isnan(z)) {
        v[0] = 0.0f;
        v[1] = 0.0f;
        v[2] = 1.0f;
    }
    modelNormalize(v);
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2]) ||
        (v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f)) {
        // A zero or infinite vector has no direction; such a normal points along z.
        v[0] = 0.0f;
        v[1] = 0.0f;
        v[2] = 1.0f;
    }
    normal->x = v[0];
    normal->y = v[1];
    normal->z = v[2];
    return 1;
}

int modelSetNormal(Model* model, const char* layer, int32_t kind, int32_t id, float x, float y, float z) {
    if (!model || id < 1) return 0;
    ModelLayer* found = nullptr;
    if (!valueLayer(model, layer, &found)) return 0;
    return setNormal(model, found, kind, id, x, y, z);
}

int modelSetNormalTo(Model* model, ModelLayer* layer, int32_t kind, int32_t id, float x, float y, float z) {
    if (!model || !layer || id < 1) return 0;
    return setNormal(model, layer, kind, id, x, y, z);
}

// ---- Polygons and lines ------------------------------------------------------

// Grows the layer's box by the points of a new primitive. Where that could give another box than
// the one over all the layer's primitives (a point on its boundary has moved since, or the first
// polygon joins a layer of lines, so the box's seed point changes), the box waits instead: it is
// computed once, over the positions as they are now, when modelSettleLayerBoxes asks for it, so a
// run of such primitives costs one pass, not one each. Other moves since give the box over the
// current positions that notePointMove kept.
static void updateLayerBounds(Model* model, ModelLayer* layer, int32_t count, void* const* points,
                              int wasEmpty, int firstPolygonAfterLines) {
    if (!wasEmpty && (layer->boundsState == 2 || layer->boundsState == BoundsWaiting || firstPolygonAfterLines)) {
        layer->boundsState = BoundsWaiting;
        layer->boundsMoves = model->pointMoves;
        // The positions are the ones of this primitive now: the earlier ones noted no longer count.
        PointUseIndex* index = (PointUseIndex*)model->pointUses;
        if (index && !index->earlier.empty())
            index->earlier.erase(vantuTableIndexOf(&model->layers, (VantuKey)layer->name, 0));
        return;
    }
    if (!wasEmpty && layer->boundsState == 1) memcpy(layer->box, layer->liveBox, sizeof layer->box);
    layer->boundsState = 0;
    int32_t start = 0;
    if (wasEmpty) {
        const ModelPoint* first = (const ModelPoint*)points[0];
        layer->box[0] = layer->box[3] = first->x;
        layer->box[1] = layer->box[4] = first->y;
        layer->box[2] = layer->box[5] = first->z;
        layer->boundsMoves = model->pointMoves;
        start = 1;
    }
    for (int32_t i = start; i < count; i++) {
        const ModelPoint* point = (const ModelPoint*)points[i];
        const float p[3] = {point->x, point->y, point->z};
        for (int axis = 0; axis < 3; axis++) {
            if (p[axis] < layer->box[axis]) layer->box[axis] = p[axis];
            if (p[axis] > layer->box[axis + 3]) layer->box[axis + 3] = p[axis];
        }
    }
    layerCentre(layer);
}

// One algorithm for polygons and lines: the record goes into the layer's polygons or lines table.
static int addPrimitive(Model* model, ModelLayer* layer, int32_t count, const int32_t* ids, int32_t tag,
                        int isPolygon) {
    if (!model || !layer) return 0;
    // The count is stored in 16 bits; a polygon needs a triangle.
    if (!ids || count < (isPolygon ? 3 : 1) || count > INT16_MAX) return 0;
    // The points are looked up once; no point is added while the record is made, so the
    // addresses stay valid.
    void* stackPoints[ModelMaxIds];
    std::vector<void*> heapPoints;
    void** points = stackPoints;
    if (count > ModelMaxIds) {
        heapPoints.resize((size_t)count);
        points = heapPoints.data();
    }
    if (!vantuTableFindValues(&model->points, count, ids, points)) return 0;
    if (tag < 0 || tag > 4) return 0;
    if (modelNextIdOf(ModelSequencePrimitives) < 1) return modelTakeId(ModelSequencePrimitives);
    if (!modelLoadCharge(ModelLoadPrimitives, 1)) return 0;
    int32_t id = modelNextIdOf(ModelSequencePrimitives);
    int32_t* copy = takeIds(layer, count);
    if (!copy) return 0;
    for (int32_t i = 0; i < count; i++) copy[i] = ids[i];
    int32_t polygons = vantuTableCount(&layer->polygons);
    int wasEmpty = polygons == 0 && vantuTableCount(&layer->lines) == 0;
    int firstPolygonAfterLines = isPolygon && polygons == 0 && !wasEmpty;
    // Cleared by type, so that each clearing is of a known size (a few stores, not a loop).
    void* record = isPolygon ? addClearedRecord(&layer->polygons, id, sizeof(ModelPolygon))
                             : addClearedRecord(&layer->lines, id, sizeof(ModelLine));
    if (!record) {
        returnIds(layer, count);
        return 0;
    }
    if (isPolygon) {
        ModelPolygon* polygon = (ModelPolygon*)record;
        polygon->id = id;
        polygon->count = (int16_t)count;
        polygon->tag = (int16_t)tag;
        polygon->pointIds = copy;
        for (int pass = 0; pass < 4; pass++) polygon->firstVertex[pass] = -1;
    } else {
        ModelLine* line = (ModelLine*)record;
        line->id = id;
        line->count = (int16_t)count;
        line->tag = (int16_t)tag;
        line->pointIds = copy;
        line->firstIndex = -1;
    }
    modelTakeId(ModelSequencePrimitives);
    if (layer->mirror) {
        int axis = layer->mirrorAxis - 1;
        for (int32_t i = 0; i < count; i++) {
            const ModelPoint* point = (const ModelPoint*)points[i];
            float p[3] = {point->x, point->y, point->z};
            if (axis >= 0 && axis < 3) p[axis] = -p[axis];
            modelBoxExtend(model, p[0], p[1], p[2]);
        }
    }
    indexPrimitive(model, layer, count, ids);
    if (model->pointUses) indexPrimitiveUses(model, layer, count, ids);
    updateLayerBounds(model, layer, count, points, wasEmpty, firstPolygonAfterLines);
    return id;
}

// The named layer of the model, or NULL ("layer does not exist" when the name is not one).
static ModelLayer* namedLayer(Model* model, const char* layer) {
    return model && layer ? modelFindLayer(model, layer) : nullptr;
}

int modelAddPolygon(Model* model, const char* layer, int32_t count, const int32_t* ids, int32_t tag) {
    return addPrimitive(model, namedLayer(model, layer), count, ids, tag, 1);
}

int modelAddLine(Model* model, const char* layer, int32_t count, const int32_t* ids, int32_t tag) {
    return addPrimitive(model, namedLayer(model, layer), count, ids, tag, 0);
}

int modelAddPolygonTo(Model* model, ModelLayer* layer, int32_t count, const int32_t* ids, int32_t tag) {
    return addPrimitive(model, layer, count, ids, tag, 1);
}

int modelAddLineTo(Model* model, ModelLayer* layer, int32_t count, const int32_t* ids, int32_t tag) {
    return addPrimitive(model, layer, count, ids, tag, 0);
}

// ---- Layer settings ----------------------------------------------------------

int modelSetTransparency(Model* model, const char* layer, float t) {
    if (!model || !layer) return 0;
    if (!(t >= 0.0f && t <= 1.0f)) return 0;
    ModelLayer* found = modelFindLayer(model, layer);
    if (!found) return 0;
    found->alpha = 1.0f - t;
    if (found->alpha != 1.0f) found->transparent = 1;
    return 1;
}

int modelAddShader(Model* model, const char* layer, const char* kind, const char* program) {
    if (!model || !layer || !kind || !program) return 0;
    ModelLayer* found = modelFindLayer(model, layer);
    if (!found) return 0;
    int32_t shaderKind;
    if (strcmp(kind, "pixel") == 0) shaderKind = ModelShaderKindPixel;
    else if (strcmp(kind, "vertex") == 0) shaderKind = ModelShaderKindVertex;
    else return 0;
    if (!fitsName(program)) return 0;
    if (!vantuTableFind(&found->shaders, (VantuKey)program) && !modelLoadChargeRecord(&found->shaders)) return 0;
    ModelShader* shader = (ModelShader*)vantuTableAdd(&found->shaders, (VantuKey)program);
    if (!shader) return 0;
    shader->kind = shaderKind;
    vantuStrCopy(program, shader->program);
    return 1;
}

// ---- Joints and weights ------------------------------------------------------

int modelSetJoint(Model* model, const char* name, float x, float y, float z, const char* parent,
                  float a, float b, float c) {
    if (!model || !name || !parent) return 0;
    if (strcmp(parent, name) == 0) {
        modelSetError("Bad joint parent");
        return 0;
    }
    if (!fitsName(name) || !fitsName(parent)) return 0;
    const float factors[3] = {clampUnit(a), clampUnit(b), clampUnit(c)};
    ModelJoint* joint = modelFindJoint(model, name);
    if (!joint) {
        // "world" is never found by modelFindJoint but may already stand in the table: its entry
        // is made again, so its (always empty) weights table is released first.
        ModelJoint* stored = (ModelJoint*)vantuTableFind(&model->joints, (VantuKey)name);
        if (stored) vantuTableFree(&stored->weights);
        if (!stored && !modelLoadChargeRecord(&model->joints)) return 0;
        joint = stored ? stored : (ModelJoint*)vantuTableAdd(&model->joints, (VantuKey)name);
        if (!joint) return 0;
        memset(joint, 0, sizeof *joint);
        vantuStrCopy(name, joint->name);
        vantuTableInit(&joint->weights, sizeof(ModelWeight), VantuKeyValue);
    }
    vantuStrCopy(parent, joint->parentName);
    joint->pivot[0] = x;
    joint->pivot[1] = y;
    joint->pivot[2] = z;
    for (int i = 0; i < 3; i++) joint->factors[i] = factors[i];
    return 1;
}

int modelSetWeight(Model* model, const char* joint, int32_t id, float w) {
    if (!model || !joint) return 0;
    ModelJoint* found = modelFindJoint(model, joint);
    if (!found) {
        modelSetError("cannot find joint");
        return 0;
    }
    if (w != 0.0f && !std::isnan(w)) {
        ModelWeight* weight = (ModelWeight*)vantuTableAdd(&found->weights, id);
        if (!weight) return 0;
        weight->pointId = id;
        weight->weight = w;
    } else {
        vantuTableRemove(&found->weights, id);
    }
    return 1;
}

// ---- Child links and collision shapes ----------------------------------------

static int validExtent(const float* v) {
    for (int i = 0; i < 3; i++) {
        if (v[i] == 0.0f || std::isnan(v[i])) return 0;
    }
    return 1;
}

int modelAddChild(Model* model, Model* child, const char* name, const float* translation,
                  const float* scale, const float* rotation, const char* joint, float weight) {
    if (!model || !name || !translation || !scale || !rotation) return 0;
    if (!validExtent(scale) || !fitsName(name)) return 0;
    if (joint && !fitsName(joint)) return 0;
    if (modelNextIdOf(ModelSequenceChildren) < 1) return modelTakeId(ModelSequenceChildren);
    int32_t key = modelNextIdOf(ModelSequenceChildren);
    ModelChild* link = (ModelChild*)addClearedRecord(&model->children, key, sizeof(ModelChild));
    if (!link) return 0;
    vantuStrCopy(name, link->name);
    link->key = key;
    link->model = child;
    memcpy(link->translation, translation, sizeof link->translation);
    memcpy(link->scale, scale, sizeof link->scale);
    memcpy(link->rotation, rotation, sizeof link->rotation);
    if (joint) vantuStrCopy(joint, link->jointName);
    link->jointWeight = weight;
    link->instanceSlot = -1;
    modelTakeId(ModelSequenceChildren);
    return key;
}

int modelAddCollide(Model* model, const char* name, int32_t kind, const float* position,
                    const float* size, const float* rotation, float param1, float param2,
                    float param3, int32_t param4) {
    if (!model || !name || !position || !size || !rotation) return 0;
    if (!validExtent(size) || !fitsName(name)) return 0;
    if (modelNextIdOf(ModelSequenceColliders) < 1) return modelTakeId(ModelSequenceColliders);
    int32_t key = modelNextIdOf(ModelSequenceColliders);
    ModelCollider* shape = (ModelCollider*)addClearedRecord(&model->colliders, key, sizeof(ModelCollider));
    if (!shape) return 0;
    vantuStrCopy(name, shape->name);
    shape->key = key;
    shape->kind = kind;
    memcpy(shape->position, position, sizeof shape->position);
    memcpy(shape->size, size, sizeof shape->size);
    memcpy(shape->rotation, rotation, sizeof shape->rotation);
    shape->param1 = param1;
    shape->param2 = param2;
    shape->param3 = param3;
    shape->param4 = param4;
    modelTakeId(ModelSequenceColliders);
    return key;
}

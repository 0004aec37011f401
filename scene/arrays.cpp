// Strips, lines and vertex arrays: the shared client-side arrays, their capture and drawing,
// and the generated reflection and cube-map coordinates.
#include "scene/arrays.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/each.h"
#include "model/load.h"
#include "model/model.h"
#include "model/query.h"
#include "scene/gl.h"
#include "scene/context.h"
#include "common/matrix.h"
#include "common/sizes.h"
#include "common/table.h"
#include "platform/platform.h"

// ---- Module state --------------------------------------------------------------

// Scratch buffer of generated coordinates (three floats a vertex): 32 entries at first use, then
// exactly as many as the longest run met; never shrinks.
static std::vector<float> reflectScratch;
// Firsts and counts of one multi-strip draw call, kept as large as the largest table drawn.
static std::vector<GLint> runFirsts;
static std::vector<GLsizei> runCounts;
// Triangle-list indices of one run of strips, rebuilt for each run drawn.
static std::vector<GLuint> runIndices;

static const float GreyColour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
// Vertices the rebuilds left to the next frames to capture again (the models whose draw caches
// they reset) or copied into new storage, for the tests.
static long long refillVertices = 0;

// ---- Rebuild -------------------------------------------------------------------
// A rebuild costs what the newly registered models cost: each registry entry keeps its model's
// counts from the first rebuild after its registration, the arrays are re-allocated only when
// they must grow (geometrically, so a kit loaded part by part allocates a few times in all) or
// when they would hold four times what is needed, and a model's draw caches are reset only when
// something may have set them since. What the capture frames placed stays where it is (copied
// along into new storage), so the frame after a load captures the new model alone, unless the
// arrays could not hold the old captures beside the new model (a model was closed since): then
// every model is captured again.

namespace {
// The vertex arrays live in one large block and the line arrays in another, each array of the
// block `stride` entries long (the room rounded up to 16, so every array starts on a 64-byte
// boundary). A block's pages come from the system as the capture frame first writes them.
const int VertexWidths[5] = {3, 4, 3, 2, 2};  // positions, colours, normals, uvs, reflection uvs
const int LineWidths[2] = {3, 4};             // line positions, line colours

struct ArraySet {
    float* positions = nullptr;
    float* colors = nullptr;
    float* normals = nullptr;
    float* uvs = nullptr;
    float* reflectUvs = nullptr;
    float* linePositions = nullptr;
    float* lineColors = nullptr;
    int64_t vertexRoom = 0;  // entries the vertex block was made for
    int64_t lineRoom = 0;    // entries the line block was made for
};

// Bytes of a block of `room` entries of arrays of those widths (floats an entry); 0 for a room
// outside 1 to sceneMaxVertices.
size_t blockBytes(int64_t room, const int* widths, int n) {
    if (room <= 0 || room > sceneMaxVertices) return 0;
    size_t stride = ((size_t)room + 15) & ~(size_t)15, floats = 0, bytes = 0;
    for (int i = 0; i < n; i++) {
        size_t one = 0;
        if (!sizeProduct(stride, (size_t)widths[i], &one) || !sizeSum(floats, one, &floats))
            return 0;
    }
    return sizeProduct(floats, sizeof(float), &bytes) ? bytes : 0;
}

// Makes a block of `room` entries and points arrays[i] at its array i. 1; 0 (arrays untouched)
// for a room outside 1 to sceneMaxVertices or no memory.
int blockMake(int64_t room, const int* widths, int n, float** arrays) {
    size_t bytes = blockBytes(room, widths, n);
    float* block = bytes ? (float*)platformLargeBlock(bytes) : nullptr;
    if (!block) return 0;
    size_t stride = ((size_t)room + 15) & ~(size_t)15, at = 0;
    for (int i = 0; i < n; i++) {
        arrays[i] = block + at;
        at += stride * (size_t)widths[i];
    }
    return 1;
}

void arraysFree(ArraySet* s) {
    if (s->positions) platformLargeBlockFree(s->positions, blockBytes(s->vertexRoom, VertexWidths, 5));
    if (s->linePositions)
        platformLargeBlockFree(s->linePositions, blockBytes(s->lineRoom, LineWidths, 2));
    *s = ArraySet();
}

// Exchanges the scene's five vertex arrays (and their room) with the set's.
void swapVertexArrays(SceneContext* scene, ArraySet* s) {
    std::swap(scene->positions, s->positions);
    std::swap(scene->colors, s->colors);
    std::swap(scene->normals, s->normals);
    std::swap(scene->uvs, s->uvs);
    std::swap(scene->reflectUvs, s->reflectUvs);
    int64_t room = scene->vertexStorage;
    scene->vertexStorage = (int32_t)s->vertexRoom;
    s->vertexRoom = room;
}

// Exchanges the scene's two line arrays (and their room) with the set's.
void swapLineArrays(SceneContext* scene, ArraySet* s) {
    std::swap(scene->linePositions, s->linePositions);
    std::swap(scene->lineColors, s->lineColors);
    int64_t room = scene->lineVertexStorage;
    scene->lineVertexStorage = (int32_t)s->lineRoom;
    s->lineRoom = room;
}

// The room to allocate for `need` entries when `storage` are allocated now: the same room when it
// fits and is not four times too large; else twice the old room (at most the ceiling), at least
// `need`; exactly `need` when shrinking.
int64_t arraysRoom(int64_t need, int64_t storage) {
    if (need <= storage && need * 4 >= storage) return storage;
    if (need < storage) return need;
    int64_t grown = storage * 2 > sceneMaxVertices ? (int64_t)sceneMaxVertices : storage * 2;
    return grown > need ? grown : need;
}

// The model's counts in its registry entry, taken once.
void arraysCount(SceneEntry* e) {
    if (e->counted) return;
    int64_t triangles = 0, segments = 0, children = 0, corners = 0;
    modelStatistics(e->model, &triangles, &segments, &children, &corners);
    e->vertices = modelVertexCount(e->model);
    // The normals display gives every corner of a strip a line of two vertices (a strip of k >= 3
    // points gets k lines); three more a model, as before, for a model without polygons.
    e->lineVertices = 2 * corners + 3;
    e->counted = 1;
}
}  // namespace

SceneContext* sceneAllocArrays(SceneContext* scene) {
    if (!scene) return nullptr;
    // Count first, so that a refusal changes nothing.
    int64_t vertices = 0, lineVertices = 0;
    modelEach<SceneEntry>(scene->registry, [&](SceneEntry* e) {
        if (e->overlay || !e->model || vertices > sceneMaxVertices) return;
        arraysCount(e);
        vertices += e->vertices;
        lineVertices += e->lineVertices;
    });
    if (vertices > sceneMaxVertices) {
        char message[160];
        snprintf(message, sizeof message, "model too large to draw: more than %d vertices",
                 (int)sceneMaxVertices);
        modelSetError(message);
        return nullptr;
    }
    // The normals display only shows fewer lines when its arrays are short.
    if (lineVertices > sceneMaxVertices) lineVertices = sceneMaxVertices;

    // New arrays where the old ones do not do; the old ones stay until all the new ones exist.
    ArraySet fresh;
    int64_t vertexRoom = vertices > 0 ? arraysRoom(vertices, scene->vertexStorage) : 0;
    int64_t lineRoom = lineVertices > 0 ? arraysRoom(lineVertices, scene->lineVertexStorage) : 0;
    bool newVertices = vertices > 0 && (vertexRoom != scene->vertexStorage || !scene->positions);
    bool newLines = lineVertices > 0 && (lineRoom != scene->lineVertexStorage || !scene->linePositions);
    bool ok = true;
    if (newVertices) {
        float* a[5];
        ok = blockMake(vertexRoom, VertexWidths, 5, a) != 0;
        if (ok) {
            fresh.positions = a[0], fresh.colors = a[1], fresh.normals = a[2], fresh.uvs = a[3];
            fresh.reflectUvs = a[4];
            fresh.vertexRoom = vertexRoom;
        }
    }
    if (ok && newLines) {
        float* a[2];
        ok = blockMake(lineRoom, LineWidths, 2, a) != 0;
        if (ok) {
            fresh.linePositions = a[0], fresh.lineColors = a[1];
            fresh.lineRoom = lineRoom;
        }
    }
    if (!ok) {
        arraysFree(&fresh);
        modelSetError("no memory for the vertex arrays");
        return nullptr;
    }

    // The captures kept: the vertices used so far, when they and the new models (the entries not
    // yet cleared since their registration) fit the arrays together, and no model was closed since
    // the last rebuild (its captures would stay counted among them while an earlier model not yet
    // drawn still needs its room).
    int64_t fresher = 0;
    modelEach<SceneEntry>(scene->registry, [&](SceneEntry* e) {
        if (!e->overlay && e->model && !e->cacheClean) fresher += e->vertices;
    });
    int64_t keep = scene->positions && scene->vertexCount > 0 ? scene->vertexCount : 0;
    if (scene->capturesStale || keep + fresher > vertices) keep = 0;
    scene->capturesStale = 0;
    // Every primitive not kept is to be captured again. Models whose caches nothing could have set
    // since they were last reset (no capture since the last rebuild) are skipped.
    bool used = scene->drawCachesUsed != 0;
    modelEach<SceneEntry>(scene->registry, [&](SceneEntry* e) {
        if (e->overlay || !e->model) return;
        if (!e->cacheClean || (used && keep == 0)) {
            modelResetDrawCache(e->model);
            refillVertices += e->vertices;
        }
        e->cacheClean = 1;
    });
    if (keep == 0) scene->drawCachesUsed = 0;

    // The new arrays go in, with the kept captures copied along, and the old ones they replace
    // are freed with the set.
    if (newVertices && keep > 0) {
        float* from[5] = {scene->positions, scene->colors, scene->normals, scene->uvs, scene->reflectUvs};
        float* to[5] = {fresh.positions, fresh.colors, fresh.normals, fresh.uvs, fresh.reflectUvs};
        for (int i = 0; i < 5; i++) memcpy(to[i], from[i], (size_t)keep * (size_t)VertexWidths[i] * sizeof(float));
        refillVertices += keep;
    }
    if (newVertices || vertices == 0) swapVertexArrays(scene, &fresh);
    if (newLines || lineVertices == 0) swapLineArrays(scene, &fresh);
    arraysFree(&fresh);

    SceneGLApi* gl = sceneGL();
    if (vertices > 0) {
        gl->vertexPointer(3, GL_FLOAT, 0, scene->positions);
        gl->colorPointer(4, GL_FLOAT, 0, scene->colors);
        gl->normalPointer(GL_FLOAT, 0, scene->normals);
        gl->texCoordPointer(2, GL_FLOAT, 0, scene->uvs);
    }
    gl->disableClientState(GL_VERTEX_ARRAY);
    gl->disableClientState(GL_COLOR_ARRAY);
    gl->disableClientState(GL_NORMAL_ARRAY);
    gl->disableClientState(GL_TEXTURE_COORD_ARRAY);

    scene->vertexCount = (int32_t)keep;
    scene->vertexCapacity = (int32_t)vertices;
    scene->vertexFill = 1;
    scene->lineVertexCount = 0;
    scene->lineVertexCapacity = (int32_t)lineVertices;
    scene->lineFill = 1;
    return scene;
}

void sceneFreeArrays(SceneContext* scene) {
    if (!scene) return;
    ArraySet old;
    swapVertexArrays(scene, &old);
    swapLineArrays(scene, &old);
    arraysFree(&old);
    scene->vertexFill = scene->vertexCount = scene->vertexCapacity = 0;
    scene->lineFill = scene->lineVertexCount = scene->lineVertexCapacity = 0;
}

// ---- Appends -------------------------------------------------------------------

int32_t scenePushVertex(SceneContext* scene, float x, float y, float z, float r, float g, float b,
                        float a, float nx, float ny, float nz, float u, float v) {
    if (!scene->vertexFill || !scene->positions) return sceneVertexRefused;
    if (scene->vertexCount >= scene->vertexCapacity) {
        printf("woops vert limit reached = %d\n", scene->vertexCapacity);
        return sceneVertexRefused;
    }
    int32_t i = scene->vertexCount;
    float* p = scene->positions + (size_t)i * 3;
    p[0] = x, p[1] = y, p[2] = z;
    float* c = scene->colors + (size_t)i * 4;
    c[0] = r, c[1] = g, c[2] = b, c[3] = a;
    float* n = scene->normals + (size_t)i * 3;
    n[0] = nx, n[1] = ny, n[2] = nz;
    float* t = scene->uvs + (size_t)i * 2;
    t[0] = u, t[1] = v;
    scene->vertexCount++;
    return i;
}

int32_t scenePushLineVertex(SceneContext* scene, float x, float y, float z, float r, float g,
                            float b) {
    if (!scene->lineFill || !scene->linePositions) return sceneVertexRefused;
    if (scene->lineVertexCount >= scene->lineVertexCapacity) {
        printf("woops normal limit reached = %d\n", scene->lineVertexCapacity);
        scene->lineFill = 0;
        return sceneVertexRefused;
    }
    int32_t i = scene->lineVertexCount;
    float* p = scene->linePositions + (size_t)i * 3;
    p[0] = x, p[1] = y, p[2] = z;
    float* c = scene->lineColors + (size_t)i * 4;
    c[0] = r, c[1] = g, c[2] = b, c[3] = 1.0f;
    scene->lineVertexCount++;
    return i;
}

// ---- Capture -------------------------------------------------------------------

namespace {
enum CoordSource { CoordNone, CoordModel, CoordSphere, CoordCube };

CoordSource coordSource(const ModelImage* image) {
    if (!image) return CoordNone;
    switch (image->type) {
        case ModelImageTypeDecal:
        case ModelImageTypeSmooth: return CoordModel;
        case ModelImageTypeCubemap: return CoordCube;
        default: return CoordSphere;
    }
}

// True when the pass of this image is skipped whatever the polygon.
bool passSkipped(const SceneContext* scene, const ModelImage* image) {
    if (!image) return false;
    if (image->strength < 0.0001f) return true;
    CoordSource src = coordSource(image);
    return (src == CoordSphere || src == CoordCube) && image->strength < 1.0f &&
           !scene->options.reflect;
}

// True when [first, first + count) lies wholly inside the filled part of the arrays.
bool rangeFilled(const SceneContext* scene, int32_t first, int32_t count) {
    return first >= 0 && count > 0 && (int64_t)first + count <= scene->vertexCount;
}

// A table's elements in the order vantuTableFirst / vantuTableNext give, without a call per
// element and without moving the table's cursor: walk slots 0 to slotWalkEnd - 1 and take
// slotWalkAt of each (NULL for a free slot). When the elements fill the first slots (no free slot
// among them, as in a table nothing was removed from) the walk goes straight through the storage.
struct SlotWalk {
    const VantuTable* table;
    int32_t end;     // slots to visit
    bool dense;      // slots 0 to end - 1 are all in use
    unsigned char* storage;  // the table's elements, taken at the start
    size_t elementSize;
};

void slotWalkBegin(SlotWalk* w, const VantuTable* t) {
    int32_t n = vantuTableCount(t);
    w->table = t;
    // The last element by position is in slot n - 1 only when no slot below it is free.
    w->dense = n > 0 && vantuTableAt(t, n - 1, 1) == vantuTableAt(t, n - 1, 0);
    w->end = w->dense ? n : (t->storage ? t->capacity : 0);
    w->storage = t->storage;
    w->elementSize = (size_t)t->elementSize;
}

inline void* slotWalkAt(const SlotWalk* w, int32_t slot) {
    if (!w->dense) {
        const VantuTable* t = w->table;
        if (t->keyKind != VantuKeyValue) return vantuTableAt(t, slot, 0);
        if (!((const VantuKeySlot*)t->keySlots)[slot].used) return nullptr;
    }
    return w->storage + (size_t)slot * w->elementSize;
}

// Finds elements of a table keyed by point id by slot rather than by key. A table whose keys run
// one after the other from slot 0 (points and their records added in id order, the usual case)
// holds key k in slot k less the first key, and no key outside that run: the slot is worked out
// and no key slot is read. Otherwise the points of a polygon mostly follow the order in which
// their records were added, so the slot of the last hit moved by the difference of the ids (the
// key plus the last hit's slot less its key) is tried first and checked against its key slot;
// only a miss asks the table's index. The table's blocks are taken when the cursor is made:
// nothing changes the tables while a pass is captured.
struct SlotCursor {
    const VantuTable* table;       // NULL: nothing to find
    const VantuKeySlot* keys;      // the table's key slots
    const unsigned char* storage;  // its elements
    uint64_t capacity;             // its slots (the run's length for a run); 0 without a table
    size_t elementSize;
    int64_t offset;                // slot less key: of the run, or of the last hit
    bool run;                      // the keys run from slot 0: no key slot is read
};

void cursorInit(SlotCursor* c, const VantuTable* table) {
    c->table = table && table->keyKind == VantuKeyValue && vantuTableCount(table) > 0 ? table : nullptr;
    c->keys = c->table ? (const VantuKeySlot*)c->table->keySlots : nullptr;
    c->storage = c->table ? c->table->storage : nullptr;
    c->capacity = c->table ? (uint64_t)c->table->capacity : 0;
    c->elementSize = c->table ? (size_t)c->table->elementSize : 0;
    c->offset = 0;
    int64_t firstKey = 0;
    int32_t slots = 0;
    // Without a table the empty run answers every key at once.
    c->run = !c->table || vantuTableKeyRun(c->table, &firstKey, &slots);
    if (c->run && c->table) c->capacity = (uint64_t)slots, c->offset = -firstKey;
}

// The element of that key, or NULL when there is none (or no table).
inline const void* cursorFind(SlotCursor* c, int32_t key) {
    int64_t slot = (int64_t)key + c->offset;
    if (c->run) return (uint64_t)slot < c->capacity ? c->storage + (size_t)slot * c->elementSize : nullptr;
    if ((uint64_t)slot >= c->capacity || !c->keys[slot].used || c->keys[slot].key != key) {
        slot = vantuTableIndexOf(c->table, key, 0);
        if (slot < 0) return nullptr;
        c->offset = slot - key;
    }
    return c->storage + (size_t)slot * c->elementSize;
}

// What the vertices of one pass, or of one layer's line records, are made from, looked up once
// and not per vertex: the model's points; the normal and colour tables that modelPointNormal and
// modelPointColour search for the layer of that name (the layer's own, then the model's); the
// image's uvs. Per vertex only the point id is looked up in them.
struct CaptureSource {
    SlotCursor points;
    SlotCursor layerNormals;   // empty when not lit or the layer has none
    SlotCursor modelNormals;   // empty when not lit or the model has none
    bool lit;                  // normals are looked up (lighting on)
    bool coloured;             // per-point colours (colors on), else grey
    SlotCursor layerColours;
    SlotCursor modelColours;
    float fallback[4];         // colour of a point without one: the layer's, or grey
    SlotCursor uvs;            // empty unless the image takes the model's coordinates
    bool scaleAlpha;           // an image pass: alpha scaled by the strength
    float strength;
    bool plainColour;          // no colour table applies: every vertex has `colour`
    float colour[4];           // then the fallback (or grey) with the pass's alpha
};

// withNormals false: for line records, which carry no normals.
void captureSourceInit(CaptureSource* s, SceneContext* scene, Model* model, ModelLayer* layer,
                       ModelImage* image, bool withNormals) {
    s->lit = withNormals && scene->options.lighting != 0;
    s->coloured = scene->options.colors != 0;
    memcpy(s->fallback, GreyColour, sizeof s->fallback);
    // The layer the queries would find by the layer's name (searched only when a query would be
    // made, so a missing layer sets its message as the queries would).
    ModelLayer* named = nullptr;
    if ((s->lit || s->coloured) && layer->name[0]) named = modelFindLayer(model, layer->name);
    cursorInit(&s->points, &model->points);
    cursorInit(&s->layerNormals, s->lit && named ? &named->pointNormals : nullptr);
    cursorInit(&s->modelNormals, s->lit ? &model->pointNormals : nullptr);
    cursorInit(&s->layerColours, s->coloured && named ? &named->pointColours : nullptr);
    cursorInit(&s->modelColours, s->coloured ? &model->pointColours : nullptr);
    if (s->coloured && named) {
        s->fallback[0] = named->colour[0];
        s->fallback[1] = named->colour[1];
        s->fallback[2] = named->colour[2];
        s->fallback[3] = named->alpha;
    }
    cursorInit(&s->uvs, coordSource(image) == CoordModel ? &image->uvs : nullptr);
    s->scaleAlpha = image != nullptr;
    s->strength = image ? image->strength : 1.0f;
    s->plainColour = !s->layerColours.table && !s->modelColours.table;
    const float* c = s->coloured ? s->fallback : GreyColour;
    float a = c[3];
    if (s->scaleAlpha) a = a - (1.0f - s->strength) * a;
    s->colour[0] = c[0], s->colour[1] = c[1], s->colour[2] = c[2], s->colour[3] = a;
}

// The point's colour as modelPointColour gives it for the layer (grey with colours off).
const float* sourceColour(CaptureSource* s, int32_t id) {
    if (!s->coloured) return GreyColour;
    const ModelColour* c = (const ModelColour*)cursorFind(&s->layerColours, id);
    if (!c) c = (const ModelColour*)cursorFind(&s->modelColours, id);
    return c ? &c->r : s->fallback;
}

// Where an element's values start: after the point id of a ModelUv, else at its start.
template <class Element>
constexpr size_t valuesAt() {
    return std::is_same<Element, ModelUv>::value ? offsetof(ModelUv, u) : 0;
}

// A cursor as makeVertex reads it: copy puts the first `Floats` values of the key's element in
// out, or answers false (out untouched) when there is none.
template <class Element>
struct CursorValues {
    SlotCursor* cursor;
    template <int Floats>
    bool copy(int32_t key, float* out) const {
        const unsigned char* e = (const unsigned char*)cursorFind(cursor, key);
        if (!e) return false;
        memcpy(out, e + valuesAt<Element>(), Floats * sizeof(float));
        return true;
    }
};

// A cursor over a run of keys, held by value for the length of a pass's capture so that it stays
// in registers, its element type known; copy answers as CursorValues's does.
template <class Element>
struct HeldRun {
    const unsigned char* storage;
    uint64_t slots;
    int64_t offset;

    explicit HeldRun(const SlotCursor& c) : storage(c.storage), slots(c.capacity), offset(c.offset) {}

    template <int Floats>
    bool copy(int32_t key, float* out) const {
        uint64_t slot = (uint64_t)((int64_t)key + offset);
        if (slot >= slots) return false;
        memcpy(out, storage + slot * sizeof(Element) + valuesAt<Element>(), Floats * sizeof(float));
        return true;
    }
};

// One vertex of a polygon pass: position, normal (the layer's, else the model's, else (0, 0, 1);
// the normal cursors are empty when unlit), colour with the pass's alpha (`plain` when no colour
// table applies), and the model's uv when the image takes them (else (0, 0)), each copied
// straight from the model's record to where it goes. The flags leave out lookups in tables a pass
// does not have.
template <bool LayerNormals, bool ModelNormals, bool ColourTables, bool ModelUvs, class Points,
          class Normals, class Uvs>
inline void makeVertex(CaptureSource* s, int32_t id, const Points& points,
                       const Normals& layerNormals, const Normals& modelNormals, const Uvs& uvs,
                       const float* plain, float* p, float* c, float* n, float* uv) {
    static const float Up[3] = {0.0f, 0.0f, 1.0f};
    if (!points.template copy<3>(id, p)) p[0] = 0.0f, p[1] = 0.0f, p[2] = 0.0f;
    if (!(LayerNormals && layerNormals.template copy<3>(id, n)) &&
        !(ModelNormals && modelNormals.template copy<3>(id, n)))
        memcpy(n, Up, sizeof Up);
    if (ColourTables && !s->plainColour) {
        const float* colour = sourceColour(s, id);
        float a = colour[3];
        if (s->scaleAlpha) a = a - (1.0f - s->strength) * a;
        float v[4] = {colour[0], colour[1], colour[2], a};
        memcpy(c, v, sizeof v);
    } else {
        memcpy(c, plain, 4 * sizeof(float));
    }
    if (!(ModelUvs && uvs.template copy<2>(id, uv))) uv[0] = 0.0f, uv[1] = 0.0f;
}

// One vertex of a polygon pass through the source's cursors, whatever tables it has.
inline void sourceVertex(CaptureSource* s, int32_t id, float* p, float* c, float* n, float* uv) {
    makeVertex<true, true, true, true>(
        s, id, CursorValues<ModelPoint>{&s->points}, CursorValues<ModelNormal>{&s->layerNormals},
        CursorValues<ModelNormal>{&s->modelNormals}, CursorValues<ModelUv>{&s->uvs}, s->colour, p,
        c, n, uv);
}

// Appends a polygon's points for one pass; its first index, or -1 when any point was refused.
// A polygon that fits is written straight into the arrays; one that does not goes vertex by
// vertex through scenePushVertex, which refuses (and reports) at the limit. The reflection uvs
// are not written: a pass that draws with them fills its range first.
int32_t capturePolygon(SceneContext* scene, CaptureSource* source, ModelPolygon* polygon) {
    scene->drawCachesUsed = 1;
    int32_t count = polygon->count;
    if (scene->vertexFill && scene->positions && count > 0 &&
        (int64_t)scene->vertexCount + count <= scene->vertexCapacity) {
        int32_t first = scene->vertexCount;
        size_t k = (size_t)first;
        float* p = scene->positions + k * 3;
        float* c = scene->colors + k * 4;
        float* n = scene->normals + k * 3;
        float* uv = scene->uvs + k * 2;
        for (int32_t i = 0; i < count; i++, p += 3, c += 4, n += 3, uv += 2)
            sourceVertex(source, polygon->pointIds[i], p, c, n, uv);
        scene->vertexCount += count;
        return first;
    }
    int32_t first = sceneVertexRefused;
    for (int32_t i = 0; i < count; i++) {
        float p[3], c[4], n[3], uv[2];
        sourceVertex(source, polygon->pointIds[i], p, c, n, uv);
        int32_t index = scenePushVertex(scene, p[0], p[1], p[2], c[0], c[1], c[2], c[3], n[0],
                                        n[1], n[2], uv[0], uv[1]);
        if (index == sceneVertexRefused) return sceneVertexRefused;
        if (i == 0) first = index;
    }
    return first;
}

// Captures the polygon for this pass when the arrays are filling and it has no range yet; the
// source is made on the first such polygon of the pass.
void captureIfNeeded(SceneContext* scene, CaptureSource* source, bool* sourceReady, Model* model,
                     ModelLayer* layer, ModelPolygon* polygon, ModelImage* image,
                     int32_t passIndex) {
    if (!scene->vertexFill || polygon->firstVertex[passIndex] != -1) return;
    if (!*sourceReady) {
        captureSourceInit(source, scene, model, layer, image, true);
        *sourceReady = true;
    }
    polygon->firstVertex[passIndex] = capturePolygon(scene, source, polygon);
}

// True when the cursor is a run (or empty) over elements of that type, as a held run takes it.
template <class Element>
bool holdable(const SlotCursor& c) {
    return c.run && (!c.table || c.elementSize == sizeof(Element));
}

// The polygons a pass's capture placed, as the walk that draws would gather them: when `whole`,
// every polygon of the layer was captured by it, one range after the other, so they are one run
// of n polygons (their ranges in the run arrays) with these triangles, ending at `end`.
struct CapturedRun {
    bool whole = false;
    size_t n = 0;
    int32_t triangles = 0;
    bool allTriangles = true;
    int32_t end = -1;
};

// Captures, in slot order, every polygon of the walk from `slot` on that has no range for the
// pass, as captureIfNeeded would one by one, for a source whose point, normal and uv tables are
// runs, of one shape: which normal tables it has (none when unlit), whether a colour table
// applies, whether the image takes the model's uvs. Made for every shape, so that nothing is
// asked per vertex about tables the pass does not have. A polygon that does not fit goes to
// capturePolygon. The ranges it places go into firsts and counts as well; *run says whether they
// are all the walk has from `slot` on (a polygon that already had a range, or went to
// capturePolygon, says not).
template <bool LayerNormals, bool ModelNormals, bool ColourTables, bool ModelUvs>
void captureRuns(SceneContext* scene, CaptureSource* s, const SlotWalk& walk, int32_t slot,
                 int32_t passIndex, GLint* firsts, GLsizei* counts, CapturedRun* run) {
    const HeldRun<ModelPoint> points(s->points);
    const HeldRun<ModelNormal> layerNormals(s->layerNormals), modelNormals(s->modelNormals);
    const HeldRun<ModelUv> uvs(s->uvs);
    const float plain[4] = {s->colour[0], s->colour[1], s->colour[2], s->colour[3]};
    scene->drawCachesUsed = 1;
    // The vertex count is held too (capturePolygon is given it): what the loop holds is its own,
    // out of reach of its stores.
    int32_t next = scene->vertexCount;
    const int64_t capacity = scene->vertexCapacity;
    // Where the next vertex goes: it only moves on, and is taken again after a polygon that went
    // to capturePolygon.
    float *p = nullptr, *c = nullptr, *n = nullptr, *uv = nullptr;
    if (scene->positions) {
        size_t k = (size_t)next;
        p = scene->positions + k * 3, c = scene->colors + k * 4;
        n = scene->normals + k * 3, uv = scene->uvs + k * 2;
    }
    const SlotWalk w = walk;
    bool whole = true;
    size_t placed = 0;
    int32_t triangles = 0;
    bool allTriangles = true;
    for (; slot < w.end; slot++) {
        ModelPolygon* polygon = (ModelPolygon*)(w.dense ? w.storage + (size_t)slot * w.elementSize
                                                        : slotWalkAt(&w, slot));
        if (!polygon) continue;
        if (polygon->firstVertex[passIndex] != -1) {
            whole = false;
            continue;
        }
        int32_t count = polygon->count;
        if (!p || count <= 0 || (int64_t)next + count > capacity) {
            whole = false;
            scene->vertexCount = next;
            polygon->firstVertex[passIndex] = capturePolygon(scene, s, polygon);
            next = scene->vertexCount;
            if (p) {
                size_t k = (size_t)next;
                p = scene->positions + k * 3, c = scene->colors + k * 4;
                n = scene->normals + k * 3, uv = scene->uvs + k * 2;
            }
            continue;
        }
        const int32_t* ids = polygon->pointIds;
        for (int32_t i = 0; i < count; i++, p += 3, c += 4, n += 3, uv += 2)
            makeVertex<LayerNormals, ModelNormals, ColourTables, ModelUvs>(
                s, ids[i], points, layerNormals, modelNormals, uvs, plain, p, c, n, uv);
        polygon->firstVertex[passIndex] = next;
        firsts[placed] = next;
        counts[placed] = count;
        placed++;
        triangles += count - 2;
        if (count != 3) allTriangles = false;
        next += count;
    }
    scene->vertexCount = next;
    run->whole = whole;
    run->n = placed;
    run->triangles = triangles;
    run->allTriangles = allTriangles;
    run->end = next;
}

// Captures every polygon of the walk without a range for the pass (in the capture frame), the
// source made at the first of them: through captureRuns when its tables are runs, else polygon
// by polygon. *run tells when the ranges placed (in firsts and counts) are all the walk has.
void capturePass(SceneContext* scene, Model* model, ModelLayer* layer, ModelImage* image,
                 const SlotWalk& walk, int32_t passIndex, GLint* firsts, GLsizei* counts,
                 CapturedRun* run) {
    run->whole = false;
    if (!scene->vertexFill) return;
    int32_t slot = 0;
    bool rangesBefore = false;  // a polygon ahead of the first to capture has a range already
    for (; slot < walk.end; slot++) {
        const ModelPolygon* polygon = (const ModelPolygon*)slotWalkAt(&walk, slot);
        if (!polygon) continue;
        if (polygon->firstVertex[passIndex] == -1) break;
        rangesBefore = true;
    }
    if (slot == walk.end) return;
    CaptureSource source;
    captureSourceInit(&source, scene, model, layer, image, true);
    bool layerNormals = source.lit && source.layerNormals.table;
    bool modelNormals = source.lit && source.modelNormals.table;
    if (holdable<ModelPoint>(source.points) && holdable<ModelNormal>(source.layerNormals) &&
        holdable<ModelNormal>(source.modelNormals) && holdable<ModelUv>(source.uvs)) {
        typedef void (*Capture)(SceneContext*, CaptureSource*, const SlotWalk&, int32_t, int32_t,
                                GLint*, GLsizei*, CapturedRun*);
        static const Capture Captures[16] = {
            captureRuns<false, false, false, false>, captureRuns<false, false, false, true>,
            captureRuns<false, false, true, false>,  captureRuns<false, false, true, true>,
            captureRuns<false, true, false, false>,  captureRuns<false, true, false, true>,
            captureRuns<false, true, true, false>,   captureRuns<false, true, true, true>,
            captureRuns<true, false, false, false>,  captureRuns<true, false, false, true>,
            captureRuns<true, false, true, false>,   captureRuns<true, false, true, true>,
            captureRuns<true, true, false, false>,   captureRuns<true, true, false, true>,
            captureRuns<true, true, true, false>,    captureRuns<true, true, true, true>,
        };
        int shape = (layerNormals ? 8 : 0) | (modelNormals ? 4 : 0) |
                    (source.plainColour ? 0 : 2) | (source.uvs.table ? 1 : 0);
        Captures[shape](scene, &source, walk, slot, passIndex, firsts, counts, run);
        run->whole = run->whole && !rangesBefore;
        return;
    }
    bool ready = true;
    for (; slot < walk.end; slot++) {
        ModelPolygon* polygon = (ModelPolygon*)slotWalkAt(&walk, slot);
        if (polygon) captureIfNeeded(scene, &source, &ready, model, layer, polygon, image, passIndex);
    }
}

// Reads the current modelview and projection (column-major).
void readMatrices(float* modelview, float* projection) {
    SceneGLApi* gl = sceneGL();
    gl->getFloatv(GL_MODELVIEW_MATRIX, modelview);
    gl->getFloatv(GL_PROJECTION_MATRIX, projection);
}

int32_t fillReflect(SceneContext* scene, const float* modelview, const float* projection,
                    int32_t first, int32_t count, int32_t cube) {
    if (!scene->reflectUvs || first < 0 || count <= 0) return 0;
    if ((int64_t)first + count > scene->vertexCapacity) {
        printf("woops reflect limit reached = %d\n", scene->vertexCapacity);
        return 0;
    }
    if ((int64_t)first + count > scene->vertexCount) return 0;
    const float* coords =
        sceneReflectCoordsWith(modelview, projection, scene->positions + (size_t)first * 3,
                               scene->normals + (size_t)first * 3, count, cube);
    if (!coords) return 0;
    float* out = scene->reflectUvs + (size_t)first * 2;
    for (int32_t i = 0; i < count; i++) {
        out[i * 2] = coords[i * 3];
        out[i * 2 + 1] = coords[i * 3 + 1];
    }
    return count;
}

// Client state and pointers of a pass; coordinate arrays as the image asks.
void passArraysOn(SceneContext* scene, CoordSource src) {
    SceneGLApi* gl = sceneGL();
    if ((src == CoordSphere || src == CoordCube) && scene->options.reflect) {
        gl->texCoordPointer(2, GL_FLOAT, 0, scene->reflectUvs);
        gl->enable(GL_TEXTURE_2D);
        gl->enableClientState(GL_TEXTURE_COORD_ARRAY);
    } else if (src == CoordModel && scene->options.textures) {
        gl->texCoordPointer(2, GL_FLOAT, 0, scene->uvs);
        gl->enable(GL_TEXTURE_2D);
        gl->enableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    gl->vertexPointer(3, GL_FLOAT, 0, scene->positions);
    gl->colorPointer(4, GL_FLOAT, 0, scene->colors);
    gl->normalPointer(GL_FLOAT, 0, scene->normals);
    gl->enableClientState(GL_VERTEX_ARRAY);
    gl->enableClientState(GL_COLOR_ARRAY);
    if (scene->options.lighting) gl->enableClientState(GL_NORMAL_ARRAY);
}

void passArraysOff() {
    SceneGLApi* gl = sceneGL();
    gl->disableClientState(GL_VERTEX_ARRAY);
    gl->disableClientState(GL_COLOR_ARRAY);
    gl->disableClientState(GL_NORMAL_ARRAY);
    gl->disableClientState(GL_TEXTURE_COORD_ARRAY);
}

// The generated coordinates a pass needs before it is drawn (a Displace image gets none: nothing
// is bound for it, so it is drawn untextured).
CoordSource passCoords(const SceneContext* scene, const ModelImage* image) {
    CoordSource src = coordSource(image);
    if (image && image->type == ModelImageTypeDisplace) return CoordNone;
    if ((src == CoordSphere || src == CoordCube) && !scene->options.reflect) return CoordNone;
    return src;
}

// Room in the run arrays for `most` entries, kept from call to call; their first entries.
void runRoom(int32_t most, GLint** firsts, GLsizei** counts) {
    size_t need = most > 0 ? (size_t)most : 1;
    if (runFirsts.size() < need) runFirsts.resize(need), runCounts.resize(need);
    *firsts = runFirsts.data();
    *counts = runCounts.data();
}

// Draws polygons firsts[i], counts[i] (adjacent ranges) in one call. Filled strips go to GL as
// one indexed triangle list holding each strip's triangles in the strip's own vertex order (odd
// triangles as (i + 1, i, i + 2), as GL takes them from a strip), so the picture is the same.
void drawRun(SceneContext* scene, const GLint* firsts, const GLsizei* counts, size_t n,
             bool allTriangles) {
    SceneGLApi* gl = sceneGL();
    if (n == 0 || !scene->options.triangles) return;
    if (scene->options.wireframe) {
        if (n == 1) gl->drawArrays(GL_LINE_STRIP, firsts[0], counts[0]);
        else gl->multiDrawArrays(GL_LINE_STRIP, firsts, counts, (GLsizei)n);
        return;
    }
    if (n == 1) {
        gl->drawArrays(GL_TRIANGLE_STRIP, firsts[0], counts[0]);
        return;
    }
    GLsizei total = 0;
    bool allQuads = true;
    for (size_t i = 0; i < n; i++) total += counts[i], allQuads &= counts[i] == 4;
    if (allTriangles) {
        gl->drawArrays(GL_TRIANGLES, firsts[0], total);
        return;
    }
    if (allQuads) {
        // Four-point strips one after the other: the same two triangles from every fourth vertex.
        runIndices.resize(n * 6);
        GLuint* out = runIndices.data();
        GLuint a = (GLuint)firsts[0];
        for (size_t k = 0; k < n; k++, a += 4, out += 6) {
            out[0] = a, out[1] = a + 1, out[2] = a + 2;
            out[3] = a + 2, out[4] = a + 1, out[5] = a + 3;
        }
        gl->drawElements(GL_TRIANGLES, (GLsizei)(n * 6), GL_UNSIGNED_INT, runIndices.data());
        return;
    }
    size_t indices = 0;
    for (size_t k = 0; k < n; k++)
        if (counts[k] > 2) indices += (size_t)(counts[k] - 2) * 3;
    runIndices.resize(indices);
    GLuint* out = runIndices.data();
    for (size_t k = 0; k < n; k++) {
        GLuint a = (GLuint)firsts[k];
        GLsizei i = 0;
        // Triangles two at a time: (a, a + 1, a + 2) and (a + 2, a + 1, a + 3).
        for (; i + 3 < counts[k]; i += 2, a += 2, out += 6) {
            out[0] = a, out[1] = a + 1, out[2] = a + 2;
            out[3] = a + 2, out[4] = a + 1, out[5] = a + 3;
        }
        if (i + 2 < counts[k]) out[0] = a, out[1] = a + 1, out[2] = a + 2, out += 3;
    }
    gl->drawElements(GL_TRIANGLES, (GLsizei)indices, GL_UNSIGNED_INT, runIndices.data());
}

// One polygon as sceneDrawStrip draws it, arrays already on.
void drawOnePolygon(SceneContext* scene, int32_t first, int32_t count) {
    SceneGLApi* gl = sceneGL();
    if (scene->options.triangles)
        gl->drawArrays(scene->options.wireframe ? GL_LINE_STRIP : GL_TRIANGLE_STRIP, first, count);
    if (scene->options.points) {
        gl->disableClientState(GL_NORMAL_ARRAY);
        gl->pointSize(3.0f);
        gl->drawArrays(GL_POINTS, first, count);
    }
}
}  // namespace

// ---- Polygon passes ------------------------------------------------------------

int32_t sceneDrawStrip(SceneContext* scene, Model* model, ModelLayer* layer, ModelPolygon* polygon,
                       ModelImage* image, int32_t passIndex) {
    if (passIndex < 0 || passIndex >= modelDrawPasses || !polygon) return 0;
    if (passSkipped(scene, image)) return 0;
    int32_t count = polygon->count;
    if (scene->options.immediate) return count - 2;
    CaptureSource source;
    bool sourceReady = false;
    captureIfNeeded(scene, &source, &sourceReady, model, layer, polygon, image, passIndex);
    int32_t first = polygon->firstVertex[passIndex];
    if (!rangeFilled(scene, first, count)) return 0;
    CoordSource src = passCoords(scene, image);
    if (src == CoordSphere || src == CoordCube) {
        float mv[16], pr[16];
        readMatrices(mv, pr);
        if (!fillReflect(scene, mv, pr, first, count, src == CoordCube)) return 0;
    }
    passArraysOn(scene, src);
    drawOnePolygon(scene, first, count);
    passArraysOff();
    return count - 2;
}

namespace {
// How the runs of one pass are drawn, and what drawing them has done so far.
struct PassDraw {
    SceneContext* scene;
    GLint* firsts;       // the run's polygons: their ranges
    GLsizei* counts;
    CoordSource src;
    bool generated;      // reflection coordinates are filled before a run is drawn
    const float* modelview;
    const float* projection;
    bool perPolygon;     // strips and points interleave per polygon
    bool arraysOn = false;
    size_t drawn = 0;    // polygons drawn one by one
    int32_t triangles = 0;
};

// Draws the gathered run of n polygons (d->firsts, d->counts), whose ranges end at runEnd. What
// the run's all-triangles answer is afterwards: true when it was drawn, else still allTriangles.
bool drawGathered(PassDraw* d, size_t n, int32_t runEnd, int32_t runTriangles, bool allTriangles) {
    SceneContext* scene = d->scene;
    int32_t first = d->firsts[0];
    if (d->generated && !fillReflect(scene, d->modelview, d->projection, first, runEnd - first,
                                     d->src == CoordCube))
        return allTriangles;
    if (!d->arraysOn) {
        passArraysOn(scene, d->src);
        d->arraysOn = true;
    }
    if (d->perPolygon) {
        // Each polygon's points switch the normal array off; the next strip has it again.
        for (size_t i = 0; i < n; i++) {
            if (d->drawn > 0 && scene->options.lighting) sceneGL()->enableClientState(GL_NORMAL_ARRAY);
            drawOnePolygon(scene, d->firsts[i], d->counts[i]);
            d->drawn++;
        }
    } else {
        drawRun(scene, d->firsts, d->counts, n, allTriangles);
    }
    d->triangles += runTriangles;
    return true;
}
}  // namespace

int32_t sceneDrawPass(SceneContext* scene, Model* model, ModelLayer* layer, ModelImage* image,
                      int32_t passIndex) {
    if (passIndex < 0 || passIndex >= modelDrawPasses || !layer) return 0;
    if (passSkipped(scene, image)) return 0;
    VantuTable* polygons = &layer->polygons;
    int32_t triangles = 0;
    if (scene->options.immediate) {
        for (ModelPolygon* p = (ModelPolygon*)vantuTableFirst(polygons, nullptr); p;
             p = (ModelPolygon*)vantuTableNext(polygons, nullptr))
            triangles += p->count - 2;
        return triangles;
    }
    CoordSource src = passCoords(scene, image);
    bool generated = src == CoordSphere || src == CoordCube;
    float mv[16], pr[16];
    if (generated) readMatrices(mv, pr);

    PassDraw d;
    d.scene = scene;
    d.src = src;
    d.generated = generated;
    d.modelview = mv;
    d.projection = pr;
    d.perPolygon = scene->options.points != 0;
    runRoom(vantuTableCount(polygons), &d.firsts, &d.counts);
    // In the capture frame the pass's polygons are captured first, in slot order; then one walk
    // draws the runs of those with ranges (nothing in it adds vertices). When the capture placed
    // every polygon of the layer, one range after the other, the walk would gather them as the
    // one run the capture already holds, and that run is drawn without it.
    SlotWalk walk;
    slotWalkBegin(&walk, polygons);
    CapturedRun captured;
    capturePass(scene, model, layer, image, walk, passIndex, d.firsts, d.counts, &captured);
    if (captured.whole) {
        if (captured.n > 0)
            drawGathered(&d, captured.n, captured.end, captured.triangles, captured.allTriangles);
        if (d.arraysOn) passArraysOff();
        return d.triangles;
    }
    const int32_t filled = scene->vertexCount;
    // The run being gathered: n polygons with adjacent ranges, their triangles, whether all are
    // triangles (a run that could not be drawn leaves its answer to the next), and where the last
    // one's range ends. Held here, out of reach of the drawing, so they stay in registers.
    GLint* firsts = d.firsts;
    GLsizei* counts = d.counts;
    size_t n = 0;
    int32_t runTriangles = 0;
    bool allTriangles = true;
    int32_t runEnd = -1;
    const SlotWalk w = walk;
    for (int32_t slot = 0; slot < w.end; slot++) {
        const ModelPolygon* p = (const ModelPolygon*)(
            w.dense ? w.storage + (size_t)slot * w.elementSize : slotWalkAt(&w, slot));
        if (!p) continue;
        int32_t first = p->firstVertex[passIndex];
        int32_t count = p->count;
        if (first < 0 || count <= 0 || (int64_t)first + count > filled) continue;
        if (first != runEnd && n > 0) {
            allTriangles = drawGathered(&d, n, runEnd, runTriangles, allTriangles);
            n = 0;
            runTriangles = 0;
        }
        firsts[n] = first;
        counts[n] = count;
        n++;
        runTriangles += count - 2;
        if (count != 3) allTriangles = false;
        runEnd = first + count;
    }
    if (n > 0) drawGathered(&d, n, runEnd, runTriangles, allTriangles);
    if (d.arraysOn) passArraysOff();
    return d.triangles;
}

// ---- Line records --------------------------------------------------------------

void sceneDrawLines(SceneContext* scene, Model* model, ModelLayer* layer) {
    SceneGLApi* gl = sceneGL();
    GLint lighting = 0, texturing = 0;
    gl->getIntegerv(GL_LIGHTING, &lighting);
    gl->getIntegerv(GL_TEXTURE_2D, &texturing);
    if (scene->lineDepthOffset) gl->depthRange(0.0, 0.9999989867210388);
    else gl->depthRange(0.0, 1.0);
    gl->disable(GL_LIGHTING);
    gl->disable(GL_TEXTURE_2D);

    VantuTable* lines = &layer->lines;
    if (scene->vertexFill) {
        CaptureSource source;
        bool sourceReady = false;
        for (ModelLine* l = (ModelLine*)vantuTableFirst(lines, nullptr); l;
             l = (ModelLine*)vantuTableNext(lines, nullptr)) {
            if (l->firstIndex != -1) continue;
            if (!sourceReady) {
                captureSourceInit(&source, scene, model, layer, nullptr, false);
                sourceReady = true;
            }
            scene->drawCachesUsed = 1;
            int32_t first = sceneVertexRefused;
            for (int i = 0; i < l->count; i++) {
                int32_t id = l->pointIds[i];
                const ModelPoint* point = (const ModelPoint*)cursorFind(&source.points, id);
                float p[3] = {0.0f, 0.0f, 0.0f};
                if (point) p[0] = point->x, p[1] = point->y, p[2] = point->z;
                const float* c = sourceColour(&source, id);
                int32_t index = scenePushVertex(scene, p[0], p[1], p[2], c[0], c[1], c[2], c[3],
                                                0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
                if (index == sceneVertexRefused) {
                    first = sceneVertexRefused;
                    break;
                }
                if (i == 0) first = index;
            }
            l->firstIndex = first;
        }
    }
    GLint* firsts = nullptr;
    GLsizei* counts = nullptr;
    runRoom(vantuTableCount(lines), &firsts, &counts);
    size_t n = 0;
    int32_t runEnd = -1;
    bool arraysOn = false;
    auto flush = [&]() {
        if (n == 0) return;
        if (!arraysOn) {
            gl->vertexPointer(3, GL_FLOAT, 0, scene->positions);
            gl->colorPointer(4, GL_FLOAT, 0, scene->colors);
            gl->enableClientState(GL_VERTEX_ARRAY);
            gl->enableClientState(GL_COLOR_ARRAY);
            arraysOn = true;
        }
        if (n == 1) gl->drawArrays(GL_LINE_STRIP, firsts[0], counts[0]);
        else gl->multiDrawArrays(GL_LINE_STRIP, firsts, counts, (GLsizei)n);
        n = 0;
    };
    for (ModelLine* l = (ModelLine*)vantuTableFirst(lines, nullptr); l;
         l = (ModelLine*)vantuTableNext(lines, nullptr)) {
        if (!rangeFilled(scene, l->firstIndex, l->count)) continue;
        if (l->firstIndex != runEnd) flush();
        firsts[n] = l->firstIndex;
        counts[n] = l->count;
        n++;
        runEnd = l->firstIndex + l->count;
    }
    flush();
    if (arraysOn) {
        gl->disableClientState(GL_VERTEX_ARRAY);
        gl->disableClientState(GL_COLOR_ARRAY);
    }
    if (lighting) gl->enable(GL_LIGHTING);
    if (texturing) gl->enable(GL_TEXTURE_2D);
    gl->depthRange(0.0, 1.0);
}

// ---- Generated coordinates -----------------------------------------------------

int32_t sceneFillReflectUV(SceneContext* scene, int32_t first, int32_t count, int32_t cube) {
    float mv[16], pr[16];
    if (!scene->reflectUvs) return 0;
    readMatrices(mv, pr);
    return fillReflect(scene, mv, pr, first, count, cube);
}

float* sceneReflectCoords(SceneContext* scene, const float* positions, const float* normals,
                          int32_t count, int32_t cube) {
    (void)scene;
    float mv[16], pr[16];
    readMatrices(mv, pr);
    return sceneReflectCoordsWith(mv, pr, positions, normals, count, cube);
}

float* sceneReflectCoordsWith(const float* modelview, const float* projection,
                              const float* positions, const float* normals, int32_t count,
                              int32_t cube) {
    if (count < 1) return nullptr;
    size_t need = (size_t)count * 3;
    if (reflectScratch.size() < need) {
        size_t size = reflectScratch.empty() && need < 32 * 3 ? 32 * 3 : need;
        reflectScratch.assign(size, 0.0f);
    }
    float* out = reflectScratch.data();

    VantuMatrix raw, mv, r;
    memcpy(raw.m, modelview, sizeof raw.m);
    vantuMatTranspose(&raw, &mv);
    r = mv;
    r.m[3] = r.m[7] = r.m[11] = 0.0f;
    r.m[12] = r.m[13] = r.m[14] = 0.0f;
    r.m[15] = 1.0f;
    if (cube) {
        VantuMatrix x;
        vantuMatIdentity(&x);
        vantuMatRotate(&x, 90.0f, 0.0f, 0.0f);
        vantuMatMultiply(&r, &x, &r);
        for (int32_t i = 0; i < count; i++) vantuMatTransformPoint(&r, normals + i * 3, out + i * 3);
        return out;
    }
    VantuMatrix p, q;
    memcpy(raw.m, projection, sizeof raw.m);
    vantuMatTranspose(&raw, &p);
    vantuMatMultiply(&mv, &p, &q);
    for (int32_t i = 0; i < count; i++) {
        float n[3], pt[3];
        vantuMatTransformPoint(&r, normals + i * 3, n);
        vantuMatTransformPoint(&q, positions + i * 3, pt);
        if (pt[0] != 0.0f || pt[1] != 0.0f) {
            float len = std::sqrt(pt[0] * pt[0] + pt[1] * pt[1]);
            pt[0] /= len;
            pt[1] /= len;
        }
        out[i * 3] = 1.5f + (0.375f * n[0] + 0.125f * pt[0]);
        out[i * 3 + 1] = 1.5f - (0.375f * n[1] + 0.125f * pt[1]);
    }
    return out;
}

float sceneTriEdgeAvg(const float* a, const float* b, const float* c) {
    auto dist = [](const float* p, const float* q) {
        float dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    return (dist(a, b) + dist(b, c) + dist(c, a)) / 3.0f;
}

// ---- Wiring for tests ----------------------------------------------------------

long long sceneArraysRefillVertices() { return refillVertices; }

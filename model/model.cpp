// Model records: creation and freeing, base and folder names, the current error message.
#include "model/model.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/script.h"
#include "model/build.h"
#include "model/image.h"
#include "model/query.h"
#include "common/strings.h"

// ---- Module state ------------------------------------------------------------

// The next value of each id sequence (ModelSequence); 0 once a sequence has ended.
static int32_t nextIds[ModelSequenceCount] = {1, 1, 1, 1};
static const char* const SequenceNames[ModelSequenceCount] = {"model ids", "child link keys",
                                                              "collision shape keys", "polygon and line ids"};

// The current error message (owned), or NULL.
static char* modelError = nullptr;
// Shared answer buffer of modelBaseName and modelFolderName.
enum { ModelNameBufferSize = 512 };
static char modelNameBuffer[ModelNameBufferSize];

// ---- Record tables -----------------------------------------------------------

// One table of a record: where it sits, its element size and its key kind.
struct RecordTable {
    size_t offset;
    int32_t elementSize;
    int32_t keyKind;
};

// The tables of a model and of a layer, each listed once: made and freed from these lists.
static const RecordTable ModelTables[] = {
    {offsetof(Model, points), sizeof(ModelPoint), VantuKeyValue},
    {offsetof(Model, pointColours), sizeof(ModelColour), VantuKeyValue},
    {offsetof(Model, pointNormals), sizeof(ModelNormal), VantuKeyValue},
    {offsetof(Model, surfaceNormals), sizeof(ModelNormal), VantuKeyValue},
    {offsetof(Model, layers), sizeof(ModelLayer), VantuKeyText},
    {offsetof(Model, joints), sizeof(ModelJoint), VantuKeyText},
    {offsetof(Model, children), sizeof(ModelChild), VantuKeyValue},
    {offsetof(Model, colliders), sizeof(ModelCollider), VantuKeyValue},
};
static const RecordTable LayerTables[] = {
    {offsetof(ModelLayer, polygons), sizeof(ModelPolygon), VantuKeyValue},
    {offsetof(ModelLayer, lines), sizeof(ModelLine), VantuKeyValue},
    {offsetof(ModelLayer, images), sizeof(ModelImage), VantuKeyValue},
    {offsetof(ModelLayer, pointColours), sizeof(ModelColour), VantuKeyValue},
    {offsetof(ModelLayer, pointNormals), sizeof(ModelNormal), VantuKeyValue},
    {offsetof(ModelLayer, surfaceNormals), sizeof(ModelNormal), VantuKeyValue},
    {offsetof(ModelLayer, shaders), sizeof(ModelShader), VantuKeyText},
};

static VantuTable* tableOf(void* record, const RecordTable& entry) {
    return (VantuTable*)((unsigned char*)record + entry.offset);
}

template <size_t N>
static void initTables(void* record, const RecordTable (&list)[N]) {
    for (const RecordTable& entry : list) vantuTableInit(tableOf(record, entry), entry.elementSize, entry.keyKind);
}

template <size_t N>
static void freeTables(void* record, const RecordTable (&list)[N]) {
    for (const RecordTable& entry : list) vantuTableFree(tableOf(record, entry));
}

void modelInitLayerTables(ModelLayer* layer) {
    if (layer) initTables(layer, LayerTables);
}

// ---- Current message ---------------------------------------------------------

const char* modelLastError() { return modelError; }

void modelSetError(const char* message) {
    // Formatted before the old message is freed: the new one may be (part of) the old one.
    char* formatted = nullptr;
    if (message) {
        char text[ModelErrorMax + 1];
        const char* file = scriptFileName();
        int line = scriptLineNumber();
        if (file) {
            snprintf(text, sizeof text, "%s (file: %s, line: %d)", message, file, line);
        } else if (line != 0) {
            snprintf(text, sizeof text, "%s (line: %d)", message, line);
        } else {
            snprintf(text, sizeof text, "%s", message);
        }
        formatted = vantuStrDup(text);
    }
    free(modelError);
    modelError = formatted;
}

// ---- Id sequences ------------------------------------------------------------

static bool isSequence(int sequence) { return sequence >= 0 && sequence < ModelSequenceCount; }

int32_t modelTakeId(int sequence) {
    if (!isSequence(sequence)) return 0;
    int32_t id = nextIds[sequence];
    if (id < 1) {
        char text[ModelErrorMax + 1];
        snprintf(text, sizeof text, "%s used up", SequenceNames[sequence]);
        modelSetError(text);
        return 0;
    }
    nextIds[sequence] = id == INT32_MAX ? 0 : id + 1;
    return id;
}

int32_t modelNextIdOf(int sequence) { return isSequence(sequence) ? nextIds[sequence] : 0; }

void modelIdsReset() {
    for (int32_t& next : nextIds) next = 1;
}

void modelIdsSetNext(int sequence, int32_t next) {
    if (isSequence(sequence)) nextIds[sequence] = next < 0 ? 0 : next;
}

// ---- Names -------------------------------------------------------------------

static int isSeparator(char c) { return c == '/' || c == '\\'; }

// Copies path into the name buffer; its length, or -1 for NULL, empty or too long.
static long copyToNameBuffer(const char* path) {
    if (!path || !path[0]) return -1;
    size_t n = strnlen(path, ModelNameBufferSize);
    if (n >= ModelNameBufferSize) return -1;
    memcpy(modelNameBuffer, path, n + 1);
    return (long)n;
}

const char* modelBaseName(const char* path) {
    long n = copyToNameBuffer(path);
    if (n < 0) return nullptr;
    if (n <= 4) return modelNameBuffer;
    long cut = n - 4;
    if (modelNameBuffer[cut] == '.') modelNameBuffer[cut] = '\0';
    long start = 0;
    for (long i = 0; i < cut; i++) {
        if (isSeparator(modelNameBuffer[i])) start = i + 1;
    }
    return vantuStrLower(modelNameBuffer + start);
}

const char* modelFolderName(const char* path) {
    long n = copyToNameBuffer(path);
    if (n < 0) return nullptr;
    long end = 0;
    for (long i = 0; i < n; i++) {
        if (isSeparator(modelNameBuffer[i])) end = i + 1;
    }
    modelNameBuffer[end] = '\0';
    // '/' is the separator of every path the library joins; a folder written with '\' is converted.
    for (long i = 0; i < end; i++) {
        if (modelNameBuffer[i] == '\\') modelNameBuffer[i] = '/';
    }
    return modelNameBuffer;
}

// Frees what a layer holds (images with their cache references, polygons, lines, tables); the
// layer's own slot stays.
static void freeLayerContents(Model* model, ModelLayer* layer) {
    for (ModelImage* image = (ModelImage*)vantuTableFirst(&layer->images, nullptr); image;
         image = (ModelImage*)vantuTableNext(&layer->images, nullptr)) {
        modelImageReleaseTextures(model, image);
        vantuTableFree(&image->uvs);
    }
    // The point ids of every polygon and line go with their blocks.
    for (ModelIdBlock* block = layer->idBlocks; block;) {
        ModelIdBlock* next = block->next;
        free(block);
        block = next;
    }
    layer->idBlocks = nullptr;
    freeTables(layer, LayerTables);
}

// ---- Create and free ---------------------------------------------------------

Model* modelCreate(const char* path, Model* parent, const char* folder) {
    if (!path) return nullptr;
    // A folder that does not fit its field would silently name another place: refuse it.
    const char* folderText = folder ? folder : modelFolderName(path);
    if (folderText && strlen(folderText) > ModelFolderMax) return nullptr;
    if (modelNextIdOf(ModelSequenceModels) < 1) {
        modelTakeId(ModelSequenceModels);  // sets the message
        return nullptr;
    }
    Model* model = (Model*)calloc(1, sizeof(Model));
    if (!model) return nullptr;
    model->parent = parent;
    if (folderText) vantuStrCopy(folderText, model->folder);
    const char* base = modelBaseName(path);
    if (base) vantuStrCopy(base, model->baseName);
    modelBoxSet(model, 0.0f, 0.0f, 0.0f);
    initTables(model, ModelTables);
    model->instanceSlot = -1;
    model->id = modelTakeId(ModelSequenceModels);
    model->version = 2.0f;
    return model;
}

int modelFree(Model* model) {
    if (!model) return 0;
    for (ModelChild* child = (ModelChild*)vantuTableFirst(&model->children, nullptr); child;
         child = (ModelChild*)vantuTableNext(&model->children, nullptr)) {
        // The child's own walk uses its own tables, so this cursor survives.
        modelFree(child->model);
        child->model = nullptr;
    }
    // One pass over the layers, the table going with them; the point-use indexes go first.
    modelFreePointLayers(model);
    for (int32_t slot = 0; slot < model->layers.capacity; slot++) {
        ModelLayer* layer = (ModelLayer*)vantuTableAt(&model->layers, slot, 0);
        if (layer) freeLayerContents(model, layer);
    }
    for (ModelJoint* joint = (ModelJoint*)vantuTableFirst(&model->joints, nullptr); joint;
         joint = (ModelJoint*)vantuTableNext(&model->joints, nullptr)) {
        vantuTableFree(&joint->weights);
    }
    freeTables(model, ModelTables);
    free(model);
    return 1;
}

int modelDeleteLayer(Model* model, const char* name) {
    if (!model || !name) return 0;
    ModelLayer* layer = (ModelLayer*)vantuTableFind(&model->layers, (VantuKey)name);
    if (!layer) return 0;
    freeLayerContents(model, layer);
    modelForgetPointLayers(model, vantuTableIndexOf(&model->layers, (VantuKey)name, 0));
    vantuTableRemove(&model->layers, (VantuKey)name);
    return 1;
}

Model* modelParent(const Model* model) { return model ? model->parent : nullptr; }

int modelPostParse(Model* model) {
    (void)model;
    return 1;
}

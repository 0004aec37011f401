// Model records: their tables, base and folder names, file paths, the id sequences, the current
// error message.
#include "model/model.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/file.h"
#include "common/script.h"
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
// modelFilePath's answer.
enum { PathSize = 1024 };
static char filePath[PathSize];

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

void modelFreeLayerTables(ModelLayer* layer) {
    if (layer) freeTables(layer, LayerTables);
}

void modelInitModelTables(Model* model) {
    if (model) initTables(model, ModelTables);
}

void modelFreeModelTables(Model* model) {
    if (model) freeTables(model, ModelTables);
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

const char* modelFilePath(const Model* model, const char* name) {
    filePath[0] = '\0';
    if (!model || !fileIsRelativeName(name, 0)) return filePath;
    size_t folderLength = std::strlen(model->folder);
    const char* separator = folderLength && model->folder[folderLength - 1] != '/' && model->folder[folderLength - 1] != '\\' ? "/" : "";
    int n = std::snprintf(filePath, sizeof filePath, "%s%s%s", model->folder, separator, name);
    if (n < 0 || n >= (int)sizeof filePath) {
        filePath[0] = '\0';
        return filePath;
    }
    fileFixSlashes(filePath);
    return filePath;
}

// ---- Parent and hook --------------------------------------------------------

Model* modelParent(const Model* model) { return model ? model->parent : nullptr; }

int modelPostParse(Model* model) {
    (void)model;
    return 1;
}

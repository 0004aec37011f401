// Model records: creation and freeing, base and folder names, the current error message.
#include "model/model.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/script.h"
#include "model/build.h"
#include "model/image.h"
#include "model/query.h"
#include "toolkit/strings.h"

// ---- Module state ------------------------------------------------------------

int32_t modelNextId = 1;
int32_t modelChildNextKey = 1;
int32_t modelColliderNextKey = 1;
int32_t modelPrimitiveNextId = 1;

// The current error message (owned), or NULL.
static char* modelError = nullptr;
// Shared answer buffer of modelBaseName and modelFolderName.
enum { ModelNameBufferSize = 512 };
static char modelNameBuffer[ModelNameBufferSize];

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

int32_t modelTakeId(int32_t* sequence, const char* what) {
    if (!sequence) return 0;
    if (*sequence < 1) {
        char text[ModelErrorMax + 1];
        snprintf(text, sizeof text, "%s used up", what ? what : "ids");
        modelSetError(text);
        return 0;
    }
    int32_t id = *sequence;
    *sequence = id == INT32_MAX ? 0 : id + 1;
    return id;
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
    vantuTableFree(&layer->polygons);
    vantuTableFree(&layer->lines);
    vantuTableFree(&layer->images);
    vantuTableFree(&layer->pointNormals);
    vantuTableFree(&layer->pointColours);
    vantuTableFree(&layer->surfaceNormals);
    vantuTableFree(&layer->shaders);
}

// ---- Create and free ---------------------------------------------------------

Model* modelCreate(const char* path, Model* parent, const char* folder) {
    if (!path) return nullptr;
    // A folder that does not fit its field would silently name another place: refuse it.
    const char* folderText = folder ? folder : modelFolderName(path);
    if (folderText && strlen(folderText) > ModelFolderMax) return nullptr;
    if (modelNextId < 1) {
        modelTakeId(&modelNextId, "model ids");  // sets the message
        return nullptr;
    }
    Model* model = (Model*)calloc(1, sizeof(Model));
    if (!model) return nullptr;
    model->parent = parent;
    if (folderText) vantuStrCopy(folderText, model->folder);
    const char* base = modelBaseName(path);
    if (base) vantuStrCopy(base, model->baseName);
    modelBoxSet(model, 0.0f, 0.0f, 0.0f);
    vantuTableInit(&model->points, sizeof(ModelPoint), VantuKeyValue);
    vantuTableInit(&model->pointColours, sizeof(ModelColour), VantuKeyValue);
    vantuTableInit(&model->pointNormals, sizeof(ModelNormal), VantuKeyValue);
    vantuTableInit(&model->surfaceNormals, sizeof(ModelNormal), VantuKeyValue);
    vantuTableInit(&model->layers, sizeof(ModelLayer), VantuKeyText);
    vantuTableInit(&model->joints, sizeof(ModelJoint), VantuKeyText);
    vantuTableInit(&model->children, sizeof(ModelChild), VantuKeyValue);
    vantuTableInit(&model->colliders, sizeof(ModelCollider), VantuKeyValue);
    model->instanceSlot = -1;
    model->id = modelTakeId(&modelNextId, "model ids");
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
    vantuTableFree(&model->points);
    vantuTableFree(&model->pointColours);
    vantuTableFree(&model->pointNormals);
    vantuTableFree(&model->surfaceNormals);
    vantuTableFree(&model->layers);
    vantuTableFree(&model->joints);
    vantuTableFree(&model->children);
    vantuTableFree(&model->colliders);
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

// A model's life: creation, layer deletion and freeing.
#include "model/lifecycle.h"

#include <cstdlib>
#include <cstring>

#include "model/build.h"
#include "model/image.h"
#include "model/query.h"
#include "common/strings.h"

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
    modelInitModelTables(model);
    model->instanceSlot = -1;
    model->id = modelTakeId(ModelSequenceModels);
    model->version = 2.0f;
    return model;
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
    modelFreeLayerTables(layer);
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
    modelFreeModelTables(model);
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

// The scene record: start and reset, the registry of top-level models, their placements and
// the child-link placements, the scene size and centre, and the text and status layer.
#include "scene/scene.h"


#include <cstdlib>
#include <cstring>

#include "common/file.h"
#include "model/each.h"
#include "model/lifecycle.h"
#include "model/load.h"
#include "model/query.h"
#include "scene/arrays.h"
#include "scene/texture.h"
#include "common/strings.h"

// ---- Module state ------------------------------------------------------------

// Copy of the last status text: the scene keeps a pointer to it, and the texts it is given (the
// loader's current message among them) may be freed by their owners at any time.
static char statusCopy[sceneStatusLineLength];

// ---- Table walks -------------------------------------------------------------
// Tables are walked by slot index (modelEach) rather than with their one cursor, so that a walk
// may run inside another walk of the same table (the renderer walks the registry while it asks
// for the selection, which walks it again).

// The element in one slot of a table, or NULL when the slot is not in use.
template <typename T>
static T* slotElement(const VantuTable* table, int32_t slot) {
    // The slot's bytes are cast with no check, so T must be the element type the table was set up
    // with. An index saved earlier may by now hold another element, so the placement lookups
    // compare its id too.
    return static_cast<T*>(vantuTableAt(table, slot, 0));
}

// The first child link below model, depth first (links in slot order, each before the links of
// its own model; links without a model skipped), for which match(link) holds; NULL if none.
template <typename F>
static ModelChild* findLinkDeep(Model* model, F match) {
    // A hit can't end the walk from inside the callback, so found doubles as the stop flag and
    // every later link returns at once.
    ModelChild* found = nullptr;
    if (!model) return nullptr;
    modelEach<ModelChild>(model->children, [&](ModelChild* link) {
        if (found || !link->model) return;
        // The link is tested before its subtree is entered. For a model with links B (which has
        // child D) and C, the order is B, D, C, so a match in D wins over one in C.
        found = match(link) ? link : findLinkDeep(link->model, match);
    });
    return found;
}

// ---- Start and reset ---------------------------------------------------------

void sceneInit(SceneContext* scene) {
    fileTableInit();
    // Clearing has to come before the table setup, because it would wipe the element sizes and key
    // kinds set below.
    memset(scene, 0, sizeof *scene);
    vantuTableInit(&scene->registry, sizeof(SceneEntry), VantuKeyValue);
    vantuTableInit(&scene->transparentQueue, sizeof(SceneQueuedLayer), VantuKeyNone);
    vantuTableInit(&scene->instances, sizeof(SceneInstance), VantuKeyValue);
    vantuTableInit(&scene->childInstances, sizeof(SceneChildInstance), VantuKeyValue);
    sceneInitText(scene);
    scene->labelColor[0] = 1.0f;
    scene->labelColor[1] = 1.0f;
    scene->labelColor[2] = 0.0f;
    scene->labelColor[3] = 1.0f;
    // This must come last: the reset closes models by walking the registry and empties all four
    // tables, so they have to be set up first.
    sceneReset(scene, 1);
}

void sceneReset(SceneContext* scene, int32_t defaults) {
    // Closing comes before the tables are emptied, because releasing a model looks up its instance
    // and child placements by slot in those tables.
    sceneCloseAll(scene);
    vantuTableClear(&scene->registry);
    vantuTableClear(&scene->instances);
    vantuTableClear(&scene->childInstances);
    vantuTableClear(&scene->transparentQueue);
    // The selection is held as a model id, and after the close no registered model can answer to
    // it.
    scene->selectedModel = 0;
    if (defaults) {
        scene->options = sceneDefaultOptions();
        scene->lineDepthOffset = 0;
        scene->normalizeNormals = 0;
    }
    sceneSetSize(scene, 100.0f);
}

void sceneFree(SceneContext* scene) {
    // sceneInit gives the registry its element size; a cleared record has none.
    if (!scene || scene->registry.elementSize == 0) return;
    // Models are released while the tables still exist. The tables and arrays are then freed
    // before the final clear, which would otherwise drop the only pointers to them.
    sceneReset(scene, 1);
    sceneFreeArrays(scene);
    vantuTableFree(&scene->registry);
    vantuTableFree(&scene->instances);
    vantuTableFree(&scene->childInstances);
    vantuTableFree(&scene->transparentQueue);
    // This also sets the registry's element size back to 0, so a second call stops at the check at
    // the top.
    memset(scene, 0, sizeof *scene);
}

// ---- Loading, registering and closing ----------------------------------------

// Releases and frees a registered model and removes its registry entry.
static void unregisterModel(SceneContext* scene, Model* model) {
    // The id is the registry key and is read now, because the model's memory is gone by the time
    // the entry is removed.
    int32_t id = model->id;
    scene->capturesStale = 1;
    sceneReleaseModel(scene, model);
    modelFree(model);
    vantuTableRemove(&scene->registry, id);
}

int32_t sceneLoadModel(SceneContext* scene, const char* path, int32_t reserved, const char* folder) {
    (void)reserved;
    sceneDrawText(scene, "Loading...");
    Model* model = modelLoad(path, 0, folder);
    // A message can be present even when a model came back. It is then shown as status and the
    // load goes on; only a NULL model ends it here.
    if (modelLastError()) sceneSetStatus(scene, modelLastError());
    if (!model) {
        sceneSetStatus(scene, "Load failed");
        return 0;
    }
    // A failed load leaves the size and centre as they were.
    float oldSize = scene->size;
    float oldCentre[3] = {scene->centre[0], scene->centre[1], scene->centre[2]};
    // Measuring the model also creates its instance, so the instance can exist before the model is
    // registered.
    sceneGrowSize(scene, model);
    int32_t id = sceneRegisterModel(scene, model);
    if (id == 0 || !sceneAllocArrays(scene)) {
        // No memory, or the arrays for all models would pass their ceiling (the array sizing
        // then keeps the old arrays and sets the message): the model is not kept.
        if (id != 0) {
            // The registry entry exists on this path, so it has to go together with the model, or
            // it would point at freed memory.
            unregisterModel(scene, model);
            // The specific message is sent first and "Load failed" follows below, so installed
            // callbacks receive both while statusText ends up as "Load failed".
            if (modelLastError()) sceneSetStatus(scene, modelLastError());
        } else {
            // There is no registry entry to remove here, but sceneGrowSize may already have made
            // an instance, and the release takes that out before the model is freed.
            sceneReleaseModel(scene, model);
            modelFree(model);
        }
        scene->size = oldSize;
        sceneSetCentre(scene, oldCentre[0], oldCentre[1], oldCentre[2]);
        sceneSetStatus(scene, "Load failed");
        return 0;
    }
    // The normal lines of every instance lay in the line arrays just replaced.
    modelEach<SceneInstance>(scene->instances, [](SceneInstance* instance) {
        // Zeroing the count drops the old range, and the dirty flag asks for the lines to be built
        // again. This covers every instance, not just the new model's, because all of them share
        // the line arrays.
        instance->normalLinesDirty = 1;
        instance->normalLinesCount = 0;
    });
    sceneDrawText(scene, "Ready");
    return id;
}

int32_t sceneRegisterModel(SceneContext* scene, Model* model) {
    if (!scene || !model) return 0;
    SceneEntry* entry = static_cast<SceneEntry*>(vantuTableAdd(&scene->registry, model->id));
    if (!entry) return 0;
    entry->model = model;
    entry->overlay = 0;
    // With counted at 0 the two vertex totals below are not yet valid; the array sizing has to
    // count this model first.
    entry->counted = 0;
    entry->cacheClean = 0;
    entry->vertices = 0;
    entry->lineVertices = 0;
    SceneInstance* instance = sceneModelInstance(scene, model);
    if (!instance) {
        // Registration is all or nothing: without an instance the entry is taken out again. The
        // model itself is not freed, so after a 0 it still belongs to the caller.
        vantuTableRemove(&scene->registry, model->id);
        return 0;
    }
    return instance->id;
}

int32_t sceneCloseModel(SceneContext* scene, int32_t id) {
    if (id <= 0) return 0;
    SceneEntry* entry = static_cast<SceneEntry*>(vantuTableFind(&scene->registry, id));
    if (!entry) return 0;
    unregisterModel(scene, entry->model);
    return 1;
}

int32_t sceneCloseAll(SceneContext* scene) {
    sceneDrawText(scene, "Closing currently open Model file");
    // Entries are not removed during the walk. Each keeps its slot with a NULL model until the
    // table is cleared in one go below.
    modelEach<SceneEntry>(scene->registry, [&](SceneEntry* entry) {
        sceneReleaseModel(scene, entry->model);
        modelFree(entry->model);
        entry->model = nullptr;
    });
    vantuTableClear(&scene->registry);
    scene->capturesStale = 1;
    sceneSetSize(scene, 100.0f);
    sceneDrawText(scene, "Ready");
    return 1;
}


// Works bottom up: the textures of this model's layers, then each child's subtree followed by that
// child link's placement, and last the model's own instance. It needs the model intact, so it runs
// before modelFree.
int32_t sceneReleaseModel(SceneContext* scene, Model* model) {
    if (!model) return 0;
    modelEach<ModelLayer>(model->layers, [](ModelLayer* layer) {
        modelEach<ModelImage>(layer->images, sceneReleaseMap);
    });
    bool stopped = false;
    modelEach<ModelChild>(model->children, [&](ModelChild* link) {
        if (stopped) return;
        if (!sceneReleaseModel(scene, link->model)) {
            stopped = true;
            return;
        }
        if (link->instanceSlot >= 0) {
            SceneChildInstance* placed =
                slotElement<SceneChildInstance>(&scene->childInstances, link->instanceSlot);
            if (placed) vantuTableRemove(&scene->childInstances, placed->id);
            // A slot of -1 means "not placed", so the next sceneNodeInstance call builds a fresh
            // placement instead of reading a slot that may have been reused.
            link->instanceSlot = -1;
        }
    });
    if (stopped) return 0;
    if (model->instanceSlot >= 0) {
        SceneInstance* placed = slotElement<SceneInstance>(&scene->instances, model->instanceSlot);
        if (placed) vantuTableRemove(&scene->instances, placed->id);
        model->instanceSlot = -1;
    }
    return 1;
}

// ---- Lookups -----------------------------------------------------------------

Model* sceneFindModel(SceneContext* scene, int32_t id) {
    if (id <= 0) return nullptr;
    SceneEntry* entry = static_cast<SceneEntry*>(vantuTableFind(&scene->registry, id));
    return entry ? entry->model : nullptr;
}

int32_t sceneFindIdByName(SceneContext* scene, const char* name) {
    if (!name) return 0;
    int32_t found = 0;
    modelEach<SceneEntry>(scene->registry, [&](SceneEntry* entry) {
        if (found || !entry->model) return;
        // A model's own name is tested before its children, and its whole tree before the next
        // entry. A child of the first model therefore wins over a second top-level model of the
        // same name.
        found = strcmp(entry->model->baseName, name) == 0 ? entry->model->id
                                                           : sceneFindIdByNameIn(entry->model, name);
    });
    return found;
}

int32_t sceneFindIdByNameIn(Model* model, const char* name) {
    if (!name) return 0;
    ModelChild* link = findLinkDeep(model, [&](const ModelChild* candidate) {
        return strcmp(candidate->model->baseName, name) == 0;
    });
    return link ? link->model->id : 0;
}

ModelChild* sceneFindChildLink(SceneContext* scene, int32_t id) {
    ModelChild* found = nullptr;
    modelEach<SceneEntry>(scene->registry, [&](SceneEntry* entry) {
        // Only links are searched, so the id of a top-level model is not found here;
        // sceneFindModel answers for those.
        if (!found) found = sceneFindChildLinkIn(entry->model, id);
    });
    return found;
}

ModelChild* sceneFindChildLinkIn(Model* model, int32_t id) {
    return findLinkDeep(model, [&](const ModelChild* candidate) { return candidate->model->id == id; });
}

const ModelPoint* sceneVertexPos(SceneContext* scene, Model* model, int32_t pointId) {
    (void)scene;
    return modelFindPoint(model, pointId);
}

// ---- Placements --------------------------------------------------------------

SceneInstance* sceneModelInstance(SceneContext* scene, Model* model) {
    if (!scene || !model) return nullptr;
    if (model->instanceSlot >= 0) {
        SceneInstance* kept = slotElement<SceneInstance>(&scene->instances, model->instanceSlot);
        // The id comparison catches a slot that was emptied and then taken by another model's
        // instance.
        if (kept && kept->id == model->id) return kept;
        // A slot left from before the table was emptied: the model has no instance any more.
        model->instanceSlot = -1;
    }
    SceneInstance* instance = static_cast<SceneInstance*>(vantuTableAdd(&scene->instances, model->id));
    if (!instance) return nullptr;
    // The slot index is stored rather than the address, since a later add to the table may move
    // its elements.
    model->instanceSlot = vantuTableIndexOf(&scene->instances, model->id, 0);
    instance->id = model->id;
    instance->lit = 1;
    for (int i = 0; i < 3; i++) {
        instance->translation[i] = 0.0f;
        instance->scale[i] = 1.0f;
    }
    vantuMatIdentity(&instance->rotation);
    instance->trianglesDrawn = 0;
    instance->normalLinesDirty = 1;
    instance->normalLinesFirst = 0;
    instance->normalLinesCount = 0;
    // Fills matrix and glMatrix from the defaults above, so a new instance is ready to draw:
    // identity rotation, no translation and scale 1 give the identity.
    sceneUpdateInstanceMatrix(instance);
    return instance;
}

void sceneUpdateInstanceMatrix(SceneInstance* instance) {
    if (!instance) return;
    vantuMatIdentity(&instance->matrix);
    // The matrix is still the identity, so this product is simply the rotation. Translation and
    // scale are then applied to it, which means a point is scaled first, then moved, then rotated
    // about the origin, its offset turning with it.
    vantuMatMultiply(&instance->rotation, &instance->matrix, &instance->matrix);
    vantuMatTranslate(&instance->matrix, instance->translation[0], instance->translation[1],
                      instance->translation[2]);
    vantuMatScale(&instance->matrix, instance->scale[0], instance->scale[1], instance->scale[2]);
    // glMatrix is a separate copy, so this function has to run again after any change to
    // translation, rotation or scale.
    memcpy(instance->glMatrix, vantuMatToGL(&instance->matrix), sizeof instance->glMatrix);
}

SceneChildInstance* sceneNodeInstance(SceneContext* scene, ModelChild* link) {
    if (!scene || !link || !link->model) return nullptr;
    int32_t id = link->model->id;
    if (link->instanceSlot >= 0) {
        SceneChildInstance* kept = slotElement<SceneChildInstance>(&scene->childInstances, link->instanceSlot);
        if (kept && kept->id == id) return kept;
        link->instanceSlot = -1;
    }
    SceneChildInstance* placed = static_cast<SceneChildInstance*>(vantuTableAdd(&scene->childInstances, id));
    if (!placed) return nullptr;
    link->instanceSlot = vantuTableIndexOf(&scene->childInstances, id, 0);
    placed->id = id;
    // The matrix is built only when the placement is created. A kept placement is returned above
    // with the matrix it already has.
    modelChildMatrix(nullptr, link, &placed->matrix);
    memcpy(placed->glMatrix, vantuMatToGL(&placed->matrix), sizeof placed->glMatrix);
    return placed;
}

// ---- Size and centre ---------------------------------------------------------

void sceneGrowSize(SceneContext* scene, Model* model) {
    if (!model) return;
    float extent[3];
    modelSize(extent, model, nullptr);
    const SceneInstance* instance = sceneModelInstance(scene, model);
    if (instance) {
        // The translation is added with its sign, so a negative offset lowers the sum on that
        // axis.
        for (int i = 0; i < 3; i++) extent[i] += instance->translation[i];
    }
    float largest = extent[0];
    if (extent[1] > largest) largest = extent[1];
    if (extent[2] > largest) largest = extent[2];
    // With extents 30, 80, 20 and a translation of (0, 10, 0) the largest sum is 90, so a size of
    // 100 becomes 180. A largest sum of 50 or less would leave 100 as it is.
    if (2.0f * largest > scene->size) scene->size = 2.0f * largest;
}

void sceneSetSize(SceneContext* scene, float size) {
    if (!scene) return;
    scene->size = size;
    sceneSetCentre(scene, 0.0f, 0.0f, 0.0f);
}

void sceneSetCentre(SceneContext* scene, float x, float y, float z) {
    if (!scene) return;
    scene->centre[0] = x;
    scene->centre[1] = y;
    scene->centre[2] = z;
}

void sceneRecomputeSize(SceneContext* scene) {
    sceneSetSize(scene, 100.0f);
    modelEach<SceneEntry>(scene->registry, [&](SceneEntry* entry) {
        // The box is refreshed before the model is measured, so the size follows its current
        // geometry. Starting again from 100 is what lets the size shrink here.
        modelComputeBox(entry->model);
        sceneGrowSize(scene, entry->model);
    });
}

float* sceneComputeCentre(float* out, SceneContext* scene) {
    sceneRecomputeSize(scene);
    float lo[3] = {0.0f, 0.0f, 0.0f};
    float hi[3] = {0.0f, 0.0f, 0.0f};
    bool any = false;
    modelEach<SceneEntry>(scene->registry, [&](SceneEntry* entry) {
        if (!entry->model) return;
        const SceneInstance* instance = sceneModelInstance(scene, entry->model);
        float box[6];
        modelBoxUnder(box, entry->model, instance ? &instance->matrix : nullptr);
        for (int i = 0; i < 3; i++) {
            // The first box is taken as it is; otherwise the zero starting values would pull the
            // origin into the union.
            if (!any || box[i] < lo[i]) lo[i] = box[i];
            if (!any || box[3 + i] > hi[i]) hi[i] = box[3 + i];
        }
        any = true;
    });
    // With x ranges -10 to 30 and 20 to 50 the union is -10 to 50, and the centre is -10 + 60 *
    // 0.5 = 20. With no model, lo and hi stay zero and so does the centre.
    for (int i = 0; i < 3; i++) scene->centre[i] = lo[i] + (hi[i] - lo[i]) * 0.5f;
    for (int i = 0; i < 3; i++) out[i] = scene->centre[i];
    return out;
}

float sceneGetSize(SceneContext* scene) { return scene->size; }

// ---- View rotation, status and text ------------------------------------------

int32_t sceneSetViewRotation(SceneContext* scene, const VantuMatrix* matrix) {
    // Only the address is kept, so the caller's matrix has to outlive its use through the scene.
    scene->viewRotation = matrix;
    return 1;
}

void sceneSetStatus(SceneContext* scene, const char* text) {
    if (!scene || !text) return;
    vantuStrCopy(text, statusCopy);
    scene->statusText = statusCopy;
    // The copy is stored before the callbacks run, so one that reads statusText already sees the
    // new text. Entry 1 is called before entry 0, and either may be NULL.
    if (scene->statusCallbacks[1]) scene->statusCallbacks[1](text);
    if (scene->statusCallbacks[0]) scene->statusCallbacks[0](text);
}

void sceneInitText(SceneContext* scene) {
    SceneTextState* text = &scene->textState;
    for (int i = 0; i < 3; i++) text->textPosition[i] = 0.0f;
    text->textColor[0] = 1.0f;
    text->textColor[1] = 1.0f;
    text->textColor[2] = 1.0f;
    text->textColor[3] = 0.0f;
    text->textFont = 0;
}

void sceneSetTextPos(SceneContext* scene, float x, float y, float z) {
    scene->textState.textPosition[0] = x;
    scene->textState.textPosition[1] = y;
    scene->textState.textPosition[2] = z;
}

void sceneSetTextColour(SceneContext* scene, float r, float g, float b, float a) {
    scene->textState.textColor[0] = r;
    scene->textState.textColor[1] = g;
    scene->textState.textColor[2] = b;
    scene->textState.textColor[3] = a;
}

int32_t sceneSetFont(SceneContext* scene, int32_t font) {
    (void)scene;
    (void)font;
    return 0;
}

void sceneDrawText(SceneContext* scene, const char* text) {
    (void)scene;
    (void)text;
}

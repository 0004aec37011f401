// Model loading and child models.
#include "model/load.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/file.h"
#include "model/each.h"
#include "model/query.h"
#include "model/reader.h"
#include "platform/platform.h"
#include "common/matrix.h"
#include "common/strings.h"

// ---- Module state --------------------------------------------------------------

namespace {

const int PathSize = 1024;
const char LoopMessage[] = "Child in child endless loop";

char filePath[PathSize];         // modelFilePath's answer
char missingMessage[PathSize + 64];  // "could not find: %s"
char loopMessage[PathSize];      // "Child in child endless loop: %s"

// The file of one model being loaded, so that a child naming the same file is caught whatever
// name reaches it.
struct LoadingFile {
    const Model* model;
    bool known;  // identity was found
    unsigned long long device;
    unsigned long long inode;
};
std::vector<LoadingFile> loadingFiles;  // the models whose loading is under way, outermost first
int modelsCreated = 0;                  // models made by the load under way

// The budget of the load under way.
struct LoadBudget {
    int32_t serial;       // 0 between loads
    int32_t lastSerial;   // serial of the latest load
    long long used[4];    // by ModelLoadItem
    bool over;
    char path[PathSize];  // the top-level path, for the message
};
LoadBudget budget = {};
const long long BudgetLimits[4] = {modelLoadMaxPoints, modelLoadMaxPrimitives, modelLoadMaxPixels,
                                   modelLoadMaxRecordBytes};
char budgetMessage[PathSize + 64];  // the path cut to fit  // "model tree too large: %s"

bool sameTextIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; a++, b++) {
        char x = (*a >= 'A' && *a <= 'Z') ? (char)(*a - 'A' + 'a') : *a;
        char y = (*b >= 'A' && *b <= 'Z') ? (char)(*b - 'A' + 'a') : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

// A child's name as a file name: '\' read as '/', leading "./" components dropped.
const char* plainChildName(const char* name, char* buffer, size_t size) {
    vantuStrCopyN(name, buffer, size);
    fileFixSlashes(buffer);
    const char* plain = buffer;
    while (plain[0] == '.' && plain[1] == '/') {
        plain += 2;
        while (*plain == '/') plain++;
    }
    return plain;
}

bool childNameIs(const char* childName, const char* baseName) {
    char buffer[ModelNameMax + 1];
    return sameTextIgnoringCase(plainChildName(childName, buffer, sizeof buffer), baseName);
}

// The file identity of a model: recorded while its load is under way, else derived from its folder
// and base name.
bool modelIdentity(const Model* model, unsigned long long* device, unsigned long long* inode) {
    for (const LoadingFile& file : loadingFiles)
        if (file.model == model) {
            *device = file.device;
            *inode = file.inode;
            return file.known;
        }
    char path[PathSize];
    int n = std::snprintf(path, sizeof path, "%s%s%s.mod", model->folder,
                          model->folder[0] && model->folder[std::strlen(model->folder) - 1] != '/' ? "/" : "",
                          model->baseName);
    if (n < 0 || n >= (int)sizeof path) return false;
    fileFixSlashes(path);
    return platformFileIdentity(path, device, inode) == 1;
}

// True when the child (its name and resolved path) is the model itself or one of its ancestors.
bool childIsAncestor(const Model* model, const char* childName, const char* childPath) {
    unsigned long long device = 0, inode = 0;
    bool childKnown = platformFileIdentity(childPath, &device, &inode) == 1;
    for (const Model* a = model; a; a = a->parent) {
        if (childNameIs(childName, a->baseName)) return true;
        unsigned long long aDevice = 0, aInode = 0;
        if (childKnown && modelIdentity(a, &aDevice, &aInode) && aDevice == device && aInode == inode) return true;
    }
    return false;
}

// True when a child record below model is named like base (letter case ignored).
bool subtreeHasChild(const Model* model, const char* base) {
    bool found = false;
    modelEach<ModelChild>(model->children, [&](ModelChild* child) {
        if (found) return;
        if (childNameIs(child->name, base) || (child->model && subtreeHasChild(child->model, base))) found = true;
    });
    return found;
}

int depthOf(const Model* model) {
    int depth = 0;
    for (const Model* a = model->parent; a; a = a->parent) depth++;
    return depth;
}

void setLoopMessage(const char* childName) {
    std::snprintf(loopMessage, sizeof loopMessage, "%s: %s", LoopMessage, childName);
    modelSetError(loopMessage);
}

// Removes the child record with that key from the model; its model must be freed (or NULL) first.
void dropChild(Model* model, int key) { vantuTableRemove(&model->children, (VantuKey)key); }

// Loads one unresolved child link; false when it was dropped.
bool loadChild(Model* model, int slot) {
    ModelChild* child = static_cast<ModelChild*>(vantuTableAt(&model->children, slot, 0));
    char path[PathSize];
    int n = std::snprintf(path, sizeof path, "%s.mod", modelFilePath(model, child->name));
    if (n < 0 || n >= (int)sizeof path || !modelFilePath(model, child->name)[0] || !fileExists(path)) {
        dropChild(model, child->key);
        return false;
    }
    if (childIsAncestor(model, child->name, path) || depthOf(model) + 1 > modelLoadMaxDepth ||
        modelsCreated >= modelLoadMaxModels) {
        setLoopMessage(child->name);
        dropChild(model, child->key);
        return false;
    }
    Model* loaded = modelLoadFile(path, model, 0, nullptr);
    child = static_cast<ModelChild*>(vantuTableAt(&model->children, slot, 0));
    if (!loaded) {
        dropChild(model, child->key);
        return false;
    }
    child->model = loaded;
    return true;
}

// Widens the model's box by its children's boxes, each under its placement.
void takeInChildBoxes(Model* model) {
    bool first = true;
    bool ownPoints = modelPointCount(model) > 0;
    modelEach<ModelChild>(model->children, [&](ModelChild* child) {
        if (!child->model) return;
        VantuMatrix m;
        modelChildMatrix(nullptr, child, &m);
        float p1[3], p2[3];
        vantuMatTransformPoint(&m, &child->model->box[0], p1);
        vantuMatTransformPoint(&m, &child->model->box[3], p2);
        modelFiniteCorners(p1, p2);
        if (first && !ownPoints) modelBoxSet(model, p1[0], p1[1], p1[2]);
        first = false;
        modelBoxExtend(model, p1[0], p1[1], p1[2]);
        modelBoxExtend(model, p2[0], p2[1], p2[2]);
    });
}

}  // namespace

// ---- Loading ---------------------------------------------------------------------

Model* modelLoad(const char* path, int reserved, const char* folder) {
    modelSetError(nullptr);
    return modelLoadFile(path, nullptr, reserved, folder);
}

int modelLoadCharge(int32_t item, long long amount) {
    if (budget.serial == 0) return 1;
    if (budget.over) return 0;
    if (item < 0 || item > 3 || amount < 0) return 1;
    budget.used[item] += amount;
    if (budget.used[item] <= BudgetLimits[item]) return 1;
    budget.over = true;
    std::snprintf(budgetMessage, sizeof budgetMessage, "model tree too large: %s", budget.path);
    modelSetError(budgetMessage);
    return 0;
}

int modelLoadChargeRecord(const VantuTable* table) {
    if (!table) return 1;
    size_t key = table->keyKind == VantuKeyText ? sizeof(VantuTextKeySlot) : sizeof(VantuKeySlot);
    return modelLoadCharge(ModelLoadRecordBytes, (long long)table->elementSize + (long long)key);
}

int modelLoadOverBudget() { return budget.serial != 0 && budget.over ? 1 : 0; }

int32_t modelLoadSerial() { return budget.serial; }

Model* modelLoadFile(const char* path, Model* parent, int reserved, const char* folder) {
    (void)reserved;
    bool outermost = loadingFiles.empty();
    // Every file of the tree is opened inside the tree's folder, links followed only while they
    // stay inside.
    char treeFolder[PathSize] = "";
    if (outermost && path) {
        vantuStrCopyN(folder ? folder : path, treeFolder, sizeof treeFolder);
        fileFixSlashes(treeFolder);
        if (!folder) {
            char* slash = std::strrchr(treeFolder, '/');
            if (slash) slash[1] = '\0';
            else treeFolder[0] = '\0';
        }
        platformConfineBegin(treeFolder);
    }
    if (!path || !fileExists(path)) {
        std::snprintf(missingMessage, sizeof missingMessage, "could not find: %s", path ? path : "");
        modelSetError(missingMessage);
        if (outermost && path) platformConfineEnd(treeFolder);
        return nullptr;
    }
    if (outermost) {
        modelsCreated = 0;
        // A new budget; the folders of the tree are listed once for the whole load.
        int32_t serial = budget.lastSerial == INT32_MAX ? 1 : budget.lastSerial + 1;
        budget = LoadBudget{};
        budget.serial = budget.lastSerial = serial;
        vantuStrCopyN(path, budget.path, sizeof budget.path);
        platformListingCacheBegin();
    }
    Model* model = modelCreate(path, parent, folder);
    bool read = model != nullptr;
    if (model) {
        modelsCreated++;
        LoadingFile file = {model, false, 0, 0};
        file.known = platformFileIdentity(path, &file.device, &file.inode) == 1;
        loadingFiles.push_back(file);
        read = modelParseFile(model, path) && modelPostParse(model);
        if (read) modelResolveChildren(model);
        loadingFiles.pop_back();
        // A tree over the budget fails as a whole, from the file that went over up to the top.
        if (modelLoadOverBudget()) read = false;
        if (!read) {
            modelFree(model);
            model = nullptr;
        }
    }
    if (outermost) {
        platformListingCacheEnd();
        platformConfineEnd(treeFolder);
        budget.serial = 0;
    }
    return model;
}

void modelResolveChildren(Model* model) {
    if (!model) return;
    for (int32_t slot = 0; slot < model->children.capacity; slot++) {
        ModelChild* child = static_cast<ModelChild*>(vantuTableAt(&model->children, slot, 0));
        if (!child) continue;
        if (modelLoadOverBudget()) return;  // the whole tree fails: nothing more is read
        if (!child->model && !loadChild(model, slot)) continue;
        child = static_cast<ModelChild*>(vantuTableAt(&model->children, slot, 0));
        // A child whose own tree names this model or an ancestor again is dropped as well.
        bool loops = false;
        for (const Model* a = model; a && !loops; a = a->parent) loops = subtreeHasChild(child->model, a->baseName);
        if (loops) {
            setLoopMessage(child->name);
            modelFree(child->model);
            child->model = nullptr;
            dropChild(model, child->key);
        }
    }
    takeInChildBoxes(model);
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

int modelResetDrawCache(Model* model) {
    if (!model) return 0;
    modelEach<ModelLayer>(model->layers, [&](ModelLayer* layer) {
        modelEach<ModelPolygon>(layer->polygons, [&](ModelPolygon* polygon) {
            for (int32_t& first : polygon->firstVertex) first = -1;
        });
        modelEach<ModelLine>(layer->lines, [&](ModelLine* line) { line->firstIndex = -1; });
    });
    modelEach<ModelChild>(model->children, [&](ModelChild* child) { modelResetDrawCache(child->model); });
    return 1;
}

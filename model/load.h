// Model loading: a .mod path becomes a whole tree of models, its child models read from the same
// folder. A child that is the model itself or one of its ancestors (by name without regard to
// letter case, or by being the same file), or that would nest deeper than modelLoadMaxDepth or
// make one load create more than modelLoadMaxModels models, is dropped with the message
// "Child in child endless loop: <name>"; a child whose file is missing or fails to read is dropped.
#pragma once

#include "model/model.h"

enum {
    modelLoadMaxDepth = 32,     // levels of children below a top-level model
    modelLoadMaxModels = 4096,  // models one load may create, the top-level one included
};

// The budget of one load, summed over its whole tree (every child file read counts, also a file
// read twice). Points include each point a planar projection of texture coordinates visits;
// pixels count each image, keyed or alpha-mapped copy and normal map the load holds, once, an
// image from its file's header before its pixels are read. Records count the bytes each layer,
// joint and shader takes in its table (the record and its key), so a tree of many small models is
// bounded as one of big ones is.
enum {
    modelLoadMaxPoints = 8000000,
    modelLoadMaxPrimitives = 4000000,  // polygons and lines
    modelLoadMaxPixels = 128 * 1024 * 1024,
    modelLoadMaxRecordBytes = 256 * 1024 * 1024,
};
enum ModelLoadItem : int32_t {
    ModelLoadPoints = 0,
    ModelLoadPrimitives = 1,
    ModelLoadPixels = 2,
    ModelLoadRecordBytes = 3,
};

// Clears the current message and loads path as a top-level model (its folder the given one, or
// the path's own with NULL). While it loads, that folder is confined (platform/platform.h): every
// file of the tree is opened inside it, and a name that leads out through a link is missing. The new model, or NULL ("could not find: %s", the reader's message,
// or "model tree too large: %s" with the path when the tree is over the load's budget: all that
// was read is freed).
Model* modelLoad(const char* path, int reserved, const char* folder);
// Loads path as a child of parent (NULL at top level) and resolves its children.
// The new model, or NULL as for modelLoad.
Model* modelLoadFile(const char* path, Model* parent, int reserved, const char* folder);
// Loads the model's unresolved child links from its folder, drops the ones that cannot be loaded
// or that loop, and widens the model's box by its children's boxes.
void modelResolveChildren(Model* model);
// The path of file `name` in the model's folder, joined with '/' ('\' in the name turned into
// '/'), in a shared buffer valid until the next call. Every file of a tree lives in its folder or
// below it: the empty text for a name that is absolute ("/x", "C:x") or has a ".." component, for
// a NULL argument, or for a path that does not fit in 1023 characters.
const char* modelFilePath(const Model* model, const char* name);
// Charges amount items to the budget of the load under way. 1 within the budget or when no load
// is under way; 0 once the load is over it ("model tree too large: %s" set at the first excess).
int modelLoadCharge(int32_t item, long long amount);
// Charges one new record of the table (a layer, joint or shader) at its size with its key, as
// modelLoadCharge does. 1 within the budget, else 0.
int modelLoadChargeRecord(const VantuTable* table);
// 1 when the load under way has gone over its budget (it then fails as a whole), else 0.
int modelLoadOverBudget();
// Number of the load under way (above 0, one for each top-level load), or 0 between loads; lets
// shared records tell whether the load under way has counted them yet.
int32_t modelLoadSerial();
// Forgets where the renderer's arrays hold the primitives of the model and its child models
// (first-vertex indices -1). 1; 0 for NULL.
int modelResetDrawCache(Model* model);

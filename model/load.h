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
// Forgets where the renderer's arrays hold the primitives of the model and its child models
// (first-vertex indices -1). 1; 0 for NULL.
int modelResetDrawCache(Model* model);

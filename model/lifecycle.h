// A model's life: a new empty model, one layer deleted, a model freed with its child models. Freeing
// gives back what the other model modules keep for the records: the images' references into the
// texture-image cache (model/image.h) and the point-use indexes (model/build.h).
#pragma once

#include "model/model.h"

// New empty model for the file at path, with the next id; folder NULL derives it from the path.
// NULL for a NULL path (no id used), when memory runs out or when the model ids are used up.
Model* modelCreate(const char* path, Model* parent, const char* folder);
// Frees the model, its child models (deepest first), layers, tables and records. 1; 0 for NULL.
int modelFree(Model* model);
// Deletes the layer of that name with its images (cache references released), polygons, lines and
// tables. 1; 0 for a NULL argument or a missing layer (no message).
int modelDeleteLayer(Model* model, const char* name);

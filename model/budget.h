// The load budget: what one load of a model tree may hold, summed over its whole tree (every
// child file read counts, also a file read twice). Points include each point a planar projection
// of texture coordinates visits; pixels count each image, keyed or alpha-mapped copy and normal map
// the load holds, once, an image from its file's header before its pixels are read. Records count
// the bytes each layer, joint and shader takes in its table (the record and its key), so a tree of
// many small models is bounded as one of big ones is. The loader (model/load.h) opens and closes
// the budget around a top-level load; the construction, image and reader operations charge it.
#pragma once

#include <cstdint>

#include "common/table.h"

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

// ---- Wiring for the loader ----------------------------------------------------------------------

// Starts the budget of a new top-level load of path (named in the message): nothing used, the
// next serial number.
void modelLoadBudgetBegin(const char* path);
// Ends the load under way: modelLoadSerial answers 0 again and nothing more is charged.
void modelLoadBudgetEnd();

// Model construction: the operations that add records to a model while its .mod file is read.
// Each checks its arguments, fills the records with their defaults and keeps the derived data up
// to date (the model's box, the layer's box and centre, the layer's transparent flag). All answer
// 0 on failure; the messages named below go through modelSetError. A layer argument that is NULL
// or empty means no layer: the model's own tables are used where an operation allows that.
#pragma once

#include <cstdint>

#include "model/model.h"

// Defines a new layer and clears the current message. 1; 0 for a NULL model or name, a name of more
// than 127 characters, "duplicate layer name not allowed", or no memory.
int modelAddLayer(Model* model, const char* name, float r, float g, float b, int32_t singleSided,
                  int32_t mirror, int32_t mirrorAxis);
// Adds the point or moves an existing one; the first point sets the model's box, every point
// extends it. 1; 0 for a NULL model, an id below 1, or no memory.
int modelAddPoint(Model* model, int32_t id, float x, float y, float z);
// Sets the point's colour (clamped to 0 to 1) in the layer's or the model's table; an alpha below 1
// marks the layer, or every layer whose primitives use the point, transparent. 1; 0 for an id
// below 1, "colour defined for an undefined point", "layer does not exist", or no memory.
int modelSetColour(Model* model, const char* layer, int32_t id, float r, float g, float b, float a);
// Sets the point's normal (kind 0) or surface normal (kind 1), normalised; a vector with a component
// that is not a number, or of zero length, becomes (0, 0, 1). 1; 0 for an id below 1,
// "layer does not exist", or no memory.
int modelSetNormal(Model* model, const char* layer, int32_t kind, int32_t id, float x, float y, float z);
// Adds a polygon (count point ids in strip order, tag 0 to 4) to the layer. Its id (>= 1); 0 for a
// missing layer ("layer does not exist"), an id that is not a point of the model, a bad tag, a count
// outside 3 to 32767, or no memory.
int modelAddPolygon(Model* model, const char* layer, int32_t count, const int32_t* ids, int32_t tag);
// Adds a line (count point ids, tag 0 to 4) to the layer. Its id (>= 1); 0 as modelAddPolygon, with
// a count outside 1 to 32767.
int modelAddLine(Model* model, const char* layer, int32_t count, const int32_t* ids, int32_t tag);
// Sets the layer's alpha to 1 - t (t in 0 to 1); t above 0 marks it transparent. 1; 0 for t out of
// range or not a number, or "layer does not exist".
int modelSetTransparency(Model* model, const char* layer, float t);
// Adds or updates the layer's shader of that program ("vertex" or "pixel"). 1; 0 for another kind
// word, a program of more than 127 characters, "layer does not exist", or no memory.
int modelAddShader(Model* model, const char* layer, const char* kind, const char* program);
// Defines or updates a joint (factors clamped to 0 to 1; an update keeps its weights). 1; 0 for a
// NULL name or parent, names of more than 127 characters, "Bad joint parent", or no memory.
int modelSetJoint(Model* model, const char* name, float x, float y, float z, const char* parent,
                  float a, float b, float c);
// Sets the weight of a point on a joint; a weight of 0 (or not a number) removes it. 1; 0 for
// "cannot find joint", or no memory.
int modelSetWeight(Model* model, const char* joint, int32_t id, float w);
// Adds a child link (translation 3, scale 3, rotation 9 floats row by row; joint may be NULL).
// Its key (>= 1); 0 for a scale component of 0 or not a number, a name or joint name of more than
// 127 characters, a NULL argument, or no memory.
int modelAddChild(Model* model, Model* child, const char* name, const float* translation,
                  const float* scale, const float* rotation, const char* joint, float weight);
// Adds a collision shape (position 3, size 3, rotation 9 floats). Its key (>= 1); 0 for a size
// component of 0 or not a number, a name of more than 127 characters, a NULL argument, or no memory.
int modelAddCollide(Model* model, const char* name, int32_t kind, const float* position,
                    const float* size, const float* rotation, float param1, float param2,
                    float param3, int32_t param4);

// ---- Wiring for the .mod reader ----------------------------------------------------------------

// modelAddPolygon and modelAddLine on a layer of the model the caller already holds (so a reader
// that keeps its current layer does not look it up by name for every line). Same answers; 0 for a
// NULL model or layer.
int modelAddPolygonTo(Model* model, ModelLayer* layer, int32_t count, const int32_t* ids, int32_t tag);
int modelAddLineTo(Model* model, ModelLayer* layer, int32_t count, const int32_t* ids, int32_t tag);
// modelSetColour and modelSetNormal on a layer the caller holds, in the same way. Same answers; 0
// for a NULL model or layer.
int modelSetColourTo(Model* model, ModelLayer* layer, int32_t id, float r, float g, float b, float a);
int modelSetNormalTo(Model* model, ModelLayer* layer, int32_t kind, int32_t id, float x, float y, float z);

// ---- Wiring for the other model modules ---------------------------------------------------------

// Computes the boxes (and centres) that new primitives left waiting: a layer's box is the one
// over all its primitives as they stood at its last one once this has run. The reader calls it
// when a file has been read; code that builds a model itself calls it before reading a layer's box.
// Safe on NULL.
void modelSettleLayerBoxes(Model* model);

// Marks transparent every layer whose polygons or lines use the point, without searching them:
// the model keeps an index of point uses, built at the first call. Same result as
// modelMarkBlendLayers; layers already transparent stay so.
void modelMarkPointLayers(Model* model, int32_t id);
// Frees the model's point-use index (modelFree calls it). Safe on a model without one.
void modelFreePointLayers(Model* model);
// Drops the layer in slot layerSlot of the model's layers table from the point-use index
// (modelDeleteLayer calls it before the slot can be reused).
void modelForgetPointLayers(Model* model, int32_t layerSlot);

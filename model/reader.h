// The .mod reader: reads one model file line by line through the line-and-word reader and turns
// every line into a call of the construction operations (model/build.h) or the image operations
// (model/image.h). A file loads all or nothing: the first bad line stops the reading, with a
// message "<text> (file: <path>, line: <n>)" as the current error, and the reading fails.
#pragma once

#include <cstdint>

#include "model/model.h"

// How the next data line (a line whose first word is an Int) is read.
enum ModelParseMode : int32_t {
    ModelParseModeNone = 0,
    ModelParseModePoints = 1,
    ModelParseModeColors = 2,
    ModelParseModeTriangles = 4,
    ModelParseModeUvees = 8,
    ModelParseModeNormals = 16,
    ModelParseModeLines = 32,
    ModelParseModeWeights = 64,
};

// The first word of a data line in Triangles mode.
enum ModelPolygonKind : int32_t {
    ModelPolygonKindTriangle = 0,
    ModelPolygonKindQuad = 1,
    ModelPolygonKindStrip = 2,
    ModelPolygonKindTaggedTriangle = 3,
    ModelPolygonKindTaggedQuad = 4,
    ModelPolygonKindTaggedStrip = 5,
};

// The state of one file's reading.
struct ModelParseContext {
    Model* model;        // the model being filled
    int32_t mode;        // ModelParseMode
    int32_t normalKind;  // 0: normal lines fill point normals; 1: surface normals
    int32_t uvSet;       // the image slot that uv lines fill
    char layerName[256]; // the current layer; empty until the first layer line
    int32_t layerSlot;   // slot of that layer in the model's layers table; -1 while there is none
    char jointName[256]; // the current joint; empty until the first joint line
    // The current run of data lines (the lines between two keyword lines): no layer is added
    // during it, so its layer and the table it fills stay where they are.
    long long runStart;      // the file's bytes left when the run began
    int32_t runLines;        // data lines of the run so far
    int32_t runSized;        // 1 when the run's table was reserved from the bytes left (fitted at its end)
    ModelLayer* runLayer;    // the current layer during the run, or NULL
    VantuTable* runTable;    // the table the run fills one record a line and that may grow large, or NULL
};

// Reads the file at path into the model (made by modelCreate). 1 when the whole file was read;
// 0 for a NULL argument, a file that cannot be opened, or a reading that was stopped.
int modelParseFile(Model* model, const char* path);
// Starts a reading: clears the current message and the uvs parked by an earlier reading, empties
// the context (mode None) and sets the model's version to 1.0.
void modelParseInit(Model* model, ModelParseContext* context);
// The line callback of the line-and-word reader (context = the ModelParseContext): one line.
void modelParseLine(void* context);
// Reads one data line according to the current mode.
void modelParseData(ModelParseContext* context);
// Each reads the keyword line of its name.
void modelParseLayer(ModelParseContext* context);
void modelParseTransparency(ModelParseContext* context);
void modelParseShader(ModelParseContext* context);
void modelParseReflect(ModelParseContext* context);
void modelParseInvisible(ModelParseContext* context);
void modelParseJoint(ModelParseContext* context);
void modelParseChild(ModelParseContext* context);
void modelParseCollide(ModelParseContext* context);
// Reads an image line (mirror 0) or a mirrorimage line (mirror 1).
void modelParseImage(ModelParseContext* context, int32_t mirror);
// The ModelAxis code 1 to 6 of the current line's word at index; 0 after "Bad image axis definition".
int32_t modelParseAxis(int32_t index);

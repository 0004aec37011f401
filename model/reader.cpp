// The .mod reader: keyword lines, data lines by mode, and the conversions of colours and angles.
#include "model/reader.h"

#include <cmath>
#include <cstring>

#include "common/script.h"
#include "model/build.h"
#include "model/image.h"
#include "model/load.h"
#include "common/matrix.h"
#include "common/strings.h"

// 1/255 in single precision, the scale of colours written as 0 to 255.
static const float ColourScale = 0.003921569f;
// Two pi in single precision, as the angle rule uses it.
static const float TwoPi = 6.2831854f;
// Longest rotation text of the 11-word child form.
enum { RotationTextMax = 7 };

// ---- Helpers -----------------------------------------------------------------

// A reader message: set it (with the file and line) and stop the reading.
static void parseFail(const char* message) {
    modelSetError(message);
    scriptStop();
}

// Stops the reading when an operation refused the line (its own message, if any, stays).
static void parseCheck(int result) {
    if (!result) scriptStop();
}

static float wordNumber(int32_t index) { return scriptArgFloat(index); }
static int32_t wordId(int32_t index) { return scriptArgInt(index); }

// The texture word of an image line: "none" gives no texture name.
static const char* textureWord(int32_t index) {
    const char* word = scriptArg(index);
    if (word && strcmp(word, "none") == 0) return nullptr;
    return word;
}

// The colour rule's integer: the number truncated toward zero, its low 8 bits. A value that is not
// finite or lies beyond the 32-bit range reads 0.
static int32_t colourByte(float value) {
    // Floats from -2^31 up to below 2^31 truncate into the 32-bit range; anything else (and NaN)
    // does not.
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) return 0;
    return (int32_t)((uint32_t)(int64_t)value & 0xFFu);
}

// The current layer, kept by its slot since the layer line made it; NULL when there is none.
static ModelLayer* currentLayer(ModelParseContext* context) {
    if (context->layerSlot < 0) return nullptr;
    return (ModelLayer*)vantuTableAt(&context->model->layers, context->layerSlot, 0);
}

// ---- Sizing the tables that data lines fill -------------------------------------

// The table that a run of data lines in the current mode fills one record a line and that may
// grow large (points, colours, normals, polygons, lines), with layer as the current layer; NULL
// for the others.
static VantuTable* runTableOf(ModelParseContext* context, ModelLayer* layer) {
    Model* model = context->model;
    switch (context->mode) {
        case ModelParseModePoints: return &model->points;
        case ModelParseModeColors: return layer ? &layer->pointColours : &model->pointColours;
        case ModelParseModeNormals:
            if (context->normalKind == 1) return layer ? &layer->surfaceNormals : &model->surfaceNormals;
            return layer ? &layer->pointNormals : &model->pointNormals;
        case ModelParseModeTriangles: return layer ? &layer->polygons : nullptr;
        case ModelParseModeLines: return layer ? &layer->lines : nullptr;
        default: return nullptr;
    }
}

// Most records a run may reserve: past the load's budget the load fails anyway.
static int32_t runRecordsMax(int32_t mode) {
    bool primitives = mode == ModelParseModeTriangles || mode == ModelParseModeLines;
    return primitives ? modelLoadMaxPrimitives : modelLoadMaxPoints;
}

// Before a data line, when the run's table is full (its next add would grow it): the table is
// sized for what is known of the run's length instead of doubling. Colours and normals are kept
// per point, so a run of them holds at most one a point: the model's points. Points and
// polygons have no such bound; the rest of the file, at the run's bytes per line so far, holds
// at most so many more, and the table grows by up to four times toward that (fewer, larger steps,
// each copying the table once). The run's end gives back what was not used (fitRun).
static void sizeRun(ModelParseContext* context) {
    const int32_t MeasuredLines = 16;  // lines the bytes per line are taken over, at least
    if (context->runLines < MeasuredLines) return;
    VantuTable* table = context->runTable;
    if (!table || table->capacity == 0 || table->count < table->capacity) return;
    long long left = scriptBytesLeft();
    long long used = context->runStart - left;
    if (used <= 0) return;
    double wanted = (double)table->count + (double)left * (double)context->runLines / (double)used + 1.0;
    bool perPoint = context->mode == ModelParseModeColors || context->mode == ModelParseModeNormals;
    if (perPoint) {
        double points = (double)vantuTableCount(&context->model->points);
        if (wanted > points) wanted = points;
    } else if (wanted > 4.0 * (double)table->capacity) {
        wanted = 4.0 * (double)table->capacity;
    }
    double most = (double)runRecordsMax(context->mode);
    if (wanted > most) wanted = most;
    if (wanted <= 2.0 * (double)table->capacity) return;  // doubling does as well
    if (vantuTableReserve(table, (int32_t)wanted)) context->runSized = 1;
}

// At the end of a run of data lines (a keyword line or the file's end): the table reserved for it
// gives back the slots it did not use; the next run starts counting.
static void fitRun(ModelParseContext* context) {
    if (context->runSized && context->runTable) vantuTableFit(context->runTable);
    context->runSized = 0;
    context->runStart = scriptBytesLeft();
    context->runLines = 0;
    context->runLayer = nullptr;
    context->runTable = nullptr;
}

// Before each data line: a run's first line notes its layer and table; then the table is sized.
static void beginDataLine(ModelParseContext* context) {
    if (context->runLines == 0) {
        context->runLayer = currentLayer(context);
        context->runTable = runTableOf(context, context->runLayer);
    }
    context->runLines++;
    sizeRun(context);
}

// ---- Data lines --------------------------------------------------------------

// The words of a line, taken once per line: an Int or Float value by index, 0 past the last word
// or for a String, as scriptArgInt and scriptArgFloat give them.
struct LineWords {
    int32_t n;
    const ScriptTokenType* types;
    const int* ints;
    const float* floats;
    bool isInt(int32_t index) const { return index >= 0 && index < n && types[index] == ScriptTokenInt; }
    int32_t id(int32_t index) const { return index >= 0 && index < n ? ints[index] : 0; }
    float number(int32_t index) const { return index >= 0 && index < n ? floats[index] : 0.0f; }
};

// Collects the Int values of words first to first + count - 1 into ids; the caller has checked
// that they all lie below w.n, so they are read without bounds checks.
static void collectIds(const LineWords& w, int32_t first, int32_t count, int32_t* ids) {
    for (int32_t i = 0; i < count; i++) ids[i] = w.ints[first + i];
}

static void parsePoint(ModelParseContext* context, const LineWords& w) {
    if (w.n < 4) {
        parseFail("Bad point definition");
        return;
    }
    parseCheck(modelAddPoint(context->model, w.id(0), w.number(1), w.number(2), w.number(3)));
}

static void parseColour(ModelParseContext* context, const LineWords& w) {
    if (w.n != 5) {
        parseFail("Bad color definition");
        return;
    }
    // The line has five words, so its values are read without bounds checks.
    float r = (float)colourByte(w.floats[1]), g = (float)colourByte(w.floats[2]);
    float b = (float)colourByte(w.floats[3]), a = (float)colourByte(w.floats[4]);
    if (r > 1.0f || g > 1.0f || b > 1.0f) {
        r *= ColourScale;
        g *= ColourScale;
        b *= ColourScale;
        a *= ColourScale;
    }
    // Without a current layer the colour goes to the model (an empty name), or the call by name
    // gives the message of a missing layer.
    ModelLayer* layer = context->runLayer;
    int32_t id = w.ints[0];
    parseCheck(layer ? modelSetColourTo(context->model, layer, id, r, g, b, a)
                     : modelSetColour(context->model, context->layerName, id, r, g, b, a));
}

static void parseTriangle(ModelParseContext* context, const LineWords& w) {
    int32_t n = w.n;
    int32_t first = 1;  // word index of the first point id
    int32_t count;
    int32_t tag = 0;
    int ok;
    switch (w.id(0)) {
        case ModelPolygonKindTriangle:
            count = 3;
            ok = n >= 4;
            break;
        case ModelPolygonKindQuad:
            count = 4;
            ok = n >= 5;
            break;
        case ModelPolygonKindStrip:
            count = n - 1;
            ok = n >= 4;
            break;
        case ModelPolygonKindTaggedTriangle:
            count = 3;
            ok = n >= 4;
            tag = n >= 5 ? w.id(4) : 3;
            break;
        case ModelPolygonKindTaggedQuad:
            count = 4;
            ok = n >= 5;
            tag = n >= 6 ? w.id(5) : 4;
            break;
        case ModelPolygonKindTaggedStrip:
            first = 2;
            count = n - 2;
            ok = n >= 5;
            tag = w.id(1);
            break;
        default:
            count = 0;
            ok = 0;
            break;
    }
    // Ids past the reader's word limit would be dropped silently: too many ids, like past 512.
    if (!ok || count > ModelMaxIds || scriptLineWordsDropped()) {
        parseFail("Bad triangle definition");
        return;
    }
    int32_t ids[ModelMaxIds];
    collectIds(w, first, count, ids);
    // A refused polygon is left out and the reading goes on, unless the ids are used up.
    // Without a current layer the call by name gives the message of a missing layer.
    ModelLayer* layer = context->runLayer;
    int added = layer ? modelAddPolygonTo(context->model, layer, count, ids, tag)
                      : modelAddPolygon(context->model, context->layerName, count, ids, tag);
    if (!added && modelNextIdOf(ModelSequencePrimitives) < 1) scriptStop();
}

static void parseUv(ModelParseContext* context, const LineWords& w) {
    if (w.n != 3) {
        parseFail("Bad uvee definition");
        return;
    }
    ModelLayer* layer = context->runLayer;
    parseCheck(layer ? modelSetUVTo(context->model, layer, context->uvSet, w.id(0), w.number(1), w.number(2))
                     : modelSetUV(context->model, context->layerName, context->uvSet, w.id(0), w.number(1),
                                  w.number(2)));
}

static void parseNormal(ModelParseContext* context, const LineWords& w) {
    int32_t n = w.n;
    float x, y, z;
    if (n == 4) {
        x = w.number(1);
        y = w.number(2);
        z = w.number(3);
    } else if (n == 3) {
        float a = w.number(1) / 360.0f * TwoPi;
        float e = w.number(2) / 360.0f * TwoPi;
        z = (float)std::sin((double)e);
        if (z >= 0.999999f || z <= -0.999999f) {
            x = 0.0f;
            y = 0.0f;
        } else {
            float cosE = (float)std::cos((double)e);
            x = (float)std::cos((double)a) * cosE;
            y = (float)std::sin((double)a) * cosE;
        }
    } else {
        parseFail("Bad normal definition");
        return;
    }
    ModelLayer* layer = context->runLayer;
    parseCheck(layer ? modelSetNormalTo(context->model, layer, context->normalKind, w.id(0), x, y, z)
                     : modelSetNormal(context->model, context->layerName, context->normalKind, w.id(0), x, y, z));
}

static void parseLine(ModelParseContext* context, const LineWords& w) {
    int32_t n = w.n;
    int32_t ids[ModelMaxIds];
    int32_t kind = w.id(0);
    int32_t count;
    int32_t first;
    int32_t tag;
    if (kind == 2) {
        count = n - 1;
        first = 1;
        tag = 0;
        if (n < 2) count = -1;
    } else if (kind == 5) {
        count = n - 2;
        first = 2;
        tag = w.id(1);
        if (n < 4) count = -1;
    } else {
        return;  // another kind of line data is ignored
    }
    if (count < 1 || count > ModelMaxIds || scriptLineWordsDropped()) {
        parseFail("Bad line definition");
        return;
    }
    collectIds(w, first, count, ids);
    // A refused line is left out and the reading goes on, unless the ids are used up.
    ModelLayer* layer = context->runLayer;
    int added = layer ? modelAddLineTo(context->model, layer, count, ids, tag)
                      : modelAddLine(context->model, context->layerName, count, ids, tag);
    if (!added && modelNextIdOf(ModelSequencePrimitives) < 1) scriptStop();
}

static void parseWeight(ModelParseContext* context, const LineWords& w) {
    if (w.n != 2) {
        parseFail("Bad weight definition");
        return;
    }
    parseCheck(modelSetWeight(context->model, context->jointName, w.id(0), w.number(1)));
}

// The current line's words.
static LineWords lineWords() {
    LineWords w;
    w.n = scriptArgValues(&w.types, &w.ints, &w.floats);
    return w;
}

// One data line, read according to the current mode.
static void parseData(ModelParseContext* context, const LineWords& w) {
    beginDataLine(context);
    switch (context->mode) {
        case ModelParseModePoints: parsePoint(context, w); break;
        case ModelParseModeColors: parseColour(context, w); break;
        case ModelParseModeTriangles: parseTriangle(context, w); break;
        case ModelParseModeUvees: parseUv(context, w); break;
        case ModelParseModeNormals: parseNormal(context, w); break;
        case ModelParseModeLines: parseLine(context, w); break;
        case ModelParseModeWeights: parseWeight(context, w); break;
        default: parseFail("Bad point or triangle data"); break;
    }
}

void modelParseData(ModelParseContext* context) { parseData(context, lineWords()); }

// ---- Keyword lines -----------------------------------------------------------

int32_t modelParseAxis(int32_t index) {
    static const char* const words[] = {"x", "y", "z", "-x", "-y", "-z"};
    for (int32_t i = 0; i < 6; i++) {
        if (scriptArgIs(words[i], index)) return i + 1;
    }
    modelSetError("Bad image axis definition");
    return 0;
}

void modelParseLayer(ModelParseContext* context) {
    int32_t n = scriptArgCount();
    if (n < 6) {
        parseFail("Bad layer definition");
        return;
    }
    vantuStrCopy(scriptArg(1), context->layerName);
    context->layerSlot = -1;
    int32_t singleSided = scriptArgIs("singlesided", 5) ? 1 : 0;
    int32_t mirror = 0;
    int32_t axis = ModelAxisX;
    if (n == 8 && scriptArgIs("mirror", 6)) {
        mirror = 1;
        axis = modelParseAxis(7);
        if (!axis) {
            scriptStop();
            return;
        }
    }
    if (!modelAddLayer(context->model, context->layerName, wordNumber(2), wordNumber(3), wordNumber(4), singleSided,
                       mirror, axis)) {
        scriptStop();
        return;
    }
    context->layerSlot = vantuTableIndexOf(&context->model->layers, (VantuKey)context->layerName, 0);
}

void modelParseTransparency(ModelParseContext* context) {
    if (scriptArgCount() != 2) {
        parseFail("Bad transparency data");
        return;
    }
    parseCheck(modelSetTransparency(context->model, context->layerName, wordNumber(1)));
}

void modelParseShader(ModelParseContext* context) {
    if (scriptArgCount() != 3) {
        parseFail("Bad shader definition");
        return;
    }
    parseCheck(modelAddShader(context->model, context->layerName, scriptArg(1), scriptArg(2)));
}

void modelParseReflect(ModelParseContext* context) {
    if (scriptArgCount() < 3) {
        parseFail("Bad reflection map definition");
        return;
    }
    int32_t slot = modelImageCount(context->model, context->layerName) + 1;
    int32_t type = scriptArgIs("add", 3) ? ModelImageTypeAdditive : ModelImageTypeReflect;
    // Only the image lines give "none" a meaning; here it is a file name like any other.
    parseCheck(modelSetImage(context->model, context->layerName, slot, scriptArg(1), type, 0, 0,
                             wordNumber(2)));
}

void modelParseInvisible(ModelParseContext* context) {
    int32_t n = scriptArgCount();
    if (n < 4) {
        parseFail("Bad invisible data");
        return;
    }
    int32_t slot = n >= 5 ? wordId(4) : 1;
    float r = wordNumber(1), g = wordNumber(2), b = wordNumber(3);
    if (r > 1.0f || g > 1.0f || b > 1.0f) {
        r *= ColourScale;
        g *= ColourScale;
        b *= ColourScale;
    }
    parseCheck(modelSetInvisibleColor(context->model, context->layerName, slot, r, g, b));
}

void modelParseJoint(ModelParseContext* context) {
    int32_t n = scriptArgCount();
    if (n < 6) {
        parseFail("Bad joint definition");
        return;
    }
    float a = 1.0f, b = 1.0f, c = 1.0f;
    if (n >= 7) {
        a = wordNumber(6);
        b = wordNumber(7);
        c = wordNumber(8);
    }
    const char* name = scriptArg(1);
    if (!modelSetJoint(context->model, name, wordNumber(2), wordNumber(3), wordNumber(4), scriptArg(5), a, b, c)) {
        scriptStop();
        return;
    }
    vantuStrCopy(name, context->jointName);
}

// The slot form of an image line: "image" SLOT TEX TYPE [...].
static void parseImageSlot(ModelParseContext* context, int32_t n) {
    int32_t slot = wordId(1);
    if (scriptArgIs("invisible", 2)) {
        parseCheck(modelSetInvisibleColor(context->model, context->layerName, slot, wordNumber(3),
                                          wordNumber(4), wordNumber(5)));
        return;
    }
    // The TYPE word: the type, the words the line needs, where its axes and strength stand
    // (0: the type takes none). Any other word is Smooth without axes.
    struct TypeWord {
        const char* word;
        int32_t type;
        int32_t needed;
        int32_t axesAt;
        int32_t strengthAt;
    };
    static const TypeWord typeWords[] = {
        {"smooth", ModelImageTypeSmooth, 6, 4, 6},     {"decal", ModelImageTypeDecal, 6, 4, 6},
        {"reflect", ModelImageTypeReflect, 4, 0, 4},   {"additive", ModelImageTypeAdditive, 4, 0, 4},
        {"normal", ModelImageTypeNormal, 4, 0, 4},     {"cubemap", ModelImageTypeCubemap, 4, 0, 4},
        {"displace", ModelImageTypeDisplace, 7, 4, 6}, {"mirror", ModelImageTypeMirror, 4, 0, 0},
        {"alpha", ModelImageTypeAlpha, 4, 0, 0},
    };
    TypeWord form = {nullptr, ModelImageTypeSmooth, 4, 0, 0};
    for (const TypeWord& candidate : typeWords) {
        if (scriptArgIs(candidate.word, 3)) {
            form = candidate;
            break;
        }
    }
    int32_t type = form.type;
    int32_t needed = form.needed;
    int32_t axesAt = form.axesAt;
    int32_t strengthAt = form.strengthAt;
    int32_t uAxis = 0, vAxis = 0;
    float strength = 1.0f;
    if (n < needed) {
        parseFail("Bad image definition");
        return;
    }
    if (axesAt) {
        uAxis = modelParseAxis(axesAt);
        if (uAxis) vAxis = modelParseAxis(axesAt + 1);
        if (!uAxis || !vAxis) {
            scriptStop();
            return;
        }
    }
    if (strengthAt && n > strengthAt) strength = wordNumber(strengthAt);
    parseCheck(modelSetImage(context->model, context->layerName, slot, textureWord(2), type, uAxis, vAxis,
                             strength));
}

// The appending form: "image" TEX UAXIS VAXIS goes after the layer's images, ahead of a reflection.
static void parseImageAppend(ModelParseContext* context) {
    const char* texture = textureWord(1);
    int32_t uAxis = modelParseAxis(2);
    int32_t vAxis = uAxis ? modelParseAxis(3) : 0;
    if (!uAxis || !vAxis) {
        scriptStop();
        return;
    }
    Model* model = context->model;
    const char* layer = context->layerName;
    int32_t slot = modelImageCount(model, layer) + 1;
    if (slot > 1) {
        int type = 0, u = 0, v = 0;
        float strength = 1.0f;
        const char* name = modelImageInfo(model, layer, slot - 1, &type, &u, &v, &strength);
        if (name && !name[0]) {
            slot--;
        } else if (name && type == ModelImageTypeReflect) {
            char reflection[ModelNameMax + 1];
            vantuStrCopy(name, reflection);
            if (!modelSetImage(model, layer, slot - 1, texture, ModelImageTypeSmooth, uAxis, vAxis, 1.0f)) {
                scriptStop();
                return;
            }
            parseCheck(modelSetImage(model, layer, slot, reflection, ModelImageTypeReflect, u, v, strength));
            return;
        }
    }
    parseCheck(modelSetImage(model, layer, slot, texture, ModelImageTypeSmooth, uAxis, vAxis, 1.0f));
}

void modelParseImage(ModelParseContext* context, int32_t mirror) {
    if (mirror) {
        parseCheck(modelSetImage(context->model, context->layerName, 1, scriptArg(1), ModelImageTypeMirror, 0, 0,
                                 1.0f));
        return;
    }
    int32_t n = scriptArgCount();
    if (n < 4) {
        parseFail("Bad image definition");
        return;
    }
    if (scriptArgIsInt(1) && wordId(1) >= 1 && wordId(1) <= 9) parseImageSlot(context, n);
    else parseImageAppend(context);
}

// 1 when any of words first to last is a String.
static int hasStringWord(int32_t first, int32_t last) {
    for (int32_t i = first; i <= last; i++) {
        if (scriptArgIsString(i)) return 1;
    }
    return 0;
}

void modelParseChild(ModelParseContext* context) {
    int32_t n = scriptArgCount();
    if (n < 11 || (n > 11 && n < 17) || hasStringWord(2, 7)) {
        parseFail("Bad child data");
        return;
    }
    float translation[3] = {wordNumber(2), wordNumber(3), wordNumber(4)};
    float scale[3];
    float rotation[9];
    const char* joint = nullptr;
    if (n == 11) {
        for (int i = 0; i < 3; i++) scale[i] = wordNumber(5 + i);
        const char* texts[3];
        for (int i = 0; i < 3; i++) {
            texts[i] = scriptArg(8 + i);
            // A rotation text longer than its field would be read as another angle.
            if (!texts[i] || strlen(texts[i]) > RotationTextMax) {
                parseFail("Bad child data");
                return;
            }
        }
        VantuMatrix m;
        if (!vantuMatFromRotationText(&m, texts[0], texts[1], texts[2])) {
            parseFail("Bad child data");
            return;
        }
        for (int r = 0; r < 3; r++) {
            for (int c = 0; c < 3; c++) rotation[r * 3 + c] = m.m[r * 4 + c];
        }
    } else {
        for (int i = 0; i < 9; i++) rotation[i] = wordNumber(5 + i);
        for (int i = 0; i < 3; i++) scale[i] = wordNumber(14 + i);
        if (n >= 18) joint = scriptArg(17);
    }
    parseCheck(modelAddChild(context->model, nullptr, scriptArg(1), translation, scale, rotation, joint, 1.0f));
}

void modelParseCollide(ModelParseContext* context) {
    static const char* const kinds[] = {"box", "sphere", "capsule", "cylinder", "mesh", "plane"};
    int32_t n = scriptArgCount();
    int32_t kind = 0;
    for (int32_t i = 0; i < 6 && n >= 18; i++) {
        if (scriptArgIs(kinds[i], 2)) kind = i + 1;
    }
    if (!kind) {
        parseFail("Bad collide object definition");
        return;
    }
    float position[3], size[3], rotation[9];
    for (int i = 0; i < 3; i++) position[i] = wordNumber(3 + i);
    for (int i = 0; i < 3; i++) size[i] = wordNumber(6 + i);
    for (int i = 0; i < 9; i++) rotation[i] = wordNumber(9 + i);
    float param1 = n >= 19 ? wordNumber(18) : 1.0f;
    float param2 = n >= 20 ? wordNumber(19) : 0.0f;
    float param3 = n >= 21 ? wordNumber(20) : 0.0f;
    int32_t param4 = n >= 22 ? wordId(21) : 1;
    parseCheck(modelAddCollide(context->model, scriptArg(1), kind, position, size, rotation, param1, param2,
                               param3, param4));
}

// ---- Lines and files ---------------------------------------------------------

// The keyword lines that only choose how data lines are read, and those with words of their own.
static void keywordNormals(ModelParseContext* context) { context->normalKind = 0; }
static void keywordSurface(ModelParseContext* context) { context->normalKind = 1; }
static void keywordUvees(ModelParseContext* context) { context->uvSet = scriptArgCount() == 2 ? wordId(1) : 1; }
static void keywordImage(ModelParseContext* context) { modelParseImage(context, 0); }
static void keywordMirrorImage(ModelParseContext* context) { modelParseImage(context, 1); }
static void keywordVersion(ModelParseContext* context) { context->model->version = wordNumber(1); }

// Mode that a keyword leaves in force: one of ModelParseMode, or KeepMode for none.
enum { KeepMode = -1 };

// Each keyword with the mode it sets (before its handler runs) and its handler (NULL: none).
struct Keyword {
    const char* word;
    int32_t mode;
    void (*handle)(ModelParseContext* context);
};
static const Keyword Keywords[] = {
    {"points", ModelParseModePoints, nullptr},
    {"normals", ModelParseModeNormals, keywordNormals},
    {"surface", ModelParseModeNormals, keywordSurface},
    {"layer", ModelParseModeNone, modelParseLayer},
    {"transparency", ModelParseModeNone, modelParseTransparency},
    {"shader", ModelParseModeNone, modelParseShader},
    {"reflect", ModelParseModeNone, modelParseReflect},
    {"invisible", ModelParseModeNone, modelParseInvisible},
    {"joint", ModelParseModeNone, modelParseJoint},
    {"weights", ModelParseModeWeights, nullptr},
    {"triangles", ModelParseModeTriangles, nullptr},
    {"lines", ModelParseModeLines, nullptr},
    {"goraud", ModelParseModeColors, nullptr},
    {"gouraud", ModelParseModeColors, nullptr},
    {"colors", ModelParseModeColors, nullptr},
    {"uvees", ModelParseModeUvees, keywordUvees},
    {"image", ModelParseModeNone, keywordImage},
    {"mirrorimage", ModelParseModeNone, keywordMirrorImage},
    {"child", ModelParseModeNone, modelParseChild},
    {"collide", ModelParseModeNone, modelParseCollide},
    {"path", ModelParseModeNone, nullptr},
    {"version", KeepMode, keywordVersion},
};

// One line by its first word; a line of another first word is passed over.
static void parseOneLine(ModelParseContext* context) {
    if (scriptLineTruncated()) {
        // The rest of a cut line would arrive as a line of its own and be misread.
        parseFail("line too long");
        return;
    }
    LineWords w = lineWords();
    if (w.isInt(0)) {
        parseData(context, w);
        return;
    }
    fitRun(context);
    for (const Keyword& keyword : Keywords) {
        if (!scriptArgIs(keyword.word, 0)) continue;
        if (keyword.mode != KeepMode) context->mode = keyword.mode;
        if (keyword.handle) keyword.handle(context);
        return;
    }
}

void modelParseLine(void* user) {
    parseOneLine((ModelParseContext*)user);
    // A tree over its load's budget is not read any further (its message is set).
    if (modelLoadOverBudget()) scriptStop();
}

void modelParseInit(Model* model, ModelParseContext* context) {
    modelSetError(nullptr);
    // Uvs parked by an earlier file must not reach this file's first image record.
    modelImageDiscardPendingUvs();
    memset(context, 0, sizeof *context);
    context->model = model;
    context->mode = ModelParseModeNone;
    context->layerSlot = -1;
    if (model) model->version = 1.0f;
}

int modelParseFile(Model* model, const char* path) {
    if (!model || !path) return 0;
    ModelParseContext context;
    modelParseInit(model, &context);
    int result = scriptRead(path, "#", 1, modelParseLine, &context) == 1 ? 1 : 0;
    fitRun(&context);
    modelSettleLayerBoxes(model);
    // Uvs still parked belong to this file; they must not reach a record made later.
    modelImageDiscardPendingUvs();
    return result;
}

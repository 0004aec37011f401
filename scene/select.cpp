// Selection and transforms of the selected model's instance.
#include "scene/select.h"

#include <cmath>

#include "model/each.h"
#include "model/model.h"
#include "model/query.h"
#include "scene/scene.h"
#include "common/matrix.h"

// ---- Helpers -----------------------------------------------------------------

// Sets the highlight field of every element of a table to 0.
template <typename T>
static void clearMarks(const VantuTable& table) {
    modelEach<T>(table, [](T* element) { element->highlight = 0; });
}

static bool isZero(const float* v) { return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f; }

// The selected model and its instance (created when missing); false when either is missing.
static bool selectedInstance(SceneContext* scene, Model** model, SceneInstance** instance) {
    *model = sceneSelectedModel(scene);
    *instance = sceneModelInstance(scene, *model);
    return *model && *instance;
}

// ---- Selecting ---------------------------------------------------------------

int32_t sceneDeselect(SceneContext* scene) {
    Model* model = sceneSelectedModel(scene);
    if (model) {
        clearMarks<ModelPoint>(model->points);
        clearMarks<ModelJoint>(model->joints);
        modelEach<ModelLayer>(model->layers, [](ModelLayer* layer) {
            clearMarks<ModelPolygon>(layer->polygons);
            clearMarks<ModelLine>(layer->lines);
        });
        clearMarks<ModelChild>(model->children);
        clearMarks<ModelCollider>(model->colliders);
    }
    scene->selectedModel = 0;
    for (int i = 0; i < 3; i++) {
        scene->pivot[i] = 0.0f;
        scene->axis[i] = 0.0f;
    }
    return 1;
}

int32_t sceneSelect(SceneContext* scene, int32_t id) {
    if (!sceneFindModel(scene, id) && !sceneFindChildLink(scene, id)) return 0;
    scene->selectedModel = id;
    return 1;
}

Model* sceneSelectedModel(SceneContext* scene) {
    if (scene->selectedModel == 0) return nullptr;
    Model* model = sceneFindModel(scene, scene->selectedModel);
    if (model) return model;
    ModelChild* link = sceneFindChildLink(scene, scene->selectedModel);
    return link ? link->model : nullptr;
}

// ---- Reading the selection ---------------------------------------------------

float* sceneSelectedCentre(float* out, SceneContext* scene) {
    out[0] = out[1] = out[2] = 0.0f;
    Model* model;
    SceneInstance* instance;
    if (!selectedInstance(scene, &model, &instance)) return out;
    float box[6];
    modelBoxUnder(box, model, &instance->matrix);
    for (int i = 0; i < 3; i++) {
        float lo = std::fmin(box[i], box[3 + i]);
        float hi = std::fmax(box[i], box[3 + i]);
        out[i] = lo + (hi - lo) * 0.5f;
    }
    return out;
}

float* sceneGetSelectedPos(float* out, SceneContext* scene) {
    out[0] = out[1] = out[2] = 0.0f;
    Model* model;
    SceneInstance* instance;
    if (!selectedInstance(scene, &model, &instance)) return out;
    for (int i = 0; i < 3; i++) out[i] = instance->translation[i];
    return out;
}

float* sceneGetPivot(float* out, SceneContext* scene) {
    for (int i = 0; i < 3; i++) out[i] = scene->pivot[i];
    return out;
}

// ---- Pivot and axis ----------------------------------------------------------

int32_t sceneSetPivot(SceneContext* scene, float x, float y, float z) {
    scene->pivot[0] = x;
    scene->pivot[1] = y;
    scene->pivot[2] = z;
    return 1;
}

int32_t sceneSetAxisTo(SceneContext* scene, float x, float y, float z) {
    float d[3] = {x - scene->pivot[0], y - scene->pivot[1], z - scene->pivot[2]};
    // A point on the pivot gives no direction: the axis becomes none rather than not-a-number.
    if (!isZero(d)) modelNormalize(d);
    for (int i = 0; i < 3; i++) scene->axis[i] = d[i];
    return 1;
}

// The point of that id in the selected model or, depth first, its child models; NULL if none.
static const ModelPoint* selectedPoint(SceneContext* scene, int32_t pointId) {
    Model* model = sceneSelectedModel(scene);
    return model ? modelFindPointDeep(model, pointId) : nullptr;
}

int32_t sceneSetPivotToPoint(SceneContext* scene, int32_t pointId) {
    const ModelPoint* point = selectedPoint(scene, pointId);
    if (!point) return 0;
    return sceneSetPivot(scene, point->x, point->y, point->z);
}

int32_t sceneSetAxisToPoint(SceneContext* scene, int32_t pointId) {
    const ModelPoint* point = selectedPoint(scene, pointId);
    if (!point) return 0;
    return sceneSetAxisTo(scene, point->x, point->y, point->z);
}

// ---- Transforms --------------------------------------------------------------

int32_t sceneMoveSelected(SceneContext* scene, float x, float y, float z, int32_t relative) {
    Model* model;
    SceneInstance* instance;
    if (!selectedInstance(scene, &model, &instance)) return 0;
    float v[3] = {x, y, z};
    for (int i = 0; i < 3; i++) instance->translation[i] = relative ? instance->translation[i] + v[i] : v[i];
    sceneUpdateInstanceMatrix(instance);
    sceneGrowSize(scene, model);
    return 1;
}

int32_t sceneScaleSelected(SceneContext* scene, float x, float y, float z, int32_t relative) {
    Model* model;
    SceneInstance* instance;
    if (!selectedInstance(scene, &model, &instance)) return 0;
    float v[3] = {x, y, z};
    for (int i = 0; i < 3; i++) instance->scale[i] = relative ? instance->scale[i] * v[i] : v[i];
    sceneUpdateInstanceMatrix(instance);
    sceneGrowSize(scene, model);
    return 1;
}

int32_t sceneSetSelectedLit(SceneContext* scene, int32_t lit) {
    Model* model;
    SceneInstance* instance;
    if (!selectedInstance(scene, &model, &instance)) return 0;
    instance->lit = lit;
    return 1;
}

// The frame whose rows are v, u and the axis: it turns the axis onto +z. Its rows form a
// left-handed frame, so a turn about z in it is a turn about the axis in the opposite sense.
static void axisFrame(const float* axis, VantuMatrix* frame) {
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float zAxis[3] = {0.0f, 0.0f, 1.0f};
    float u[3];
    float v[3];
    if (axis[0] * axis[0] + axis[1] * axis[1] < 1e-12f) {
        // An axis along +z or -z has no direction across z: x stands in for it.
        u[0] = 1.0f;
        u[1] = 0.0f;
        u[2] = 0.0f;
    } else {
        modelFaceNormal(u, origin, zAxis, axis);  // unit(axis x z)
    }
    modelFaceNormal(v, origin, u, axis);  // unit(axis x u)
    vantuMatIdentity(frame);
    for (int c = 0; c < 3; c++) {
        frame->m[c] = v[c];
        frame->m[4 + c] = u[c];
        frame->m[8 + c] = axis[c];
    }
}

int32_t sceneRotateSelected(SceneContext* scene, const char* x, const char* y, const char* z,
                            int32_t relative) {
    Model* model;
    SceneInstance* instance;
    if (!selectedInstance(scene, &model, &instance)) return 0;
    const bool hasPivot = !isZero(scene->pivot);
    const bool hasAxis = hasPivot && !isZero(scene->axis);

    // F: the pivot moved to the origin, then the axis turned onto +z.
    VantuMatrix toFrame;
    VantuMatrix frame;
    vantuMatIdentity(&toFrame);
    if (hasPivot) {
        vantuMatTranslate(&toFrame, -scene->pivot[0], -scene->pivot[1], -scene->pivot[2]);
        if (hasAxis) {
            axisFrame(scene->axis, &frame);
            vantuMatMultiply(&toFrame, &frame, &toFrame);  // toFrame = frame x toFrame
        }
    }

    // The texts' rotation; a rejected text leaves the turns of the texts before it.
    VantuMatrix turn;
    vantuMatFromRotationText(&turn, x, y, z);

    if (hasPivot) {
        vantuMatMultiply(&toFrame, &turn, &turn);  // turn = turn x F
        if (hasAxis) {
            VantuMatrix back;
            vantuMatInvert(&frame, &back);
            vantuMatMultiply(&turn, &back, &turn);  // turn = frame^-1 x turn
        }
        VantuMatrix toPivot;
        vantuMatIdentity(&toPivot);
        vantuMatTranslate(&toPivot, scene->pivot[0], scene->pivot[1], scene->pivot[2]);
        vantuMatMultiply(&turn, &toPivot, &turn);  // turn = translate(pivot) x turn
    }

    if (relative) {
        vantuMatMultiply(&instance->rotation, &turn, &instance->rotation);  // turn x rotation
    } else {
        vantuMatCopy(&turn, &instance->rotation);
    }
    sceneUpdateInstanceMatrix(instance);
    return 1;
}

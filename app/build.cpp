// The build flow.
#include "app/build.h"

#include <cmath>

#include "app/bars.h"
#include "app/parts.h"
#include "app/paths.h"
#include "app/savestate.h"
#include "app/sound.h"
#include "app/state.h"
#include "app/view.h"
#include "model/query.h"
#include "scene/options.h"
#include "scene/scene.h"
#include "scene/select.h"
#include "common/matrix.h"
#include "common/strings.h"
#include "toolkit/view.h"
#include "toolkit/widgetdraw.h"
#include "toolkit/panel.h"

namespace {

// ---- Module state ----------------------------------------------------------------------------

BuildRecord build;

// An empty path, which modelPath returns for a name that is too long, gives 0 for no model. The
// path is copied first because pathKit is called again for the last argument and may reuse its
// buffer.
int32_t loadKitModel(const char* path) {
    AppState* s = appState();
    char copy[PathSize];
    vantuStrCopy(path, copy);
    if (!copy[0]) return 0;
    return sceneLoadModel(s->scene, copy, 0, pathKit(nullptr));
}

// The prefix chooses the form of the part: "l_" with id "wheel" gives l_wheel.mod, the unbuilt
// form, and an empty prefix gives wheel.mod.
const char* modelPath(const char* prefix, const char* id) {
    char file[PathSize];
    const char* parts[3] = {prefix, id, ".mod"};
    if (!pathJoin(file, sizeof file, nullptr, parts, 3)) return "";
    return pathKit(file);
}

// The largest of the three extents: x, replaced by y or z only when strictly larger.
float largestExtent(const float* size) {
    float p = size[0];
    if (size[1] > p) p = size[1];
    if (size[2] > p) p = size[2];
    return p;
}

void resetForOpen(int32_t resetView) {
    AppState* s = appState();
    // Without resetView the user's camera is kept; the scene itself is reset either way, and the
    // actions go back to rest with it.
    if (resetView) {
        vantuResetView();
        viewResetCamera();
        viewSetRenderDefaults();
    }
    sceneReset(s->scene, 1);
    viewSetRenderDefaults();
    if (appCalls()->restActions) appCalls()->restActions();
}

}  // namespace

PartNode* buildQueuedChild() { return build.nextChildToLoad; }

float buildSnapTolerance(float handleDistance) { return handleDistance * 0.01f; }

float buildHandleScale(float partExtent, float handleExtent) {
    // Shrinks the handles for small parts and does not enlarge them for big ones. Extents 2 and 10
    // give 0.2, raised to 0.25, so the result is 0.3125; 9 and 10 give 1.125; 20 and 10 give 1. A
    // handle of zero extent also gives 1.
    float r = handleExtent != 0.0f ? partExtent / handleExtent : 1.0f;
    if (!(r < 1.0f)) return 1.0f;  // also not a number
    if (r < 0.25f) r = 0.25f;
    return r * 1.25f;
}

float buildRandomRange(float a, float b) {
    if (a > b) {
        float t = a;
        a = b;
        b = t;
    }
    // A draw of 0 gives a and a draw of 32767 gives b.
    float t = (float)vantuRandomNext() / 32767.0f;
    return a + (float)((b - a) * t);
}

// Works in two ways. With a node it opens that node, either queueing its children or starting to
// place it. With NULL it does one piece of waiting work: it loads one queued child or, once the
// queue is empty, shows the pending bar. The bar therefore comes one call after the last child has
// loaded.
void buildStep(PartNode* node, int32_t resetView) {
    AppState* s = appState();
    if (!node) {
        if (build.nextChildToLoad) {
            PartNode* child = build.nextChildToLoad;
            buildLoadChildModel(child);
            build.nextChildToLoad = child->nextSibling;
            // Without a pending bar nothing else would end the loading.
            if (!build.nextChildToLoad && s->pendingBar == BarNone) s->loadingChildren = 0;
            return;
        }
        if (s->pendingBar != BarNone) {
            s->loadingChildren = 0;
            if (s->splash && appCalls()->addStartButton) appCalls()->addStartButton();
            barsShow(s->pendingBar, s->pendingNode);
            s->pendingBar = BarNone;
        }
        return;
    }

    // Setting the id to 0 makes buildStartPlacing load fresh handles, at their original size and
    // position.
    if (build.gizmoModel) {
        sceneCloseModel(s->scene, build.gizmoModel);
        build.gizmoModel = 0;
    }
    // A part can be placed once nothing below it is unbuilt. The root is excepted, and so is the
    // node already open in build mode, whose children are shown again instead. A node without
    // children goes on to placing regardless.
    int placeable = partsCountUnbuilt(node) == 0;
    if (node == s->root) {
        placeable = 0;
        resetView = 1;
    }
    if (s->mode == ModeBuild && node == build.currentNode) placeable = 0;

    if (node->firstChild && !placeable) {
        resetForOpen(resetView);
        build.nextChildToLoad = node->firstChild;
        s->loadingChildren = 1;
        return;
    }
    if (s->mode == ModePaint) resetForOpen(resetView);
    buildStartPlacing(node);
    if (s->mode == ModePaint) barsShowTextures();
    else if (s->mode == ModePlay) barsShow(BarPlay, nullptr);
}

void buildLoadChildModel(PartNode* node) {
    if (!node) return;
    AppState* s = appState();
    // Siblings already built appear finished and the others in their unbuilt form. The id is kept
    // in node->model so that buildGlue can close that model later.
    node->model = loadKitModel(node->built ? modelPath("", node->id) : modelPath("l_", node->id));
    if (node->model > 0) {
        sceneRecomputeSize(s->scene);
        viewFitScene();
    }
    float c[3];
    sceneComputeCentre(c, s->scene);
    vantuSetModelOffset(c[0], c[1], c[2]);
    for (int i = 0; i < 3; i++) build.modelCentre[i] = c[i];
}

void buildStartPlacing(PartNode* node) {
    AppState* s = appState();
    if (!node || node == s->root || node == s->placedPart) return;
    float c[3];

    // Painting needs only the part itself, so this branch returns before the handles, offsets and
    // sticky buttons are set up.
    if (s->mode == ModePaint) {
        s->partModel = loadKitModel(modelPath("", node->id));
        if (s->partModel > 0) {
            sceneRecomputeSize(s->scene);
            viewFitScene();
        }
        sceneDeselect(s->scene);
        sceneSelect(s->scene, s->partModel);
        sceneSelectedCentre(c, s->scene);
        vantuSetModelOffset(c[0], c[1], c[2]);
        for (int i = 0; i < 3; i++) build.modelCentre[i] = c[i];
        s->placedPart = node;
        return;
    }

    sceneDeselect(s->scene);
    if (!build.gizmoModel) build.gizmoModel = loadKitModel(pathKit("axis.mod"));
    s->partModel = loadKitModel(modelPath("", node->id));
    if (s->partModel > 0) {
        sceneRecomputeSize(s->scene);
        viewFitScene();
    }
    sceneSelect(s->scene, s->partModel);
    sceneSelectedCentre(c, s->scene);
    vantuSetModelOffset(c[0], c[1], c[2]);
    for (int i = 0; i < 3; i++) build.modelCentre[i] = c[i];

    float size[3] = {0, 0, 0};
    modelSize(size, sceneSelectedModel(s->scene), nullptr);
    float partExtent = largestExtent(size);
    sceneDeselect(s->scene);
    sceneSelect(s->scene, build.gizmoModel);
    modelSize(size, sceneSelectedModel(s->scene), nullptr);
    float handleExtent = largestExtent(size);

    // Both extents are measured before scaling, and the handles must still be selected here, since
    // the scale, light and move calls act on the selection.
    float scale = buildHandleScale(partExtent, handleExtent);
    if (scale != 1.0f) sceneScaleSelected(s->scene, scale, scale, scale, 0);
    sceneSetSelectedLit(s->scene, 0);
    sceneMoveSelected(s->scene, c[0], c[1], c[2], 1);
    float pos[3];
    sceneGetSelectedPos(pos, s->scene);
    // The offset is how far the part is from its place; buildMovePart adds each move to it and
    // snaps when it comes near zero.
    for (int i = 0; i < 3; i++) s->offset[i] = pos[i] - build.modelCentre[i];

    float box[6] = {0, 0, 0, 0, 0, 0};
    VantuMatrix identity;
    vantuMatIdentity(&identity);
    modelBoxUnder(box, sceneFindModel(s->scene, build.gizmoModel), &identity);
    // The box is measured under the identity matrix, so the scale applied to the handles has to be
    // multiplied in here.
    s->handleDistance = box[3] * BuildHandleDistanceFactor * scale;

    for (int i = 0; i < 3; i++) {
        s->inPlace[i] = 1;
        node->startOffset[i] = 0.0f;
    }
    float r = s->handleDistance * BuildStartFraction;
    for (int axis = 0; axis < 3; axis++)
        if (s->difficulty > axis) {
            node->startOffset[axis] = buildRandomRange(-r, r);
            s->inPlace[axis] = 0;
        }
    // A random start can fall within the snap tolerance on every displaced axis. The flag keeps
    // buildMovePart from gluing the part before the user has touched it.
    build.startingPlacement = 1;
    buildMovePart(s->partModel, node->startOffset[0], node->startOffset[1], node->startOffset[2]);
    build.startingPlacement = 0;

    for (int i = 0; i < 6; i++) vantuSetWidgetVisible(s->axisHandles[i], 1);
    for (int i = 0; i < 6; i++) vantuScatterWidget(s->axisHandles[i]);
    s->placing = 1;
    for (int i = 0; i < 3; i++) vantuSetWidgetVisible(s->stickyButtons[i], 1);
    if (s->barGlueTick) vantuSetWidgetVisible(s->barGlueTick, 1);
    s->placedPart = node;
}

void buildMoveModel(int32_t id, float dx, float dy, float dz) {
    AppState* s = appState();
    sceneDeselect(s->scene);
    // The move acts on whatever is selected, so a failed selection must end here.
    if (!sceneSelect(s->scene, id)) return;
    sceneMoveSelected(s->scene, dx, dy, dz, 1);
}

void buildMovePart(int32_t model, float dx, float dy, float dz) {
    AppState* s = appState();
    float t = buildSnapTolerance(s->handleDistance);
    float d[3] = {dx, dy, dz};
    for (int axis = 0; axis < 3; axis++) {
        // An axis without movement keeps its in-place flag and makes no sound.
        if (d[axis] == 0.0f) continue;
        s->inPlace[axis] = 0;
        float n = s->offset[axis] + d[axis];
        // Within the tolerance the move is replaced by the exact remainder. With a handle distance
        // of 200 the tolerance is 2; an offset of 5 and a move of -4 would leave 1, so the move
        // becomes -5 and the offset ends at 0.
        if (-t < n && n < t) {
            d[axis] = -s->offset[axis];
            s->inPlace[axis] = 1;
            if (s->inPlace[0] && s->inPlace[1] && s->inPlace[2]) {
                if (!build.startingPlacement) buildGlue(nullptr);
            } else {
                soundPlayEvent(SoundInPlace);
            }
        } else {
            soundPlayEvent(SoundMoved);
        }
    }
    // Runs after a possible buildGlue, which clears s->partModel; the id passed in model still
    // lets the final snap reach the part.
    buildMoveModel(model, d[0], d[1], d[2]);
    buildMoveModel(build.gizmoModel, d[0], d[1], d[2]);
    for (int i = 0; i < 3; i++) s->offset[i] += d[i];
}

void buildGlue(const char* name) {
    (void)name;
    AppState* s = appState();
    // None and the root both mean that no part is placed: the root is never glued.
    if (!appPartIsPlaced(s)) return;
    soundPlayEvent(SoundDone);
    PartNode* part = s->placedPart;
    // Must be set before the unbuilt parts are counted below and before the state is saved, as
    // both depend on it.
    part->built = 1;
    // Closes the model loaded along with the siblings; the one loaded for placing, s->partModel,
    // stays in the scene as the finished part.
    sceneCloseModel(s->scene, part->model);
    if (build.gizmoModel) {
        sceneDeselect(s->scene);
        sceneCloseModel(s->scene, build.gizmoModel);
        build.gizmoModel = 0;
    }
    // When the last part of the open node is glued, the bar moves up one level to its parent. If
    // no parent is found, the root is used.
    if (build.currentNode && partsCountUnbuilt(build.currentNode) == 0)
        build.currentNode = partsFind(s, build.currentNode->parentId);
    if (!build.currentNode) build.currentNode = s->root;
    barsShow(BarBuild, build.currentNode);
    s->placedPart = nullptr;
    s->partModel = 0;
    s->state = StateRotate;
    s->returnState = StateNone;
    saveStateWrite();
    appRedraw();
}

void buildGoToRoot() {
    AppState* s = appState();
    barsShowKitIconBar();
    s->placedPart = s->root;
    build.currentNode = s->root;
    s->pendingBar = BarBuild;
    s->pendingNode = s->root;
    if (s->root) buildStep(s->root, 1);
}

void buildOnPartButton(const char* name) {
    AppState* s = appState();
    PartNode* node = partsFind(s, name);
    if (!node) return;
    if (node == s->root) {
        soundPlayEvent(SoundSelect);
        barsShowKitIconBar();
        s->pendingBar = BarBuild;
        s->pendingNode = s->root;
        s->placedPart = nullptr;
        build.currentNode = nullptr;
        buildStep(s->root, 1);
        return;
    }
    // Pressing the button of the part being placed does nothing, so its position is not lost.
    if (node == s->placedPart) return;
    soundPlayEvent(SoundSelect);
    s->placedPart = nullptr;
    appSetMenu("close");
    if (node != build.currentNode) {
        barsShowKitIconBar();
        s->pendingBar = BarBuild;
        s->pendingNode = node;
        buildStep(node, 1);
        // Set only after buildStep, which compares node with currentNode. Set earlier, a finished
        // subassembly would have its children opened on the first press instead of being placed.
        build.currentNode = node;
    } else {
        buildStep(node, 1);
    }
}

// ---- Wiring: for the application's reset -----------------------------------------------------

BuildRecord* buildRecord() { return &build; }

// Clears the record only; no model is closed here, so the ids it held are simply forgotten.
void buildReset() { build = BuildRecord{}; }

// The application state record, the layout rule and the path functions.
#include "app/state.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/actions.h"
#include "app/bars.h"
#include "app/build.h"
#include "app/frame.h"
#include "app/parts.h"
#include "app/sound.h"
#include "common/file.h"
#include "toolkit/window.h"

namespace {

AppState appStateRecord;
// The pending-splash marker: any non-null address that is not a real panel.
char splashPendingMarker;

// Two alternating path buffers per root.
struct PathBuffers {
    char text[2][AppPathSize];
    int flip;
};
PathBuffers assetPaths;
PathBuffers kitPaths;

const char* joinInto(PathBuffers* buffers, const char* root, const char* folder, const char* name) {
    buffers->flip = !buffers->flip;
    char* out = buffers->text[buffers->flip];
    int n = name ? snprintf(out, AppPathSize, "%s/%s/%s", root ? root : "", folder ? folder : "", name)
                 : snprintf(out, AppPathSize, "%s/%s", root ? root : "", folder ? folder : "");
    if (n < 0 || n >= AppPathSize) out[0] = '\0';
    return out;
}

}  // namespace

AppState* appState() { return &appStateRecord; }

void appStateReset() {
    AppState* s = &appStateRecord;
    // What the other modules of the application keep for the run: the tree and the actions (freed
    // while the record still points at them), the loader's queue, the last bar's node, the pointer
    // and clock of earlier events, the sound cache.
    partsFreeAll();
    actionsFreeAll();
    buildResetQueue();
    barsReset();
    frameResetInput();
    soundResetCache();
    memset(&assetPaths, 0, sizeof assetPaths);
    memset(&kitPaths, 0, sizeof kitPaths);
    memset(s, 0, sizeof *s);
    s->clearColor[0] = s->clearColor[1] = s->clearColor[2] = 0.25f;
    s->state = StateRotate;
    s->width = 1024;
    s->height = 768;
    s->fullScreen = 1;
    s->difficulty = DifficultyDefault;
    s->mode = ModeBuild;
    s->splash = appSplashPending();
    s->assetRoot = ".";
    s->kitRoot = ".";
    s->uiFolder = "ui";
}

VantuPanel* appSplashPending() { return reinterpret_cast<VantuPanel*>(&splashPendingMarker); }

int appPartIsPlaced(const AppState* state) {
    return state->placedPart != nullptr && state->placedPart != state->root;
}

// ---- Layout ------------------------------------------------------------------

int32_t uiClampSize(float x) {
    int32_t lo = 64, hi = 128;
    if (vantuIsHighResScreen()) {
        lo *= 2;
        hi *= 2;
    }
    if (!(x >= (float)lo)) return lo;  // also not a number
    if (x > (float)hi) return hi;
    return (int32_t)x;
}

UiLayout uiLayout(const AppState* state) {
    UiLayout l;
    l.s = (float)state->width / 1024.0f;
    l.m = l.s * 10.0f;
    l.B = uiClampSize(l.s * 128.0f);
    l.b = uiClampSize(l.s * 64.0f);
    l.rowY = (int32_t)((float)state->height - ((float)l.B + l.m));
    return l;
}

// ---- Paths -------------------------------------------------------------------

const char* pathJoinAssetRoot(const char* folder, const char* name) {
    return joinInto(&assetPaths, appStateRecord.assetRoot, folder, name);
}

const char* pathJoinKitRoot(const char* folder, const char* name) {
    return joinInto(&kitPaths, appStateRecord.kitRoot, folder, name);
}

const char* pathUi(const char* name) { return pathJoinAssetRoot(appStateRecord.uiFolder, name); }

const char* pathAudio(const char* name) { return pathJoinAssetRoot("audio", name); }

const char* pathKit(const char* name) { return pathJoinKitRoot("drummock", name); }

const char* pathKitImage(const char* name) {
    char file[256];
    int n = snprintf(file, sizeof file, "vantu/%s.tga", name ? name : "");
    if (n < 0 || (size_t)n >= sizeof file) return "";
    return pathKit(file);
}

int pathIsSafeName(const char* name, int plainId) { return fileIsRelativeName(name, plainId); }

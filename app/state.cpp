// The application state record, the clock, the calls up the order and the layout rule.
#include "app/state.h"

#include <cstring>

#include "scene/options.h"
#include "toolkit/window.h"

namespace {

// ---- Module state ----------------------------------------------------------------------------

// The one scene of the run; the record points at it from the start.
SceneContext sceneRecord;
AppState appStateRecord = [] {
    AppState s{};
    s.scene = &sceneRecord;
    return s;
}();
// What start-up handed over.
AppCalls calls;
// The pending-splash marker: any non-null address that is not a real panel.
char splashPendingMarker;

}  // namespace

AppState* appState() { return &appStateRecord; }

VantuPanel* appSplashPending() { return reinterpret_cast<VantuPanel*>(&splashPendingMarker); }

int appPartIsPlaced(const AppState* state) {
    return state->placedPart != nullptr && state->placedPart != state->root;
}

float appTimeMs() { return (float)vantuTime(); }

// ---- Calls up the order ------------------------------------------------------------------------

void appSetCalls(const AppCalls* handed) {
    if (handed) calls = *handed;
}

const AppCalls* appCalls() { return &calls; }

void appRedraw() {
    if (calls.redraw) calls.redraw();
}

void appSetMenu(const char* name) {
    if (calls.setMenu) calls.setMenu(name);
}

// ---- Layout ------------------------------------------------------------------

int32_t appClampSize(float x) {
    int32_t lo = 64, hi = 128;
    if (vantuIsHighResScreen()) {
        lo *= 2;
        hi *= 2;
    }
    if (!(x >= (float)lo)) return lo;  // also not a number
    if (x > (float)hi) return hi;
    return (int32_t)x;
}

AppLayout appLayout(const AppState* state) {
    AppLayout l;
    l.s = (float)state->width / 1024.0f;
    l.m = l.s * 10.0f;
    l.B = appClampSize(l.s * 128.0f);
    l.b = appClampSize(l.s * 64.0f);
    l.rowY = (int32_t)((float)state->height - ((float)l.B + l.m));
    return l;
}

// ---- Wiring: for the application's reset -----------------------------------------------------

void appStateReset() {
    AppState* s = &appStateRecord;
    memset(s, 0, sizeof *s);
    s->scene = &sceneRecord;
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
    sceneOptionDefaults(s->renderOptions);
}

// Event handler, interaction states and the frame.
#include "app/frame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/actions.h"
#include "app/bars.h"
#include "app/build.h"
#include "app/paint.h"
#include "app/parts.h"
#include "app/screens.h"
#include "app/sound.h"
#include "app/state.h"
#include "scene/normals.h"
#include "scene/options.h"
#include "scene/render.h"
#include "scene/scene.h"
#include "common/matrix.h"
#include "toolkit/panel.h"
#include "toolkit/view.h"
#include "toolkit/window.h"

#include <GL/gl.h>

namespace {

// Pointer position of the previous press or drag, and the time of the previous event.
int32_t lastPointerX, lastPointerY;
float lastEventTime;

// Relies on the three move states being consecutive in x, y, z order, as does the StateMoveX +
// axis arithmetic elsewhere.
int isMoveState(int32_t state) { return state >= StateMoveX && state <= StateMoveZ; }

// Holds one state at most and is emptied on use, so a second release changes nothing.
void restoreReturnState(AppState* s) {
    if (s->returnState != StateNone) {
        s->state = s->returnState;
        s->returnState = StateNone;
    }
}

void onDrag(AppState* s, const VantuEvent* e, float dt) {
    // Movement without a button just keeps the position current, so the next drag starts from
    // where the pointer is.
    if (e->button == VantuButtonNone) {
        lastPointerX = e->x;
        lastPointerY = e->y;
        return;
    }
    float dx = (float)(e->x - lastPointerX);
    float dy = (float)(e->y - lastPointerY);
    switch (s->state) {
        case StateRotate: {
            dx *= 0.5f;
            dy *= 0.5f;
            // Limits the turn after a jump of the pointer. Events 16 ms apart give dt = 0.24 and a
            // limit of 28.8 per axis.
            float limit = 120.0f * dt;
            if (dx > limit) dx = limit;
            if (dx < -limit) dx = -limit;
            if (dy > limit) dy = limit;
            if (dy < -limit) dy = -limit;
            vantuRotateView(dx, dy);
            break;
        }
        case StatePan: vantuPanView(dx * 0.5f, dy * 0.5f); break;
        case StateZoom: vantuZoomView(dy * 0.5f); break;
        case StateMoveX:
        case StateMoveY:
        case StateMoveZ: {
            // Only a real part being placed moves: a move state left over from an earlier
            // placement (a restart, a sticky button) must not move or glue anything.
            if (!s->placing || !appPartIsPlaced(s)) break;
            int axis = s->state - StateMoveX;
            VantuMatrix r;
            vantuGetModelviewMatrix(&r);
            // The drag is turned into a distance along one model axis under the present view; the
            // other two stay 0, so buildMovePart leaves them alone.
            float amount = frameMoveAmount(r.m, axis, dx, dy, vantuGetZoom());
            float d[3] = {0, 0, 0};
            d[axis] = amount;
            buildMovePart(s->partModel, d[0], d[1], d[2]);
            break;
        }
        default: break;
    }
    // Updated even when the state ignored the drag, or the skipped distance would be added to the
    // next one.
    lastPointerX = e->x;
    lastPointerY = e->y;
}

void onButton(AppState* s, const VantuEvent* e) {
    lastPointerX = e->x;
    lastPointerY = e->y;
    if (e->button == VantuButtonNone) {
        restoreReturnState(s);
        return;
    }
    // A move in progress is not interrupted by the middle or right button.
    if (isMoveState(s->state)) return;
    // These borrow the state until release; the left button works with whatever state is set.
    if (e->button == VantuButtonMiddle) {
        s->returnState = s->state;
        s->state = StatePan;
    } else if (e->button == VantuButtonRight) {
        s->returnState = s->state;
        s->state = StateZoom;
    }
}

void onReshape(AppState* s) {
    int w = 0, h = 0;
    vantuPlatformWindowSize(&w, &h);
    printf("Width: %d, Height: %d\n", w, h);
    fflush(stdout);
    // The widgets are built anew for the new window size, so the bar and the placing buttons have
    // to be restored after this.
    if (s->splash) {
        uiShowSplash();
        uiAddStartButton();
    } else {
        uiBuildMain();
    }
    viewSetRenderDefaults();
    // Saved here because uiShowKitIconBar clears it.
    int wasPlacing = s->placing;
    uiShowKitIconBar();
    // While children load, the interim bar is the right one; buildStep shows the pending bar at
    // the end.
    if (s->loadingChildren) return;
    uiRestoreBottomBar();
    if (wasPlacing) {
        s->placing = 1;
        if (!s->menuOpen)
            for (int i = 0; i < 3; i++) vantuSetWidgetVisible(s->stickyButtons[i], 1);
    }
}

}  // namespace

void frameResetInput() {
    lastPointerX = lastPointerY = 0;
    lastEventTime = 0.0f;
}

// Weighs the drag by the two matrix entries of the axis. With the identity matrix, zoom 2 and a
// drag of 10, 4 the x axis gets 10 * 2 * 1.5 = 30 and the y axis -12. The z axis gets 0, as it
// points along the view and a drag cannot show movement on it.
float frameMoveAmount(const float* m, int axis, float dx, float dy, float zoom) {
    return (m[axis] * dx - m[4 + axis] * dy) * zoom * 1.5f;
}

void appOnEvent(VantuEvent* event) {
    if (!event) return;
    AppState* s = appState();
    float t = (float)vantuTime();
    // Measured from the last event of whatever type, so the rotation limit in onDrag covers just
    // the time since then.
    float dt = (t - lastEventTime) * 0.015f;
    lastEventTime = t;
    switch (event->type) {
        case VantuEventDrag: onDrag(s, event, dt); break;
        case VantuEventButton: onButton(s, event); break;
        case VantuEventKey:
            if (event->key == 27) {
                appQuit(nullptr);
            } else if (event->key == 32) {
                s->fullScreen = !s->fullScreen;
                vantuSetFullScreen(s->fullScreen);
            }
            break;
        case VantuEventReshape: onReshape(s); break;
        case VantuEventRedraw:
        case VantuEventIdle: frameUpdate(); break;
        case 8:  // pinch
            if (event->value != 0.0f) {
                vantuZoomView(event->value * 0.5f);
                // The state is saved on the first pinch event alone; saving again would store Zoom
                // as the state to return to. A value of 0 ends the pinch.
                if (s->state != StateZoom) {
                    s->returnState = s->state;
                    s->state = StateZoom;
                }
            } else {
                restoreReturnState(s);
            }
            break;
        case 9:
            // Swaps Rotate and Pan; other states are left as they are.
            if (s->state == StateRotate) s->state = StatePan;
            else if (s->state == StatePan) s->state = StateRotate;
            break;
        case 11: viewResetAll(); break;
        case 12: buildGoToRoot(); break;
        default: break;
    }
}

// There are three groups of names. View buttons set a lasting state, the coloured handles one that
// ends when the button is released, and the sticky ones a move state that stays.
void uiOnStateButton(const char* name) {
    AppState* s = appState();
    soundPlayEvent(SoundSelect);
    if (!name) return;
    static const struct {
        const char* name;
        int32_t state;
    } viewStates[3] = {{"rotate", StateRotate}, {"pan", StatePan}, {"zoom", StateZoom}};
    for (const auto& v : viewStates)
        if (strcmp(name, v.name) == 0) {
            s->state = v.state;
            s->returnState = StateNone;
            frameUpdate();
            return;
        }
    // Saves view states only, so going from one handle to another keeps the view state to return
    // to.
    if (s->state == StateRotate || s->state == StatePan || s->state == StateZoom) s->returnState = s->state;
    if (strcmp(name, "red") == 0) s->state = StateMoveX;
    if (strcmp(name, "green") == 0) s->state = StateMoveY;
    if (strcmp(name, "blue") == 0) s->state = StateMoveZ;
    static const char* const sticky[3] = {"stickyred", "stickygreen", "stickyblue"};
    for (int i = 0; i < 3; i++)
        if (strcmp(name, sticky[i]) == 0) {
            s->state = StateMoveX + i;
            // With nothing to return to, the release in onButton leaves the move state on.
            s->returnState = StateNone;
        }
    frameUpdate();
}

// Work that changes the scene comes first: animation, then one loader step, which may load a model
// or replace the bar. After that the buttons are matched to the state, the scene is drawn and the
// handles are put at their projected places. buildGlue and the button callbacks call this too, so
// it can run inside itself.
void frameUpdate() {
    AppState* s = appState();
    vantuSpinStep(0.9f);
    actionsAnimate();
    vantuClear();
    buildStep(nullptr, 1);

    for (int i = 0; i < 3; i++) vantuSetWidgetAlpha(s->modeButtons[i], UiAlphaInactive);
    if (s->mode >= ModeBuild && s->mode <= ModePlay)
        vantuSetWidgetAlpha(s->modeButtons[s->mode - 1], UiAlphaActive);

    VantuWidget* viewButtons[3] = {s->rotateButton, s->panButton, s->zoomButton};
    for (VantuWidget* w : viewButtons) vantuSetWidgetAlpha(w, UiAlphaInactive);
    for (int i = 0; i < 3; i++) {
        vantuSetWidgetAlpha(s->stickyButtons[i], UiAlphaInactive);
        // An axis that is in place needs no more moving, so its sticky button goes.
        if (s->inPlace[i]) vantuSetWidgetVisible(s->stickyButtons[i], 0);
    }

    // A move state whose axis is in place passes to the next axis not yet in place; with all three
    // in place it falls back to Rotate.
    if (s->state == StateMoveX && s->inPlace[0]) s->state = StateMoveY;
    if (s->state == StateMoveY && s->inPlace[1]) s->state = StateMoveZ;
    // X and Y are tested a second time to close the circle: from Z, with z and x in place but not
    // y, the state goes to X and then Y. With all three in place even a start at X gets round to
    // Rotate.
    if (s->state == StateMoveZ && s->inPlace[2]) s->state = StateMoveX;
    if (s->state == StateMoveX && s->inPlace[0]) s->state = StateMoveY;
    if (s->state == StateMoveY && s->inPlace[1]) s->state = StateRotate;

    switch (s->state) {
        case StateRotate: vantuSetWidgetAlpha(s->rotateButton, UiAlphaActive); break;
        case StatePan: vantuSetWidgetAlpha(s->panButton, UiAlphaActive); break;
        case StateZoom: vantuSetWidgetAlpha(s->zoomButton, UiAlphaActive); break;
        case StateMoveX:
        case StateMoveY:
        case StateMoveZ: vantuSetWidgetAlpha(s->stickyButtons[s->state - StateMoveX], UiAlphaActive); break;
        default: break;
    }

    viewApplyProjection();
    // Keeps the model offset to the scene; the handles below are projected without it, from
    // offsets relative to the part's place.
    glPushMatrix();
    vantuApplyModelOffset();
    sceneSetViewRotation(&s->scene, vantuGetRotationMatrix());
    sceneRender(&s->scene);
    glPopMatrix();

    // Hidden first, so handles of a finished placement or of an axis in place do not linger; the
    // ones still needed are shown again below.
    for (int i = 0; i < 6; i++) {
        vantuSetWidgetVisible(s->axisHandles[i], 0);
        vantuSetWidgetAlpha(s->axisHandles[i], UiAlphaInactive);
    }
    if (s->placing) {
        for (int axis = 0; axis < 3; axis++) {
            if (s->inPlace[axis]) continue;
            float alpha = s->state == StateMoveX + axis ? UiAlphaActive : UiAlphaInactive;
            for (int k = 0; k < 2; k++) {
                vantuSetWidgetVisible(s->axisHandles[2 * axis + k], 1);
                vantuSetWidgetAlpha(s->axisHandles[2 * axis + k], alpha);
            }
        }
        // Set again because sceneProjectToWindow has to work with the view's projection whatever
        // the drawing left behind.
        viewApplyProjection();
        UiLayout l = uiLayout(s);
        float d = s->handleDistance;
        for (int i = 0; i < 6; i++) {
            float p[3] = {s->offset[0], s->offset[1], s->offset[2]};
            // Two handles per axis, the even one on the negative side and the odd one on the
            // positive: i = 5 lies at z + d. The position is then shifted by half the button size
            // to centre it.
            p[i / 2] += (i % 2) ? d : -d;
            float w[3];
            sceneProjectToWindow(p, w);
            vantuSetWidgetPosition(s->axisHandles[i], (int)w[0] - l.b / 2, (int)w[1] - l.b / 2, 3);
        }
        // Catches a part that was in place from the start, which buildMovePart does not glue while
        // the placement is being set up.
        if (s->inPlace[0] && s->inPlace[1] && s->inPlace[2]) buildGlue(nullptr);
    }
    vantuPresent();
}

// Does not return, since exit ends the process.
void appQuit(const char* name) {
    (void)name;
    fflush(stdout);
    exit(0);
}

float appTimeMs() { return (float)vantuTime(); }

void viewResetAll() {
    AppState* s = appState();
    vantuResetView();
    viewResetCamera();
    actionsReset();
    viewSetRenderDefaults();
    sceneReset(&s->scene, 1);
}

void viewResetCamera() {
    AppState* s = appState();
    vantuFitView(100.0f, 0);
    sceneSetSize(&s->scene, 100.0f);
    vantuSetModelOffset(0.0f, 0.0f, 0.0f);
    sceneSetCentre(&s->scene, 0.0f, 0.0f, 0.0f);
}

// Uses the size stored in the scene, so sceneRecomputeSize has to run first after a model is
// loaded.
void viewFitScene() {
    AppState* s = appState();
    vantuFitView(sceneGetSize(&s->scene), 0);
}

void viewApplyProjection() { vantuApplyProjection(); }

void viewSetRenderDefaults() {
    AppState* s = appState();
    // The same defaults are held twice, here for the application's own record and below in the
    // scene, so a changed default must be changed in both. renderOptions must have room for these
    // ten values.
    static const int32_t defaults[10] = {0, 1, 1, 1, 0, 1, 1, 0, 1, 1};
    memcpy(s->renderOptions, defaults, sizeof defaults);
    SceneContext* scene = &s->scene;
    sceneSetTransparency(scene, 1);
    sceneSetLighting(scene, 1);
    sceneSetMirror(scene, 1);
    sceneSetNormals(scene, 0);
    sceneSetPoints(scene, 0);
    sceneSetTriangles(scene, 1);
    sceneSetWireframe(scene, 0);
    sceneSetTextures(scene, 1);
    sceneSetLines(scene, 1);
    sceneSetReflect(scene, 1);
    sceneSetColors(scene, 1);
    sceneSetPointNumbers(scene, 0);
    sceneSetImmediate(scene, 0);
}

void uiRestoreBottomBar() {
    AppState* s = appState();
    switch (s->mode) {
        // With no part placed the null pointer makes buildShowBar use the node of the last bar.
        case ModeBuild: buildShowBar(s->placedPart); break;
        case ModePaint:
            buildShowBar(s->placedPart);
            paintShowTextures();
            break;
        case ModePlay: actionsShowBar(); break;
        default: break;
    }
}

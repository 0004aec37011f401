// Event handler, interaction states and the frame.
#include "app/frame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/actions.h"
#include "app/bars.h"
#include "app/build.h"
#include "app/paint.h"
#include "app/screens.h"
#include "app/state.h"
#include "app/view.h"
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

// ---- Module state ----------------------------------------------------------------------------

FrameRecord frame;

// Event time steps per millisecond, and the largest rotation a drag gives per step (degrees).
const float EventStepsPerMs = 0.015f;
const float RotateLimitPerStep = 120.0f;

// Relies on the three move states having consecutive values, as onDrag and frameUpdate also do
// when they subtract StateMoveX to get an axis from 0 to 2.
int isMoveState(int32_t state) { return state >= StateMoveX && state <= StateMoveZ; }

// Ends a borrowed Pan or Zoom. StateNone in returnState means that nothing is borrowed, so a
// second release or pinch end changes nothing.
void restoreReturnState(AppState* s) {
    if (s->returnState != StateNone) {
        s->state = s->returnState;
        s->returnState = StateNone;
    }
}

// A drag with no button held only records the pointer, so the next real drag is measured from
// there and not from an old press.
void onDrag(AppState* s, const VantuEvent* e, float dt) {
    if (e->button == VantuButtonNone) {
        frame.lastPointerX = e->x;
        frame.lastPointerY = e->y;
        return;
    }
    float dx = (float)(e->x - frame.lastPointerX);
    float dy = (float)(e->y - frame.lastPointerY);
    switch (s->state) {
        case StateRotate: {
            dx *= 0.5f;
            dy *= 0.5f;
            // The cap grows with the time since the previous event: 10 ms give dt = 0.15 and a
            // limit of 18 degrees. Motion above the cap is dropped, not carried over, because the
            // pointer is still recorded at its new place below.
            float limit = RotateLimitPerStep * dt;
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
            float amount = frameMoveAmount(r.m, axis, dx, dy, vantuGetZoom());
            float d[3] = {0, 0, 0};
            // One component alone is non-zero, so a drag moves the part along the axis of the
            // current move state and leaves the other two as they are.
            d[axis] = amount;
            buildMovePart(s->partModel, d[0], d[1], d[2]);
            break;
        }
        default: break;
    }
    // Recorded even when the state ignored the drag; otherwise the skipped motion would arrive as
    // one jump in the next state that uses it.
    frame.lastPointerX = e->x;
    frame.lastPointerY = e->y;
}

// An event with VantuButtonNone is the release: it gives back the state that a middle or right
// press replaced.
void onButton(AppState* s, const VantuEvent* e) {
    frame.lastPointerX = e->x;
    frame.lastPointerY = e->y;
    if (e->button == VantuButtonNone) {
        restoreReturnState(s);
        return;
    }
    // While an axis is being moved, the middle and right buttons do not borrow Pan or Zoom, so the
    // move state survives the press.
    if (isMoveState(s->state)) return;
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
    if (s->splash) {
        screensShowSplash();
        screensAddStartButton();
    } else {
        screensBuildMain();
    }
    viewSetRenderDefaults();
    // Taken before the bars are rebuilt, so that the value from before the resize decides whether
    // the placement carries on.
    int wasPlacing = s->placing;
    barsShowKitIconBar();
    // While children are still loading, the bottom bar is left to the loader in buildStep, which
    // shows the pending bar when it is done.
    if (s->loadingChildren) return;
    frameRestoreBottomBar();
    if (wasPlacing) {
        s->placing = 1;
        if (!s->menuOpen)
            for (int i = 0; i < 3; i++) vantuSetWidgetVisible(s->stickyButtons[i], 1);
    }
}

}  // namespace

// Projects the drag onto the axis as it appears on screen: m[axis] is its horizontal part and m[4
// + axis] its vertical part, with dy negated. With an identity matrix, zoom 2 and a drag of (10,
// 4), axis 0 gives 30 and axis 1 gives -12. Axis 2 gives 0, since it points along the line of
// sight.
float frameMoveAmount(const float* m, int axis, float dx, float dy, float zoom) {
    return (m[axis] * dx - m[4 + axis] * dy) * zoom * 1.5f;
}

void frameOnEvent(VantuEvent* event) {
    if (!event) return;
    AppState* s = appState();
    float t = (float)vantuTime();
    // Measured from the previous event of whatever type, idle and redraw included, so the rotation
    // limit in onDrag covers just that gap and not the time since the last drag.
    float dt = (t - frame.lastEventTime) * EventStepsPerMs;
    frame.lastEventTime = t;
    switch (event->type) {
        case VantuEventDrag: onDrag(s, event, dt); break;
        case VantuEventButton: onButton(s, event); break;
        case VantuEventKey:
            if (event->key == FrameKeyQuit) {
                screensQuit(nullptr);
            } else if (event->key == FrameKeyFullScreen) {
                s->fullScreen = !s->fullScreen;
                vantuSetFullScreen(s->fullScreen);
            }
            break;
        case VantuEventReshape: onReshape(s); break;
        case VantuEventRedraw:
        case VantuEventIdle: frameUpdate(); break;
        case VantuEventPinch:
            if (event->value != 0.0f) {
                vantuZoomView(event->value * 0.5f);
                // A pinch sends many events. Without this test the second one would store
                // StateZoom as the state to return to, and the state from before the pinch would
                // be lost.
                if (s->state != StateZoom) {
                    s->returnState = s->state;
                    s->state = StateZoom;
                }
            } else {
                restoreReturnState(s);
            }
            break;
        case FrameGestureSwapRotatePan:
            if (s->state == StateRotate) s->state = StatePan;
            else if (s->state == StatePan) s->state = StateRotate;
            break;
        case FrameGestureResetView: frameResetView(); break;
        case FrameGestureGoToRoot: buildGoToRoot(); break;
        default: break;
    }
}

void frameUpdate() {
    AppState* s = appState();
    vantuSpinStep(0.9f);
    actionsAnimate();
    vantuClear();
    // Runs before the scene is drawn, so a child loaded by this step can appear in the same frame.
    buildStep(nullptr, 1);

    // All buttons are dimmed first and the current one is lit afterwards, so a change of mode or
    // state needs no code elsewhere to unlight the old button.
    for (int i = 0; i < 3; i++) vantuSetWidgetAlpha(s->modeButtons[i], AppAlphaInactive);
    if (s->mode >= ModeBuild && s->mode <= ModePlay)
        vantuSetWidgetAlpha(s->modeButtons[s->mode - 1], AppAlphaActive);

    VantuWidget* viewButtons[3] = {s->rotateButton, s->panButton, s->zoomButton};
    for (VantuWidget* w : viewButtons) vantuSetWidgetAlpha(w, AppAlphaInactive);
    for (int i = 0; i < 3; i++) {
        vantuSetWidgetAlpha(s->stickyButtons[i], AppAlphaInactive);
        if (s->inPlace[i]) vantuSetWidgetVisible(s->stickyButtons[i], 0);
    }

    // A move state whose axis is in place passes to the next axis not yet in place; with all three
    // in place it falls back to Rotate.
    if (s->state == StateMoveX && s->inPlace[0]) s->state = StateMoveY;
    if (s->state == StateMoveY && s->inPlace[1]) s->state = StateMoveZ;
    if (s->state == StateMoveZ && s->inPlace[2]) s->state = StateMoveX;
    // The first two tests are repeated because the line above may have wrapped from Z to X. With Z
    // and X in place and Y free, StateMoveZ goes to X and then here to Y, where it stays. With all
    // three in place the next line ends the chain in Rotate.
    if (s->state == StateMoveX && s->inPlace[0]) s->state = StateMoveY;
    if (s->state == StateMoveY && s->inPlace[1]) s->state = StateRotate;

    switch (s->state) {
        case StateRotate: vantuSetWidgetAlpha(s->rotateButton, AppAlphaActive); break;
        case StatePan: vantuSetWidgetAlpha(s->panButton, AppAlphaActive); break;
        case StateZoom: vantuSetWidgetAlpha(s->zoomButton, AppAlphaActive); break;
        case StateMoveX:
        case StateMoveY:
        case StateMoveZ: vantuSetWidgetAlpha(s->stickyButtons[s->state - StateMoveX], AppAlphaActive); break;
        default: break;
    }

    viewApplyProjection();
    // The model offset applies to the scene alone; the pop removes it before the handles are
    // projected.
    glPushMatrix();
    vantuApplyModelOffset();
    sceneSetViewRotation(s->scene, vantuGetRotationMatrix());
    sceneRender(s->scene);
    glPopMatrix();

    // Hidden anew in each frame, so handles disappear as soon as placing ends or their axis is in
    // place.
    for (int i = 0; i < 6; i++) {
        vantuSetWidgetVisible(s->axisHandles[i], 0);
        vantuSetWidgetAlpha(s->axisHandles[i], AppAlphaInactive);
    }
    if (s->placing) {
        for (int axis = 0; axis < 3; axis++) {
            if (s->inPlace[axis]) continue;
            float alpha = s->state == StateMoveX + axis ? AppAlphaActive : AppAlphaInactive;
            for (int k = 0; k < 2; k++) {
                vantuSetWidgetVisible(s->axisHandles[2 * axis + k], 1);
                vantuSetWidgetAlpha(s->axisHandles[2 * axis + k], alpha);
            }
        }
        viewApplyProjection();
        AppLayout l = appLayout(s);
        float d = s->handleDistance;
        for (int i = 0; i < 6; i++) {
            float p[3] = {s->offset[0], s->offset[1], s->offset[2]};
            // Handles come in pairs per axis, the minus end first: i = 3 is axis 1 at +d, so an
            // offset of 1 and a distance of 2 put it at 3.
            p[i / 2] += (i % 2) ? d : -d;
            float w[3];
            sceneProjectToWindow(p, w);
            // Half of l.b is taken off both coordinates to centre a button of that size on the
            // projected point.
            vantuSetWidgetPosition(s->axisHandles[i], (int)w[0] - l.b / 2, (int)w[1] - l.b / 2, 3);
        }
        // Tested in each frame and not only after a drag, so a part whose axes are all in place is
        // glued without further input.
        if (s->inPlace[0] && s->inPlace[1] && s->inPlace[2]) buildGlue(nullptr);
    }
    vantuPresent();
}

void frameResetView() {
    AppState* s = appState();
    vantuResetView();
    viewResetCamera();
    actionsReset();
    viewSetRenderDefaults();
    sceneReset(s->scene, 1);
}

// In Paint mode barsShow must come first, because paintShowTextures appends its buttons to
// s->bottomPanel from s->barEndX onwards.
void frameRestoreBottomBar() {
    AppState* s = appState();
    switch (s->mode) {
        case ModeBuild: barsShow(BarBuild, s->placedPart); break;
        case ModePaint:
            barsShow(BarBuild, s->placedPart);
            paintShowTextures();
            break;
        case ModePlay: barsShow(BarPlay, nullptr); break;
        default: break;
    }
}

// ---- Wiring: for the application's reset -----------------------------------------------------

void frameResetInput() {
    frame.lastPointerX = frame.lastPointerY = 0;
    frame.lastEventTime = 0.0f;
}

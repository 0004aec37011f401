// The application's side of the main loop: the event handler, the interaction states, the frame
// (animation, one build-flow step, button highlighting, the scene, the axis handles over the move
// handle, the glue) and the bottom bar after a resize.
#pragma once

#include <cstdint>

struct VantuEvent;

// The gestures beyond the toolkit's pinch (VantuEventPinch) that the handler answers, by event type.
enum FrameGesture : int32_t {
    FrameGestureSwapRotatePan = 9,  // Rotate becomes Pan and Pan becomes Rotate
    FrameGestureResetView = 11,     // frameResetView
    FrameGestureGoToRoot = 12,      // the root opened again
};
// The keys the handler answers.
enum FrameKey : int32_t { FrameKeyQuit = 27, FrameKeyFullScreen = 32 };  // Esc, space

// The toolkit's event handler of the application.
void frameOnEvent(VantuEvent* event);
// Updates and draws one frame.
void frameUpdate();
// View, camera, actions, render options and scene back to their start.
void frameResetView();
// Re-creates the bottom bar of the current mode.
void frameRestoreBottomBar();
// The amount a drag of (dx, dy) pixels moves the part along model axis k under the row-major
// modelview m and the zoom.
float frameMoveAmount(const float* m, int axis, float dx, float dy, float zoom);

// ---- Wiring: for the application's reset -----------------------------------------------------

struct FrameRecord {
    int32_t lastPointerX, lastPointerY;  // the pointer at the previous press or drag
    float lastEventTime;                 // the clock at the previous event
};

// Forgets the pointer and clock of earlier events.
void frameResetInput();

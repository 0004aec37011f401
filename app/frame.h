// The application's side of the main loop: the event handler, the interaction states, the frame
// (animation, one build-flow step, button highlighting, the scene, the axis handles over the move
// handle, the glue), the exit, the clock and the small view functions.
#pragma once

#include <cstdint>

struct VantuEvent;

// The toolkit's event handler of the application.
void appOnEvent(VantuEvent* event);
// Callback of the six interaction-state radio buttons and the six axis handles.
void uiOnStateButton(const char* name);
// Updates and draws one frame.
void frameUpdate();
// Ends the program with exit code 0 (nothing is saved at exit). Callback of "cancel" and of Esc.
void appQuit(const char* name);
// The application's clock in milliseconds.
float appTimeMs();
// View, camera, actions, render options and scene back to their start.
void viewResetAll();
// The camera at its start for an opened assembly.
void viewResetCamera();
// Fits the view to the scene size.
void viewFitScene();
// The toolkit's projection.
void viewApplyProjection();
// The application's and the scene's render options at their defaults.
void viewSetRenderDefaults();
// Re-creates the bottom bar of the current mode.
void uiRestoreBottomBar();
// The amount a drag of (dx, dy) pixels moves the part along model axis k under the row-major
// modelview m and the zoom.
float frameMoveAmount(const float* m, int axis, float dx, float dy, float zoom);
// Forgets the pointer and clock of earlier events (tests).
void frameResetInput();

// The toolkit's one view of the 3D scene and the start of every frame: window size, pan, zoom,
// camera distance, model offset, clear colour, the accumulated view rotation and its spin.
// The GL modelview matrix itself carries the accumulated rotation and is never reloaded from frame
// to frame; `rotation` mirrors it for the scene.
#pragma once

#include <cstdint>

#include "common/matrix.h"

struct VantuView {
    float panX, panY;                    // camera pan in scene units
    float extentX, extentY;              // view extents in scene units
    float baseDistance;                  // twice the camera distance at zoom 1
    float zoom;                          // 1.2
    float zoomMin, zoomMax;              // 0.01 and 10
    int32_t viewWidth, viewHeight;       // window size in pixels
    float modelOffsetX, modelOffsetY, modelOffsetZ;  // the point the camera looks at
    float clearRed, clearGreen, clearBlue;
    float spinAboutZ, spinAboutX;        // stored spin in degrees
    int32_t rotatedThisFrame;            // a rotation changed the spin since the last spin step
    VantuMatrix rotation;                // accumulated view rotation
};

// The toolkit's view state (owned by the toolkit; other toolkit modules read and set it here).
VantuView* vantuGetView();

// ---- Frame -------------------------------------------------------------------

// Stores the clear colour and sets it with alpha 0.
void vantuSetClearColor(float red, float green, float blue);
// Frame start: clears colour and depth, blending off.
void vantuClear();
// The fixed material and lights.
void vantuSetupLighting();

// ---- Camera ------------------------------------------------------------------

// Extents and base distance from a window size; nothing unless both sides are at least 1.
void vantuInitViewExtents(int width, int height);
// Fits the view to a sphere of radius; growOnly only grows it (scaling the zoom to match).
void vantuFitView(float radius, int growOnly);
// Camera distance for the view's zoom and base distance; far (when not null) gets the far plane.
float vantuCameraDistance(const VantuView* view, float* far);
// Loads the projection (perspective, pan, distance); leaves the modelview matrix current.
void vantuApplyProjection();
// Stores the model offset.
void vantuSetModelOffset(float x, float y, float z);
// Translates the current matrix by minus the model offset.
void vantuApplyModelOffset();
// Rotates the view about the model's z axis and the screen's x axis (degrees); records the spin.
void vantuRotateView(float aboutZ, float aboutX);
// One step of the spin inertia, scaling the spin by factor.
void vantuSpinStep(float factor);
// Pan (0, 0) and zoom 1.2.
void vantuResetView();
// panX -= 5 dx; panY += 5 dy.
void vantuPanView(float dx, float dy);
// zoom += 0.01 delta, clamped to the limits.
void vantuZoomView(float delta);
// The zoom factor.
float vantuGetZoom();
// Stores the zoom limits; the zoom is clamped by the next vantuZoomView.
void vantuSetZoomLimits(float min, float max);
// The accumulated rotation (owned by the toolkit).
VantuMatrix* vantuGetRotationMatrix();
// Reads the GL modelview matrix into out in row-major order; returns out.
VantuMatrix* vantuGetModelviewMatrix(VantuMatrix* out);
// The window's current size from the window layer.
void vantuGetWindowSize(int* width, int* height);

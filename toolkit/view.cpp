// The view, the camera and the frame bracket.
#include "toolkit/view.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstring>

#include "toolkit/glutwindow.h"

// ---- Module state --------------------------------------------------------------

static VantuView view = {
    0.0f, 0.0f,                                   // pan
    0.0f, 0.0f,                                   // extents
    0.0f,                                         // base distance
    1.2f, 0.01f, 10.0f,                           // zoom and its limits
    0, 0,                                         // view size
    0.0f, 0.0f, 0.0f,                             // model offset
    0.0f, 0.0f, 0.0f,                             // clear colour
    0.0f, 0.0f,                                   // spin
    0,                                            // rotatedThisFrame
    {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},  // rotation
};

// Vertical angle in degrees, as gluPerspective takes it.
static const float FieldOfView = 30.0f;
static const float NearPlane = 1.0f;
// Spin in degrees per step below which an axis counts as stopped.
static const float SpinRest = 0.01f;

// Gives direct write access to the one shared state. Values set through it are not clamped and
// take effect when a function here next reads them.
VantuView* vantuGetView() { return &view; }

// ---- Frame -------------------------------------------------------------------

void vantuSetClearColor(float red, float green, float blue) {
    view.clearRed = red;
    view.clearGreen = green;
    view.clearBlue = blue;
    glClearColor(red, green, blue, 0.0f);
}

void vantuClear() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Drawing a picture can leave blending enabled after the last widget of a frame, which would
    // carry over into the next scene.
    glDisable(GL_BLEND);
}

void vantuSetupLighting() {
    const GLfloat diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat ambient[4] = {0.25f, 0.25f, 0.25f, 1.0f};
    const GLfloat specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
    glEnable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);

    const GLfloat light0Ambient[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    glLightfv(GL_LIGHT0, GL_AMBIENT, light0Ambient);
    // A directional light along the view axis: its position is taken in eye space.
    const GLfloat light1Position[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glLightfv(GL_LIGHT1, GL_POSITION, light1Position);
    glPopMatrix();
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    // Picture quads all lie at z = 0 and so share one depth. With GL_LEQUAL a later quad covers an
    // earlier one, while GL's default GL_LESS would keep the first.
    glDepthFunc(GL_LEQUAL);
}

// ---- Camera ------------------------------------------------------------------

// Extents of a view of half-size s on its smaller side, stretched to the window's aspect.
// A window without area counts as square.
static void extentsFor(float s, int width, int height, float* extentX, float* extentY) {
    *extentX = s;
    *extentY = s;
    if (width < 1 || height < 1) return;
    // The smaller side keeps s and the larger one is scaled up: s = 600 in an 800 x 600 window
    // gives extents of 800 and 600.
    if (width > height)
        *extentX = s * static_cast<float>(width) / static_cast<float>(height);
    else
        *extentY = s * static_cast<float>(height) / static_cast<float>(width);
}

void vantuInitViewExtents(int width, int height) {
    if (width < 1 || height < 1) return;
    float s = static_cast<float>(width < height ? width : height);
    extentsFor(s, width, height, &view.extentX, &view.extentY);
    // For 800 x 600 this is 1200, which puts the camera 600 units away at zoom 1. The zoom is not
    // changed.
    view.baseDistance = 2.0f * s;
}

void vantuFitView(float radius, int growOnly) {
    // Leaves a margin of 5 percent around the sphere: radius 100 gives s = 105 and a base distance
    // of 210.
    float s = 1.05f * radius;
    float extentX, extentY;
    extentsFor(s, view.viewWidth, view.viewHeight, &extentX, &extentY);
    float distance = 2.0f * s;
    if (growOnly) {
        // Growth in one of the three values is enough to go on. All three are then replaced
        // together, so another may become smaller.
        if (!(extentX > view.extentX || extentY > view.extentY || distance > view.baseDistance)) return;
        // Keeps the camera where it is while the resulting zoom is at least 1. Going from base 210
        // at zoom 1.2 to base 231 gives zoom 1.09, and the distance is 126 both times. The zoom
        // limits are not applied here.
        view.zoom = (view.baseDistance / distance) * view.zoom;
    }
    view.extentX = extentX;
    view.extentY = extentY;
    view.baseDistance = distance;
}

float vantuCameraDistance(const VantuView* v, float* far) {
    if (!v) v = &view;
    float half = v->baseDistance * 0.5f;
    float d = half * v->zoom;
    // Below zoom 1 the camera approaches faster: it reaches the centre at zoom 0.5.
    if (v->zoom < 1.0f) d -= (1.0f - v->zoom) * half;
    // Twice the base distance is the lower bound, which keeps the far plane from collapsing when d
    // is small or negative. With base 200 it stays at 400 up to zoom 2, and zoom 3 gives 600.
    if (far) *far = d > v->baseDistance ? 2.0f * d : 2.0f * v->baseDistance;
    return d;
}

void vantuApplyProjection() {
    float far = 0.0f;
    float d = vantuCameraDistance(&view, &far);
    double aspect = view.viewHeight > 0 ? static_cast<double>(view.viewWidth) / view.viewHeight : 1.0;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(FieldOfView, aspect, NearPlane, far);
    // The camera's pan and distance go into the projection matrix, so the modelview matrix keeps
    // just the accumulated rotation.
    glTranslatef(-view.panX, -view.panY, -d);
    glMatrixMode(GL_MODELVIEW);
}

void vantuSetModelOffset(float x, float y, float z) {
    view.modelOffsetX = x;
    view.modelOffsetY = y;
    view.modelOffsetZ = z;
}

// Multiplies onto the current matrix without saving it. On the modelview matrix the shift would
// stay in the accumulated rotation unless the caller brackets it with a push and a pop.
void vantuApplyModelOffset() { glTranslatef(-view.modelOffsetX, -view.modelOffsetY, -view.modelOffsetZ); }

void vantuRotateView(float aboutZ, float aboutX) {
    glMatrixMode(GL_MODELVIEW);
    // About the model's z axis: post-multiplied.
    if (aboutZ != 0.0f) glRotatef(aboutZ, 0.0f, 0.0f, 1.0f);
    // About the screen's x axis: pre-multiplied.
    if (aboutX != 0.0f) {
        GLfloat saved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // GL multiplies new rotations on the right. To get the x rotation on the left, the matrix
        // is read back, replaced by the rotation and multiplied on again.
        glGetFloatv(GL_MODELVIEW_MATRIX, saved);
        glLoadIdentity();
        glRotatef(aboutX, 1.0f, 0.0f, 0.0f);
        glMultMatrixf(saved);
    }

    // The same two rotations on the mirror.
    if (aboutZ != 0.0f) vantuMatRotate(&view.rotation, 0.0f, 0.0f, aboutZ);
    if (aboutX != 0.0f) {
        VantuMatrix rx;
        vantuMatIdentity(&rx);
        vantuMatRotate(&rx, aboutX, 0.0f, 0.0f);
        vantuMatMultiply(&view.rotation, &rx, &view.rotation);  // rotation = Rx x rotation
    }

    view.rotatedThisFrame = 0;
    // vantuSpinStep passes the stored spin itself, so its own rotations compare equal and leave
    // the flag at 0. A call with (0, 0) stops a running spin.
    if (aboutZ != view.spinAboutZ || aboutX != view.spinAboutX) {
        view.spinAboutZ = aboutZ;
        view.spinAboutX = aboutX;
        view.rotatedThisFrame = 1;
    }
}

void vantuSpinStep(float factor) {
    // The rotation that set the flag has already turned the view, so this step just clears the
    // flag and inertia starts with the next one.
    if (view.rotatedThisFrame) {
        view.rotatedThisFrame = 0;
        return;
    }
    if (view.spinAboutZ == 0.0f && view.spinAboutX == 0.0f) return;
    // Rotates before scaling, as vantuRotateView compares with the stored spin. With factor 0.5, a
    // spin of 4 degrees turns the view by 4, 2, 1 and so on, and is set to 0 after nine steps.
    vantuRotateView(view.spinAboutZ, view.spinAboutX);
    view.spinAboutZ *= factor;
    view.spinAboutX *= factor;
    if (std::fabs(view.spinAboutZ) < SpinRest) view.spinAboutZ = 0.0f;
    if (std::fabs(view.spinAboutX) < SpinRest) view.spinAboutX = 0.0f;
}

void vantuResetView() {
    view.panX = 0.0f;
    view.panY = 0.0f;
    view.zoom = 1.2f;
}

void vantuPanView(float dx, float dy) {
    // The projection translates by minus the pan, so dx = 2 lowers panX by 10 and shifts the scene
    // 10 units to the right. For dy = 2 the scene shifts 10 units down.
    view.panX = view.panX - 5.0f * dx;
    view.panY = view.panY + 5.0f * dy;
}

void vantuZoomView(float delta) {
    view.zoom = view.zoom + 0.01f * delta;
    if (view.zoom < view.zoomMin) view.zoom = view.zoomMin;
    // Tested last, so the upper limit wins if the two limits are ever set crosswise.
    if (view.zoom > view.zoomMax) view.zoom = view.zoomMax;
}

float vantuGetZoom() { return view.zoom; }

void vantuSetZoomLimits(float min, float max) {
    view.zoomMin = min;
    view.zoomMax = max;
}

// Writing through this pointer changes the mirror but not the GL modelview matrix, so the two
// would no longer agree.
VantuMatrix* vantuGetRotationMatrix() { return &view.rotation; }

VantuMatrix* vantuGetModelviewMatrix(VantuMatrix* out) {
    if (!out) return nullptr;
    VantuMatrix gl;
    vantuMatIdentity(&gl);
    glGetFloatv(GL_MODELVIEW_MATRIX, gl.m);
    // GL returns the matrix column by column, and transposing turns that into row-major order.
    vantuMatTranspose(&gl, out);
    return out;
}

// Can differ from view.viewWidth and view.viewHeight: vantuHandleReshape keeps the last size with
// an area while the window is minimised.
void vantuGetWindowSize(int* width, int* height) { vantuPlatformWindowSize(width, height); }

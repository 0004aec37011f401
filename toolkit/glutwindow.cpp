// The window layer over freeglut.
#include "toolkit/glutwindow.h"

#include <GL/freeglut.h>

#include <cstdio>

#include "platform/platform.h"

// ---- Module state ------------------------------------------------------------

static VantuWindowParams windowParams;   // the handlers of the last window creation
static int glutReady = 0;                 // GLUT is initialised once per process
static int windowCreated = 0;
static int windowId = 0;                  // GLUT's name of the window, 0 before the first
static int windowedWidth = 0;             // the size to restore when full screen ends
static int windowedHeight = 0;
static int fullScreen = 0;
static int reportedWidth = 0;             // the size the last reshape callback reported
static int reportedHeight = 0;
static int sizeReported = 0;
static int deviceScreenWidth = 0;         // a device screen size; GLUT never sets it
static int deviceScreenHeight = 0;

// ---- Window layer ----------------------------------------------------------------

void vantuPlatformCreateWindow(VantuWindowParams params) {
    windowParams = params;

    // GLUT gets the title as its only argument, not the program's command line.
    static char argument[256];
    snprintf(argument, sizeof argument, "%s", params.title ? params.title : "");
    static char* argv[2] = {argument, nullptr};
    int argc = 1;
    if (!glutReady) {
        glutInit(&argc, argv);
        glutReady = 1;
    }
    // A later start-up in the same process (a test's) replaces the window and forgets its sizes.
    if (windowId != 0) glutDestroyWindow(windowId);
    reportedWidth = reportedHeight = sizeReported = 0;
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(params.width, params.height);
    windowId = glutCreateWindow(argument);
    windowCreated = 1;

    glutDisplayFunc(vantuOnDisplay);
    glutReshapeFunc(vantuOnReshape);
    glutKeyboardFunc(vantuOnKeyboard);
    glutSpecialFunc(vantuOnSpecialKey);
    glutMouseFunc(vantuOnMouse);
    glutMotionFunc(vantuOnMotion);
    glutPassiveMotionFunc(vantuOnMotion);
    glutIdleFunc(vantuOnIdle);

    vantuPlatformWindowSize(&windowedWidth, &windowedHeight);
    fullScreen = params.fullScreen;
    if (fullScreen) vantuSetFullScreen(1);

    if (windowParams.init) windowParams.init(0);
}

void vantuPlatformWindowSize(int* width, int* height) {
    int w = 0, h = 0;
    if (sizeReported) {
        // GLUT reports a requested size only once the window system has applied it; the reshape
        // callback is where the size is known.
        w = reportedWidth;
        h = reportedHeight;
    } else if (windowCreated) {
        w = glutGet(GLUT_WINDOW_WIDTH);
        h = glutGet(GLUT_WINDOW_HEIGHT);
    }
    if (width) *width = w;
    if (height) *height = h;
}

// Halves rounding toward minus infinity.
static int halfDown(int value) { return value >= 0 ? value / 2 : -((1 - value) / 2); }

void vantuPlatformSetWindowed(int width, int height) {
    if (!windowCreated) return;
    glutReshapeWindow(width, height);
    int screenWidth = glutGet(GLUT_SCREEN_WIDTH);
    int screenHeight = glutGet(GLUT_SCREEN_HEIGHT);
    glutPositionWindow(halfDown(screenWidth - width), halfDown(screenHeight - height));
    // GLUT still reports the full-screen size here; the size asked for is the windowed size, and
    // the reshape that follows confirms it.
    windowedWidth = width;
    windowedHeight = height;
    fullScreen = 0;
}

void vantuSetFullScreen(int on) {
    if (!windowCreated) return;
    if (on) {
        vantuPlatformWindowSize(&windowedWidth, &windowedHeight);
        fullScreen = 1;
        glutFullScreen();
    } else {
        fullScreen = 0;
        vantuPlatformSetWindowed(windowedWidth, windowedHeight);
    }
}

void vantuSwapBuffers() {
    if (windowCreated) glutSwapBuffers();
}

void vantuPlatformMainLoop() { glutMainLoop(); }

int vantuIsHighResScreen() {
    int w = deviceScreenWidth, h = deviceScreenHeight;
    return (w == 2048 && h == 1536) || (w == 1536 && h == 2048) || (w == 640 && h == 960) ||
                   (w == 960 && h == 640)
               ? 1
               : 0;
}

double vantuTime() { return static_cast<double>(platformMilliseconds()); }

// ---- GLUT callbacks ------------------------------------------------------------

static void sendRaw(int key, int button, int state, int x, int y) {
    if (!windowParams.input) return;
    VantuRawInput raw = {key, button, state, x, y};
    windowParams.input(&raw);
}

void vantuOnDisplay() {
    if (windowParams.display) windowParams.display(0);
}

void vantuOnIdle() {
    if (windowParams.idle) windowParams.idle(0);
}

void vantuOnReshape(int width, int height) {
    reportedWidth = width;
    reportedHeight = height;
    sizeReported = 1;
    if (!fullScreen) {
        windowedWidth = width;
        windowedHeight = height;
    }
    if (windowParams.reshape) windowParams.reshape(0);
}

void vantuOnKeyboard(unsigned char key, int x, int y) { sendRaw(key & 0xFF, 0, 0, x, y); }

// freeglut reports shift, control, alt and super as special keys of their own.
static bool isModifierKey(int key) { return key >= GLUT_KEY_SHIFT_L && key <= GLUT_KEY_SUPER_R; }

void vantuOnSpecialKey(int key, int x, int y) {
    if (isModifierKey(key)) return;
    sendRaw(key, 0, 0, x, y);
}

void vantuOnMouse(int button, int state, int x, int y) {
    // freeglut reports the wheel as buttons 3 and 4 (and further buttons beyond): not inputs here.
    if (button < GLUT_LEFT_BUTTON || button > GLUT_RIGHT_BUTTON) return;
    sendRaw(0, button + 1, state == GLUT_UP ? 1 : 0, x, y);
}

void vantuOnMotion(int x, int y) { sendRaw(0, 0, 0, x, y); }

// The window layer over freeglut, the toolkit's start-up and its event handlers.
#include "toolkit/window.h"

#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "toolkit/font.h"
#include "toolkit/panel.h"
#include "toolkit/view.h"
#include "toolkit/widgetdraw.h"

// ---- Module state: window layer -------------------------------------------------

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

// ---- Module state: toolkit input ------------------------------------------------

static VantuEventHandler eventHandler = nullptr;
static int heldButton = 0;                // VantuMouseButton of the last press, 0 after a release
static VantuPanel* grabbedPanel = nullptr;  // panel under the pointer at the last press
static int panelDragged = 0;              // the pointer moved while the grabbed panel was held
static int lastDragX = 0;                 // pointer at the press or the last drag-scroll step
static int lastDragY = 0;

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

// ---- Toolkit start-up --------------------------------------------------------------

void vantuInit(const char* title, int width, int height, int fullScreenFlag, VantuEventHandler handler) {
    VantuView* view = vantuGetView();
    view->viewWidth = width;
    view->viewHeight = height;

    vantuDeleteAllPanels();
    eventHandler = handler;
    heldButton = 0;  // no press or grab carries over from an earlier start-up
    grabbedPanel = nullptr;
    panelDragged = 0;
    lastDragX = lastDragY = 0;

    VantuWindowParams params;
    params.title = title;
    params.init = vantuOnWindowCreated;
    params.display = vantuHandleDisplay;
    params.reshape = vantuHandleReshape;
    params.input = vantuHandleInput;
    params.idle = vantuHandleIdle;
    params.width = width;
    params.height = height;
    params.fullScreen = fullScreenFlag;
    vantuPlatformCreateWindow(params);

    vantuFontReset();
    vantuFontLoad(1, "Arial", 36);
    vantuFontSetScale(1, 1.0f, 1.0f, 1.0f);

    vantuMatIdentity(&view->rotation);
    view->spinAboutZ = view->spinAboutX = 0.0f;  // no spin carries over either
    view->rotatedThisFrame = 0;
}

void vantuMainLoop() { vantuPlatformMainLoop(); }

double vantuTime() { return static_cast<double>(platformMilliseconds()); }

// Sends a zeroed event of that type to the application's handler, if one is set.
static void sendSimple(int type) {
    if (!eventHandler) return;
    VantuEvent event;
    memset(&event, 0, sizeof event);
    event.type = type;
    eventHandler(&event);
}

void vantuSendRedrawEvent() { sendSimple(VantuEventRedraw); }

void vantuSetEventHandler(VantuEventHandler handler) { eventHandler = handler; }

void vantuReleasePanelGrab(const VantuPanel* panel) {
    if (panel && panel == grabbedPanel) grabbedPanel = nullptr;
}

// ---- Toolkit handlers ------------------------------------------------------------

void vantuOnWindowCreated(int) {
    VantuView* view = vantuGetView();
    view->panX = view->panY = 0.0f;
    vantuSetDrawOffset(0, 0);
    view->modelOffsetX = view->modelOffsetY = view->modelOffsetZ = 0.0f;
    view->clearRed = view->clearGreen = view->clearBlue = 0.0f;
    view->zoom = 1.2f;
    view->zoomMin = 0.01f;
    view->zoomMax = 10.0f;

    int width = 0, height = 0;
    vantuPlatformWindowSize(&width, &height);
    glViewport(0, 0, width, height);
    view->viewWidth = width;
    view->viewHeight = height;
    vantuInitViewExtents(width, height);

    glClearColor(view->clearRed, view->clearGreen, view->clearBlue, 0.0f);
    glShadeModel(GL_SMOOTH);
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_DEPTH_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    vantuSetupLighting();
}

void vantuHandleDisplay(int) { sendSimple(VantuEventRedraw); }

void vantuHandleIdle(int) { sendSimple(VantuEventIdle); }

void vantuHandleReshape(int) {
    int width = 0, height = 0;
    vantuPlatformWindowSize(&width, &height);
    // A minimised window (or one with no height) has no area to draw: the projection and the
    // widget drawing would divide by its size.
    if (width < 1 || height < 1) return;
    VantuView* view = vantuGetView();
    view->viewWidth = width;
    view->viewHeight = height;
    glViewport(0, 0, width, height);
    sendSimple(VantuEventReshape);
}

// Presses the widget under (x, y), if any; with onlyFiresOnPress, only a widget that fires on press.
static void pressWidgetAt(int x, int y, bool onlyFiresOnPress) {
    VantuWidget* widget = vantuWidgetAt(vantuGetPanels(), x, y);
    if (!widget || (onlyFiresOnPress && !widget->firesOnPress)) return;
    vantuPressWidget(widget->name);
}

void vantuHandleInput(VantuRawInput* raw) {
    if (!raw) return;

    // Mouse buttons: widget presses and the panel grab.
    if (raw->button != 0) {
        if (raw->state == 1) {
            heldButton = 0;
            if (!panelDragged) pressWidgetAt(raw->x, raw->y, false);
        }
        grabbedPanel = nullptr;
        panelDragged = 0;
        if (raw->state == 0) {
            heldButton = raw->button;
            grabbedPanel = vantuPanelAt(vantuGetPanels(), raw->x, raw->y);
            if (grabbedPanel) {
                lastDragX = raw->x;
                lastDragY = raw->y;
            }
            pressWidgetAt(raw->x, raw->y, true);
        }
    }

    if (!eventHandler) return;

    VantuEvent event;
    memset(&event, 0, sizeof event);
    bool scrolled = false;
    int canScroll = 0;

    if (heldButton != 0 && raw->state == 0) {
        event.x = raw->x;
        event.y = raw->y;
        if (raw->button != 0) {
            event.type = VantuEventButton;
            event.button = raw->button;
        } else {
            event.type = VantuEventDrag;
            event.button = heldButton;
            if (!panelDragged && grabbedPanel &&
                (std::abs(raw->x - lastDragX) >= 1 || std::abs(raw->y - lastDragY) >= 1))
                panelDragged = 1;
            if (panelDragged) {
                // The content follows the pointer on both axes: moving the pointer left or up
                // scrolls towards the content hidden on the right or below.
                canScroll = vantuScrollPanel(grabbedPanel, lastDragX - raw->x, lastDragY - raw->y);
                scrolled = true;
                lastDragX = raw->x;
                lastDragY = raw->y;
            }
        }
    }
    if (raw->button != 0 && raw->state == 1) {
        event.type = VantuEventButton;
        event.x = raw->x;
        event.y = raw->y;
        event.button = 0;
    }
    if (raw->key != 0) {
        event.type = VantuEventKey;
        event.x = raw->x;
        event.y = raw->y;
        event.key = raw->key;
        event.button = 0;
    }

    if (scrolled && canScroll)
        vantuSendRedrawEvent();
    else
        eventHandler(&event);
}

// The toolkit's start-up, frame end and event handlers.
#include "toolkit/window.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "toolkit/font.h"
#include "toolkit/panel.h"
#include "toolkit/view.h"
#include "toolkit/widgetdraw.h"

// ---- Module state ------------------------------------------------------------

static VantuEventHandler eventHandler = nullptr;
static int heldButton = 0;                // VantuMouseButton of the last press, 0 after a release
static int panelDragged = 0;              // the pointer moved while the grabbed panel was held
static int lastDragX = 0;                 // pointer at the press or the last drag-scroll step
static int lastDragY = 0;
static unsigned int framePauseMs = 30;   // pause after each swap

// ---- Toolkit start-up --------------------------------------------------------------

void vantuInit(const char* title, int width, int height, int fullScreenFlag, VantuEventHandler handler) {
    VantuView* view = vantuGetView();
    view->viewWidth = width;
    view->viewHeight = height;

    vantuDeleteAllPanels();
    eventHandler = handler;
    heldButton = 0;  // no press or grab carries over from an earlier start-up
    vantuSetGrabbedPanel(nullptr);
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
        vantuSetGrabbedPanel(nullptr);
        panelDragged = 0;
        if (raw->state == 0) {
            heldButton = raw->button;
            vantuSetGrabbedPanel(vantuPanelAt(vantuGetPanels(), raw->x, raw->y));
            if (vantuGrabbedPanel()) {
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
            if (!panelDragged && vantuGrabbedPanel() &&
                (std::abs(raw->x - lastDragX) >= 1 || std::abs(raw->y - lastDragY) >= 1))
                panelDragged = 1;
            if (panelDragged) {
                // The content follows the pointer on both axes: moving the pointer left or up
                // scrolls towards the content hidden on the right or below.
                canScroll = vantuScrollPanel(vantuGrabbedPanel(), lastDragX - raw->x, lastDragY - raw->y);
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

// ---- Frame end ---------------------------------------------------------------

void vantuPresent() {
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    vantuDrawPanels(vantuGetPanels());
    glFlush();
    vantuSwapBuffers();
    platformSleep(framePauseMs);
}

void vantuSetFramePause(unsigned int ms) { framePauseMs = ms; }

// The window layer over GLUT and the toolkit's start-up and event handlers.
// The window layer creates the one window, turns GLUT's input callbacks into raw input records and
// calls five handlers; the toolkit's handlers turn display, reshape, idle and raw input into
// VantuEvent records for the application, pressing widgets and drag-scrolling panels on the way.
// Everything runs on the main thread inside GLUT's callbacks.
#pragma once

#include <cstdint>

struct VantuPanel;

// ---- Events ------------------------------------------------------------------

enum VantuEventType : int32_t {
    VantuEventNone = 0,     // pointer moved with no button held, or raw input matching nothing else
    VantuEventDrag = 1,     // pointer moved while a button is held
    VantuEventButton = 2,   // button 1 to 3 pressed, or released (button 0)
    VantuEventKey = 3,      // key typed: the character or GLUT's special-key code
    VantuEventReshape = 5,  // window size changed (the view size is already updated)
    VantuEventRedraw = 6,   // redraw asked for, a panel drag-scrolled, or vantuSendRedrawEvent
    VantuEventIdle = 7,     // GLUT is idle
    VantuEventPinch = 8,    // gesture (value = zoom amount); 9 to 12 are further gestures.
                            // This window layer never sends 8 to 12.
};

enum VantuMouseButton : int32_t {
    VantuButtonNone = 0,  // no button; in a Button event, a release
    VantuButtonLeft = 1,
    VantuButtonMiddle = 2,
    VantuButtonRight = 3,
};

// The event given to the application; valid only during the handler call.
struct VantuEvent {
    int32_t type;    // VantuEventType
    int32_t x;       // window pixels, origin top left
    int32_t y;       // growing downward
    int32_t key;     // Key: character 0 to 255 or GLUT special-key code (no flag tells them apart)
    float value;     // Pinch only
    int32_t button;  // VantuMouseButton
};

typedef void (*VantuEventHandler)(VantuEvent* event);

// The record each GLUT input callback builds and hands to the input handler.
struct VantuRawInput {
    int32_t key;     // keyboard: character & 0xFF; special key: GLUT code; else 0
    int32_t button;  // mouse: GLUT button + 1 (1 to 3); else 0
    int32_t state;   // mouse: 0 down, 1 up; else 0
    int32_t x;
    int32_t y;
};

typedef void (*VantuWindowHandler)(int ignored);
typedef void (*VantuInputHandler)(VantuRawInput* raw);

// Handed by value from vantuInit to the window layer.
struct VantuWindowParams {
    const char* title;
    VantuWindowHandler init;
    VantuWindowHandler display;
    VantuWindowHandler reshape;
    VantuInputHandler input;
    VantuWindowHandler idle;
    int32_t width;
    int32_t height;
    int32_t fullScreen;
};

// ---- Window layer --------------------------------------------------------------

// Initialises GLUT (once per process), creates the window (a second call replaces the first's),
// registers the callbacks, goes full screen when asked and runs the init handler. GLUT's fatal
// errors end the process.
void vantuPlatformCreateWindow(VantuWindowParams params);
// The window's current size: the size the last reshape reported, else GLUT's; 0 x 0 before a window exists.
void vantuPlatformWindowSize(int* width, int* height);
// Leaves full screen at width x height, centred on the screen, and remembers that size.
void vantuPlatformSetWindowed(int width, int height);
// Full screen on (remembering the windowed size) or off (restoring it).
void vantuSetFullScreen(int on);
// Swaps the window's buffers.
void vantuSwapBuffers();
// Runs GLUT's main loop; does not return.
void vantuPlatformMainLoop();
// 1 for a high-resolution device screen; always 0 with this window layer.
int vantuIsHighResScreen();

// GLUT callbacks. The mouse wheel (GLUT buttons 3 and 4 and beyond) and the modifier keys that
// GLUT reports as special keys are not inputs of this system and are dropped.
void vantuOnDisplay();
void vantuOnReshape(int width, int height);
void vantuOnKeyboard(unsigned char key, int x, int y);
void vantuOnSpecialKey(int key, int x, int y);
void vantuOnMouse(int button, int state, int x, int y);
void vantuOnMotion(int x, int y);
void vantuOnIdle();

// ---- Toolkit start-up and events ------------------------------------------------

// Toolkit start-up: view size, empty panel list, handler, no held button or grab, window, GL state,
// fonts, identity rotation without spin. Tests call it again for a fresh window.
void vantuInit(const char* title, int width, int height, int fullScreen, VantuEventHandler handler);
// Enters the window layer's main loop; does not return.
void vantuMainLoop();
// Milliseconds since process start as a real; callers store it as a 32-bit real.
double vantuTime();
// Calls the application's handler at once with a Redraw event, if a handler is set.
void vantuSendRedrawEvent();
// Sets the application's handler without creating a window (vantuInit sets it too).
void vantuSetEventHandler(VantuEventHandler handler);
// Ends the input layer's grab when panel is the grabbed panel; the panel deletion calls it.
void vantuReleasePanelGrab(const VantuPanel* panel);

// The toolkit's five handlers given to the window layer.
// Init: view defaults, viewport, extents, GL state, lights and material (needs the GL context).
void vantuOnWindowCreated(int ignored);
// Display: a Redraw event.
void vantuHandleDisplay(int ignored);
// Reshape: a size with a side below 1 is ignored; else view size, viewport and a Reshape event.
void vantuHandleReshape(int ignored);
// Idle: an Idle event.
void vantuHandleIdle(int ignored);
// Input: presses widgets, drag-scrolls panels and sends the matching event; a null record is ignored.
void vantuHandleInput(VantuRawInput* raw);

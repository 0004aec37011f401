// The toolkit's start-up, frame end and event handlers.
// The toolkit's handlers, given to the window layer (toolkit/glutwindow.h), turn display, reshape,
// idle and raw input into VantuEvent records for the application, pressing widgets and
// drag-scrolling panels on the way. Everything runs on the main thread inside GLUT's callbacks.
#pragma once

#include <cstdint>

#include "toolkit/glutwindow.h"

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

// ---- Toolkit start-up and events ------------------------------------------------

// Toolkit start-up: view size, empty panel list, handler, no held button or grab, window, GL state,
// fonts, identity rotation without spin. Tests call it again for a fresh window.
void vantuInit(const char* title, int width, int height, int fullScreen, VantuEventHandler handler);
// Enters the window layer's main loop; does not return.
void vantuMainLoop();
// Calls the application's handler at once with a Redraw event, if a handler is set.
void vantuSendRedrawEvent();
// Sets the application's handler without creating a window (vantuInit sets it too).
void vantuSetEventHandler(VantuEventHandler handler);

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

// ---- Frame end ---------------------------------------------------------------

// Frame end: culling off, fill, panels drawn, flush, swap, then the frame pause.
void vantuPresent();
// Milliseconds vantuPresent pauses after the swap (30 by default; tests set 0).
void vantuSetFramePause(unsigned int ms);

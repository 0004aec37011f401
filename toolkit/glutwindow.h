// The window layer over GLUT: it creates the one window, keeps its size and full-screen state,
// runs the main loop, turns GLUT's input callbacks into raw input records and calls the five
// handlers it was given; also the toolkit's clock. Everything runs on the main thread.
#pragma once

#include <cstdint>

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
// Milliseconds since process start as a real; callers store it as a 32-bit real.
double vantuTime();

// GLUT callbacks. The mouse wheel (GLUT buttons 3 and 4 and beyond) and the modifier keys that
// GLUT reports as special keys are not inputs of this system and are dropped.
void vantuOnDisplay();
void vantuOnReshape(int width, int height);
void vantuOnKeyboard(unsigned char key, int x, int y);
void vantuOnSpecialKey(int key, int x, int y);
void vantuOnMouse(int button, int state, int x, int y);
void vantuOnMotion(int x, int y);
void vantuOnIdle();

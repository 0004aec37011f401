/*
 * Polls XOpenDisplay into a function static; a failed wait leaves it null, so a later call tries
 * again.
 */
#include "testdisplay.h"

#include <X11/Xlib.h>

#include <cstdio>

#include "testutil.h"

bool testDisplayHold()
{
    static Display* held = nullptr;
    if (!held) {
        testPollUntil([] { return (held = XOpenDisplay(nullptr)) != nullptr; });
        if (!held) std::fprintf(stderr, "testDisplayHold: no X server answered on DISPLAY\n");
    }
    return held != nullptr;
}

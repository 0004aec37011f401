// The one window of the GL tests: vantuInit with a recording handler, and event pumping. Every
// GL test that needs a window or a GL context opens it with glTestOpenWindow.
#pragma once

#include <GL/freeglut.h>

#include <vector>

#include "platform/platform.h"
#include "testdisplay.h"
#include "testutil.h"
#include "toolkit/view.h"
#include "toolkit/window.h"

inline std::vector<VantuEvent> glTestEvents;

inline void glTestRecordEvent(VantuEvent* event) { glTestEvents.push_back(*event); }

// Processes window-system events until done() answers true or testWaitMs have passed. Answers
// what done() answered last.
inline bool glTestPumpUntil(bool (*done)()) {
    return testPollUntil([done] {
        glutMainLoopEvent();
        return done();
    });
}

inline bool glTestSawReshape() {
    for (const VantuEvent& e : glTestEvents)
        if (e.type == VantuEventReshape) return true;
    return false;
}

// vantuInit with a window of that size and a handler that records every event; the frame pause
// is 0. Waits until the window is shown (its first reshape), then forgets the recorded events.
// The display is held first (testDisplayHold), so the window's connection cannot meet a reset.
inline void glTestOpenWindow(int width = 640, int height = 480) {
    testDisplayHold();
    vantuSetFramePause(0);
    vantuInit("GL test", width, height, 0, glTestRecordEvent);
    glTestPumpUntil(glTestSawReshape);
    glTestEvents.clear();
}

/*
 * Builds the fixture kits that GL cases run in, and turns wanted part movements into mouse events.
 * Every folder from kit() goes into a list that TearDown() empties, so a case may make several
 * while root names the latest. The drag helpers read the current modelview matrix and zoom, so
 * they need a started window.
 */
#include "helper_appcase.h"

#include <GL/freeglut.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "app/frame.h"
#include "helper_appwindow.h"
#include "common/matrix.h"
#include "platform/platform.h"
#include "testutil.h"
#include "toolkit/view.h"
#include "toolkit/window.h"

std::string AppGlCase::kit() {
    root = appWinMakeKit();
    made.push_back(root);
    return root;
}

void AppGlCase::startKit() {
    ASSERT_TRUE(appWinStart(kit(), {"-ipad"}));
    appWinSettle();
}

void AppGlCase::startFinishedKit(int difficulty) {
    const int built[6] = {1, 1, 1, 1, 1, 0};
    // kit() also sets root, which the start below relies on; the saved state is written before
    // that start.
    ASSERT_TRUE(testWriteFile(kit() + "/drummock/saved_state.dat", appWinStateBytes(difficulty, built)));
    ASSERT_TRUE(appWinStart(root, {"-ipad"}));
    appWinSettle();
}

void AppGlCase::TearDown() {
    // Out of the kit folder first: the start made it the current folder.
    if (chdir("/") != 0) ADD_FAILURE() << "chdir";
    for (const std::string& dir : made) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        EXPECT_FALSE(ec) << dir;
    }
    made.clear();
}

int appWinPixelsToMove(int axis, float amount) {
    VantuMatrix m;
    vantuGetModelviewMatrix(&m);
    // Asks for the movement of a single pixel along the chosen axis. If one pixel moves the part
    // 0.02, an amount of 0.5 becomes 25 pixels.
    float perPixel = frameMoveAmount(m.m, axis, axis == 0 ? 1.0f : 0.0f, axis == 0 ? 0.0f : 1.0f, vantuGetZoom());
    return (int)std::lround(amount / perPixel);
}

void appWinDragPart(int axis, float amount, int x, int y) {
    appWinSend(VantuEventButton, x, y, VantuButtonLeft);
    int pixels = appWinPixelsToMove(axis, amount);
    appWinSend(VantuEventDrag, axis == 0 ? x + pixels : x, axis == 0 ? y : y + pixels, VantuButtonLeft);
}

namespace {
void dropEvent(VantuEvent*) {}
}  // namespace

bool appWinFullScreenBecomes(int on) {
    vantuSetEventHandler(dropEvent);
    unsigned int end = platformMilliseconds() + 30000;
    bool seen = false;
    while (!seen) {
        glutMainLoopEvent();
        seen = (glutGet(GLUT_FULL_SCREEN) != 0) == (on != 0);
        if (seen || platformMilliseconds() > end) break;
        platformSleep(5);
    }
    // Puts frameOnEvent back on timeout as well as on success.
    vantuSetEventHandler(frameOnEvent);
    return seen;
}

// What the GL cases of the user-facing behaviours share: a fixture that removes the kit folders it
// made, the fixture kit started as the program starts, a drag along an axis of the part being
// placed, and the window layer's full screen as GLUT reports it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Removes, when the case ends, every kit folder made through kit().
class AppGlCase : public ::testing::Test {
protected:
    // A fresh fixture kit (appWinMakeKit), removed at the end of the case.
    std::string kit();
    // The fixture kit in device mode with the root's bar shown.
    void startKit();
    // The fixture kit with every part built at that difficulty (the root unbuilt, so the options
    // bar shows), in device mode.
    void startFinishedKit(int difficulty);
    void TearDown() override;
    std::string root;  // the folder of the last kit()
    std::vector<std::string> made;
};

// The number of pixels a drag must go along x (axis 0) or y (axis 1, downward) for the part to move
// by amount along that axis, under the modelview and zoom the drag will see.
int appWinPixelsToMove(int axis, float amount);
// A left press at (x, y), then a drag from there that moves the part by amount along axis (0 x,
// 1 y). The pointer stays held.
void appWinDragPart(int axis, float amount, int x = 500, int y = 400);
// Pumps the window system (its events dropped) until GLUT reports full screen on or off, for up to
// thirty seconds; answers whether it did.
bool appWinFullScreenBecomes(int on);

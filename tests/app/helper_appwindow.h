// The real application in a window for the GL tests: start-up as the program does it, inside a
// fixture kit, with frames, resizes and reads of the picture under the test's control.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

struct VantuWidget;

// Writes every button image the screens use into root/ui, each a 16 x 16 image of its own colour
// (never black, which is the invisible colour of several buttons).
void appWinWriteUi(const std::string& root);
// The colour appWinWriteUi gives the image of that file name (0xRRGGBB).
unsigned appWinUiColour(const std::string& file);

// Starts the application in root the way the program does: the folder becomes the current one,
// the dummy audio driver, frame pause 0, what an earlier start left in the toolkit released (panels
// and images, the random sequence), startupInit with the program path and args, the window's
// first reshape, then the splash, the main screen, the saved state and the root as startupMain does
// before its loop, and finally that first reshape handed to the application. While the window
// system is pumped the toolkit's handler records events instead, so no frame runs unasked.
// false when the window did not report a size.
bool appWinStart(const std::string& root, const std::vector<std::string>& args = {"-ipad"});
// Runs n frames (Idle events through the application's handler).
void appWinFrames(int n);
// Runs frames until nothing is queued and no bar is pending (at most limit); the frames run.
int appWinSettle(int limit = 40);
// Presses the named widgets in turn (each must be found), letting the flow settle after each.
void appWinChoose(std::initializer_list<const char*> ids);
// Leaves full screen at width x height, waits for the reshape and hands it to the application.
bool appWinResize(int width, int height);
// Sends an event of the application's own kind to its handler.
void appWinSend(int type, int x = 0, int y = 0, int button = 0, int key = 0);

// The first widget of that name in that panel (any panel for NULL), its position and visibility.
VantuWidget* appWinWidget(const char* name, const char* panel = nullptr);
// "x,y" of a widget, or "none": a readable form for position checks.
std::string appWinPos(const char* name, const char* panel = nullptr);

// Mean colour of a window rectangle (x, y from the top left) of the picture last presented. The
// swap is inside the frame, so the back buffer is read after it: Mesa's software driver keeps the
// back buffer's content across the swap (under Xvfb the front buffer reads back as black).
struct AppWinRgb {
    double r, g, b;
};
AppWinRgb appWinMeanColour(int x, int y, int w, int h);

// The kit these tests use, written below a fresh temporary folder (returned) with the ui images:
//   kit (root) -> asm -> sub -> peg
//                     -> plate
//              -> base
// Every node has <id>.mod and l_<id>.mod (boxes 200 units wide, so the move handle, arms of 100,
// keeps its size and a handle distance of 120), a kit image vantu/<id>.tga of appWinKitColour(id),
// and there is axis.mod. base (at the origin, nearest the camera) and peg wear a texture on a white
// layer: basetex.tga (red) and pegskin.tga (red); plate names platetex.tga and "../outside.tga".
// actions.tcl holds two actions turning base and asm.
std::string appWinMakeKit();
unsigned appWinKitColour(const std::string& id);
// The ids in post-order (the saved state's order): peg, sub, plate, asm, base, kit.
extern const char* const appWinPostOrder[6];
// Bytes of a saved state for those six nodes (1 built) at that difficulty.
std::string appWinStateBytes(int difficulty, const int built[6]);

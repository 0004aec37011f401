// Drives the real program for end-to-end tests: a fresh copy of the sample kit, an X server of the
// test's own (so tests run side by side), the program started in the copy with its console
// captured, input through xdotool, and screenshots read back as RGB and compared by region.
// Every wait has a deadline; e2eEnd (run by the fixture's TearDown, also after a failed
// assertion) kills the program and the server and removes the copy.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <vector>

// ---- Records -----------------------------------------------------------------------------------

// An RGB picture, rows from the top, 3 bytes a pixel.
struct E2eImage {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

struct E2eRgb {
    int r, g, b;
};

struct E2ePoint {
    double x, y;
};

struct E2eRect {
    int x, y, w, h;
};

struct E2eSession {
    std::string kitDir;       // the copy: drummock/, ui/, ui64/, audio/
    std::string display;      // ":N" of the test's own X server
    pid_t server = -1;
    pid_t program = -1;
    int exitCode = -1;        // set once the program has ended on its own
    std::string outPath;      // the program's stdout
    std::string errPath;      // the program's stderr
    std::string browserLog;   // addresses the BROWSER recorder was asked to open
    E2eImage last;            // the last screenshot taken
    // How the next e2eStartProgram starts the program: with its standard output a pipe whose
    // reader has already gone (a launcher that ended; nothing is captured then), and under a file
    // size limit in bytes (-1: none), as `ulimit -f` sets one.
    bool consoleClosed = false;
    long long fileSizeLimit = -1;
};

// Where things are in a 1024 x 768 window.
enum {
    e2eWidth = 1024,
    e2eHeight = 768,
    e2eBarY = 630,      // the bottom bar's row
    e2eBarX = 148,      // its first button after the mode button; the next ones 138 further
    e2eBarStep = 138,
    e2eBig = 128,       // bar and top buttons
    e2eSmall = 64,      // axis handles, paint and image-grid buttons
};

// ---- Session -----------------------------------------------------------------------------------

// Copies the sample kit into a fresh temporary folder. false on failure.
bool e2eMakeKitCopy(E2eSession* s);
// Starts the test's own Xvfb (1024 x 768 x 24) and waits until it accepts clients.
bool e2eStartDisplay(E2eSession* s);
// Starts the program in the kit copy on that display, with the dummy audio driver and BROWSER
// pointing at a recorder; args are the arguments after the program's path.
bool e2eStartProgram(E2eSession* s, const std::vector<std::string>& args = {});
// Copy, display and program in one go, then waits until the splash (or, with -ipad, the main
// screen's bar) is on screen. Reports the failing step through gtest.
bool e2eLaunch(E2eSession* s, const std::vector<std::string>& args = {});
// Waits up to seconds for the program to end; true when it did (exitCode then holds its code).
bool e2eWaitExit(E2eSession* s, double seconds);
// Kills the program (if it still runs) and reaps it.
void e2eStopProgram(E2eSession* s);
// Kills the program and the server, removes the kit copy.
void e2eEnd(E2eSession* s);

// The program's console output so far, split into lines.
std::vector<std::string> e2eOutputLines(const E2eSession* s);
// Waits up to seconds until the console holds a line equal to line.
bool e2eWaitLine(E2eSession* s, const std::string& line, double seconds);

// Every entry of the copy outside the kit's own folder drummock/ (ui/, ui64/, audio/ and whatever
// else appears beside them), as "path size modification-time" lines, sorted; the driver's own
// files (console captures, the browser recorder, screenshots) are left out. Two listings taken
// before and after a run are equal when the program wrote nothing outside the kit's folder.
std::vector<std::string> e2eListOutsideKit(const E2eSession* s);

// ---- Input -------------------------------------------------------------------------------------

// Runs xdotool with the arguments against the session's display; true when it succeeded.
bool e2eXdotool(E2eSession* s, const std::vector<std::string>& args);
bool e2eClick(E2eSession* s, int x, int y);
bool e2eKey(E2eSession* s, const std::string& key);
// Clicks the centre of bar button k, or of any B x B button at (x, y).
bool e2eClickBar(E2eSession* s, int k);
bool e2eClickButton(E2eSession* s, int x, int y, int size = e2eBig);

// ---- Screenshots -------------------------------------------------------------------------------

// Takes a screenshot of the whole display into s->last (and out when given).
bool e2eShot(E2eSession* s, E2eImage* out = nullptr);
// Writes a picture as a PNG file (creating its folder).
bool e2eSavePng(const E2eImage& image, const std::string& path);
// Reads an uncompressed 24- or 32-bit TGA file, rows from the top.
bool e2eReadTga(const std::string& path, E2eImage* out);
// A picture scaled to w x h by averaging (for images drawn smaller than they are).
E2eImage e2eScaled(const E2eImage& image, int w, int h);

E2eRgb e2eAt(const E2eImage& image, int x, int y);
// Mean absolute difference per channel of two pictures over a rectangle (0 to 255).
double e2eDiff(const E2eImage& a, const E2eImage& b, E2eRect r);
// Mean absolute difference of the rectangle of the screen at (x, y) and a reference picture of
// the rectangle's size.
double e2eDiffAt(const E2eImage& screen, int x, int y, const E2eImage& reference);
// Correlation (-1 to 1) of the screen at (x, y) and a reference picture: high when the screen
// shows the picture, even faded over a plain background.
double e2eMatchAt(const E2eImage& screen, int x, int y, const E2eImage& reference);
// The best of e2eDiffAt and of e2eMatchAt over the positions within radius pixels of (x, y): a
// button may stand a pixel off its layout position.
double e2eBestDiffNear(const E2eImage& screen, int x, int y, const E2eImage& reference, int radius = 2);
double e2eBestMatchNear(const E2eImage& screen, int x, int y, const E2eImage& reference, int radius = 2);
// Number of pixels of the rectangle within tol of a colour on every channel.
int e2eCountNear(const E2eImage& image, E2eRect r, E2eRgb colour, int tol);
// Number of pixels of the rectangle that differ by more than tol on some channel.
int e2eCountChanged(const E2eImage& a, const E2eImage& b, E2eRect r, int tol);

// Takes screenshots until check(s->last) holds or seconds pass; true when it held.
template <typename F>
bool e2eWaitUntil(E2eSession* s, double seconds, F check);

// ---- The kit ------------------------------------------------------------------------------------

// A node of the kit's parts tree as database.tcl lists it.
struct E2eNode {
    std::string id;
    int parent;                  // index of the parent, -1 for the root
    std::vector<int> children;
};

// Reads the parts tree of the kit copy (depth first, each node with its declared child count).
std::vector<E2eNode> e2eReadTree(const E2eSession* s);
// Node indices in post-order (children first, root last): the order of the saved-state flags.
std::vector<int> e2ePostOrder(const std::vector<E2eNode>& tree);
// A kit image (drummock/vantu/<name>.tga) or a button image (ui/<name>.tga) of the copy.
E2eImage e2eKitImage(const E2eSession* s, const std::string& name);
E2eImage e2eUiImage(const E2eSession* s, const std::string& name);
// The bar button k shows the picture: close to it (active) or faded (inactive).
bool e2eBarShows(const E2eImage& screen, int k, const E2eImage& picture);
// Which of the pictures bar button k shows (active or faded over the scene): the best correlated
// one when it stands out clearly from the others, or -1 (none, or nothing there). The score, when
// asked for, is its correlation.
int e2eBarPicture(const E2eImage& screen, int k, const std::vector<E2eImage>& pictures, double* score = nullptr);
// The ids of the nodes whose pictures the six bar buttons from x = 148 show, "" where none.
std::vector<std::string> e2eBarIds(const E2eImage& screen, const std::vector<E2eNode>& tree,
                                   const std::vector<E2eImage>& pictures);
// The kit images of the tree's nodes, in tree order.
std::vector<E2eImage> e2eNodePictures(const E2eSession* s, const std::vector<E2eNode>& tree);
// The splash picture fills the window.
bool e2eSplashShown(const E2eSession* s, const E2eImage& screen);

// ---- Axis handles -------------------------------------------------------------------------------

// The on-screen handles of one axis (0 x red, 1 y green, 2 z blue) found in a screenshot by their
// picture's colours, faded (inactive) or not (the axis being moved).
struct E2eHandles {
    int count = 0;
    E2ePoint at[2];
    bool active[2];
};
E2eHandles e2eFindHandles(const E2eSession* s, const E2eImage& screen, int axis);
// Presses on a handle of the axis and drags it toward the part's place in small steps, re-reading
// the screen, until the axis snaps (its handles disappear), then releases. false with a reason.
bool e2eSnapAxis(E2eSession* s, int axis, std::string* why);
// Snaps each of the given axes (0 x, 1 y, 2 z) in order; one whose handles have gone is passed over.
// false with a reason.
bool e2eSnapAll(E2eSession* s, const std::vector<int>& axes, std::string* why);

// ---- Fixture ------------------------------------------------------------------------------------

// The folder the tests write pictures into (build/screenshots).
std::string e2eScreenshotDir();

class E2eTest : public ::testing::Test {
protected:
    E2eSession session;
    void TearDown() override;
};

// ---- Template bodies ----------------------------------------------------------------------------

double e2eNowSeconds();
// How long a wait for the program, the X server or a tool lasts at most: generous, so that a
// machine with every core busy passes; every wait ends as soon as what it waits for holds.
const double e2eWaitSeconds = 30.0;
void e2ePause(double seconds);

template <typename F>
bool e2eWaitUntil(E2eSession* s, double seconds, F check) {
    double end = e2eNowSeconds() + seconds;
    for (;;) {
        if (e2eShot(s) && check(s->last)) return true;
        if (e2eNowSeconds() > end) return false;
        e2ePause(0.03);
    }
}

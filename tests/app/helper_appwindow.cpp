#include "helper_appwindow.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "helper_appkit.h"
#include "testdisplay.h"
#include "testutil.h"
#include "app/build.h"
#include "app/frame.h"
#include "app/options.h"
#include "app/savestate.h"
#include "app/screens.h"
#include "app/startup.h"
#include "app/state.h"
#include "common/strings.h"
#include "platform/platform.h"
#include "scene/scene.h"
#include "toolkit/panel.h"
#include "toolkit/tga.h"
#include "toolkit/view.h"
#include "toolkit/window.h"
#include "tools/tgabytes.h"

namespace {

// Events the window system produced while the test pumped it.
std::vector<VantuEvent> recorded;

// The event is copied by value, so the record stays good after the toolkit's own event is gone.
void recordEvent(VantuEvent* event) { recorded.push_back(*event); }

// Pumps the window system with the recorder as the toolkit's handler until a reshape to the wanted
// size (any size for 0 x 0) arrives, for about three seconds at most. Answers the reshape seen.
bool pumpForReshape(int width, int height, VantuEvent* reshape) {
    recorded.clear();
    vantuSetEventHandler(recordEvent);
    bool seen = false;
    testPollUntil([&] {
        glutMainLoopEvent();
        for (const VantuEvent& e : recorded) {
            if (e.type != VantuEventReshape) continue;
            int w = 0, h = 0;
            vantuPlatformWindowSize(&w, &h);
            if ((width == 0 && height == 0) || (w == width && h == height)) {
                *reshape = e;
                seen = true;
            }
        }
        return seen;
    });
    vantuSetEventHandler(frameOnEvent);
    return seen;
}

const char* const uiImages[] = {
    "buildmode.tga", "paintmode.tga", "playmode.tga", "button_tsmo.tga", "on_fullscreen.tga",
    "off_fullscreen.tga", "button_tessimo.tga", "button_quorbel.tga", "button_restart_d0.tga",
    "button_restart_d1.tga", "button_restart_d2.tga", "button_restart_d3.tga", "button_exit.tga",
    "button_zoom.tga", "button_pan.tga", "button_rotate.tga", "button_move_red.tga",
    "button_move_green.tga", "button_move_blue.tga", "button_tick.tga", "solid_white.tga",
};

}  // namespace

// A 32-bit FNV-1a hash of the name, so a test can work out the expected colour from the file name
// alone. The final OR lifts each channel to at least 0x30: a hash ending in 000000 gives 303030,
// never black.
unsigned appWinUiColour(const std::string& file) {
    unsigned h = 2166136261u;
    for (unsigned char c : file) h = (h ^ c) * 16777619u;
    return (h & 0xFFFFFF) | 0x303030;
}

void appWinWriteUi(const std::string& root) {
    mkdir((root + "/ui").c_str(), 0755);
    std::vector<std::string> files(std::begin(uiImages), std::end(uiImages));
    for (int32_t i = 0; i < OptionsCount; i++)
        for (const char* prefix : {"off_", "on_", "locked_"})
            files.push_back(std::string(prefix) + optionsWord(i) + ".tga");
    for (const std::string& f : files) {
        unsigned rgb = appWinUiColour(f);
        testWriteFile(root + "/ui/" + f, tgaBytes24(16, 16, [rgb](int, int) { return rgb; }));
    }
}

bool appWinStart(const std::string& root, const std::vector<std::string>& args) {
    if (chdir(root.c_str()) != 0) return false;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    vantuSetFramePause(0);
    // What an earlier start in this process left: its scene (closed while the window its textures
    // live in is still there), its panels and images, the random sequence. startupInit resets the
    // application itself and the toolkit's window, input, fonts and view.
    sceneFree(appState()->scene);
    vantuDeleteAllPanels();
    vantuResetTGA();
    vantuRandomReset();
    static std::vector<std::string> words;
    static std::vector<char*> argv;
    words.assign(1, "tessimo");
    words.insert(words.end(), args.begin(), args.end());
    argv.clear();
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    // The display is held first, so the window's connection cannot meet an X server's reset.
    if (!testDisplayHold()) return false;
    startupInit((int)words.size(), argv.data());

    VantuEvent reshape;
    if (!pumpForReshape(0, 0, &reshape)) return false;
    // What startupMain does before it enters the main loop, whose first event is that reshape.
    screensShowSplash();
    screensBuildMain();
    saveStateRead();
    buildGoToRoot();
    frameOnEvent(&reshape);
    return true;
}

void appWinFrames(int n) {
    for (int i = 0; i < n; i++) appWinSend(VantuEventIdle);
}

int appWinSettle(int limit) {
    int frames = 0;
    // An application that is already settled runs no frame and gives 0. A result equal to the
    // limit does not tell whether the last frame settled it.
    while (frames < limit && (buildQueuedChild() || appState()->pendingBar != BarNone)) {
        appWinFrames(1);
        frames++;
    }
    return frames;
}

void appWinChoose(std::initializer_list<const char*> ids) {
    for (const char* id : ids) {
        ASSERT_EQ(1, vantuPressWidget(id)) << id;
        appWinSettle();
    }
}

bool appWinResize(int width, int height) {
    vantuSetEventHandler(recordEvent);
    // GLUT resizes a full-screen window only once it has left full screen.
    if (glutGet(GLUT_FULL_SCREEN)) {
        vantuSetFullScreen(0);
        for (int i = 0; i < 5; i++) glutMainLoopEvent();
    }
    vantuPlatformSetWindowed(width, height);
    VantuEvent reshape;
    if (!pumpForReshape(width, height, &reshape)) return false;
    frameOnEvent(&reshape);
    return true;
}

void appWinSend(int type, int x, int y, int button, int key) {
    VantuEvent e;
    memset(&e, 0, sizeof e);
    e.type = type;
    e.x = x;
    e.y = y;
    e.button = button;
    e.key = key;
    frameOnEvent(&e);
}

VantuWidget* appWinWidget(const char* name, const char* panel) {
    return panel ? vantuFindPanelWidget(name, panel) : vantuFindWidget(name);
}

std::string appWinPos(const char* name, const char* panel) {
    VantuWidget* w = appWinWidget(name, panel);
    if (!w) return "none";
    return std::to_string(w->x) + "," + std::to_string(w->y);
}

// The rectangle must not be empty, since the sums are divided by its area. The means run from 0 to
// 255.
AppWinRgb appWinMeanColour(int x, int y, int w, int h) {
    int width = 0, height = 0;
    vantuPlatformWindowSize(&width, &height);
    std::vector<unsigned char> p((size_t)w * (size_t)h * 3);
    glFinish();
    glReadBuffer(GL_BACK);
    // Rows are packed without padding to match the buffer. With the default alignment of 4, a row
    // of 5 pixels would take 16 bytes instead of 15.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // OpenGL counts rows from the bottom: in a window 600 high, a rectangle at y 10 with height 20
    // starts at row 570.
    glReadPixels(x, height - y - h, w, h, GL_RGB, GL_UNSIGNED_BYTE, p.data());
    AppWinRgb sum = {0, 0, 0};
    for (size_t i = 0; i < p.size(); i += 3) {
        sum.r += p[i];
        sum.g += p[i + 1];
        sum.b += p[i + 2];
    }
    double n = (double)w * (double)h;
    return {sum.r / n, sum.g / n, sum.b / n};
}

// ---- The fixture kit -----------------------------------------------------------------------

const char* const appWinPostOrder[6] = {"peg", "sub", "plate", "asm", "base", "kit"};

unsigned appWinKitColour(const std::string& id) { return appWinUiColour("kit:" + id); }

namespace {

// An axis-aligned box as one layer of a .mod: its own points block with ids from idBase + 1 (point
// ids are shared by all layers of a model), front faces wound clockwise seen from outside.
std::string boxLayer(const std::string& layer, const float lo[3], const float hi[3], int idBase,
                     const float rgb[3]) {
    char line[256];
    snprintf(line, sizeof line, "layer %s %g %g %g double\npoints\n", layer.c_str(), rgb[0], rgb[1], rgb[2]);
    std::string out = line;
    // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Point 5 is therefore
    // high x, low y, high z.
    for (int i = 0; i < 8; i++) {
        snprintf(line, sizeof line, "%d %g %g %g\n", idBase + i + 1, (i & 1) ? hi[0] : lo[0],
                 (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]);
        out += line;
    }
    // The sides are high z, low z, high y, low y, high x, low x. Each row names one edge and then
    // the opposite edge in the same direction, not a walk round the corners; swapping two entries
    // would turn the winding over.
    const int faces[6][4] = {{6, 7, 4, 5}, {3, 2, 1, 0}, {2, 3, 6, 7}, {4, 5, 0, 1}, {7, 3, 5, 1}, {2, 6, 0, 4}};
    out += "triangles\n";
    for (const auto& f : faces) {
        snprintf(line, sizeof line, "1 %d %d %d %d\n", idBase + f[0] + 1, idBase + f[1] + 1, idBase + f[2] + 1,
                 idBase + f[3] + 1);
        out += line;
    }
    return out;
}

// A white box of 200 units centred on (cx, cy, cz), one layer per texture, each further layer a
// little smaller, inside the first.
std::string texturedBox(const std::string& layer, float cx, float cy, float cz,
                        const std::vector<std::string>& textures) {
    std::string text;
    const float white[3] = {1, 1, 1};
    // Without textures the loop still runs once, so a plain box comes out with no image line. Two
    // textures give half sizes 100 and 90 with point ids 1 to 8 and 9 to 16.
    for (size_t i = 0; i < (textures.empty() ? 1 : textures.size()); i++) {
        float h = 100.0f - 10.0f * (float)i;
        const float lo[3] = {cx - h, cy - h, cz - h}, hi[3] = {cx + h, cy + h, cz + h};
        text += boxLayer(layer + (i ? std::to_string(i) : ""), lo, hi, 8 * (int)i, white);
        if (!textures.empty()) text += "image 1 " + textures[i] + " smooth x y\n";
    }
    return text;
}

// The move handle: arms of half length 100 along x, y and z in red, green and blue.
std::string axisModel() {
    std::string text;
    const char* names[3] = {"x", "y", "z"};
    for (int axis = 0; axis < 3; axis++) {
        float lo[3] = {-3, -3, -3}, hi[3] = {3, 3, 3};
        // Stretching one axis of a thin bar gives the arm: for y the box runs from (-3, -100, -3)
        // to (3, 100, 3).
        lo[axis] = -100;
        hi[axis] = 100;
        float rgb[3] = {0, 0, 0};
        rgb[axis] = 1;
        text += boxLayer(names[axis], lo, hi, 8 * axis, rgb);
    }
    return text;
}

}  // namespace

std::string appWinMakeKit() {
    // The parts stand in pre-order and the last number is the count of direct children, so the
    // order of these calls and the counts together define the tree.
    std::string database = appTestPartLine("Kit", "kit", 2) + appTestPartLine("Assembly", "asm", 2) +
                           appTestPartLine("Sub", "sub", 1) + appTestPartLine("Peg", "peg", 0) +
                           appTestPartLine("Plate", "plate", 0) + appTestPartLine("Base", "base", 0);
    // The first action turns base by 90 about x, the second moves asm by 50 along y.
    std::string actions =
        "{ spin base 1\n"
        "{ xyz base 90 0 0 0 0 0 }\n"
        "{ lift asm 1\n"
        "{ move asm 0 50 0 0 0 0 }\n";
    std::string root = appTestMakeKit(database, actions);
    appWinWriteUi(root);
    struct Node {
        const char* id;
        float x, y, z;
        std::vector<std::string> textures;
    };
    const Node nodes[] = {
        {"kit", 0, 0, -800, {}},
        {"asm", 0, 0, -500, {}},
        {"sub", 0, 0, -500, {}},
        {"peg", 0, 0, -500, {"pegskin.tga"}},
        {"plate", 0, 0, -500, {"platetex.tga", "../outside.tga"}},
        {"base", 0, 0, 0, {"basetex.tga"}},
    };
    for (const Node& n : nodes) {
        appTestWriteKitFile(root, std::string(n.id) + ".mod", texturedBox(n.id, n.x, n.y, n.z, n.textures));
        // The l_ model is the same box without textures, so the two forms of a part differ in
        // surface and not in size.
        appTestWriteKitFile(root, std::string("l_") + n.id + ".mod", texturedBox(n.id, n.x, n.y, n.z, {}));
        appTestWriteKitFile(root, std::string("vantu/") + n.id + ".tga", appTestTGA(16, 16, appWinKitColour(n.id)));
    }
    appTestWriteKitFile(root, "vantu/splash.tga", appTestTGA(16, 16, 0xE0E0F0));
    appTestWriteKitFile(root, "axis.mod", axisModel());
    appTestWriteKitFile(root, "basetex.tga", appTestTGA(8, 8, 0xFF0000));
    appTestWriteKitFile(root, "pegskin.tga", appTestTGA(8, 8, 0xFF0000));
    appTestWriteKitFile(root, "platetex.tga", appTestTGA(8, 8, 0x00FF00));
    // This one lies in the root itself, one level above the kit's files, where the
    // "../outside.tga" named by plate leads.
    testWriteFile(root + "/outside.tga", appTestTGA(8, 8, 0x0000FF));
    return root;
}

// The layout is a leading 1, the checksum, the difficulty and the six flags, nine bytes in all.
// Difficulty 2 with the first two parts built gives 1, 4, 2, 1, 1, 0, 0, 0, 0.
std::string appWinStateBytes(int difficulty, const int built[6]) {
    std::string bytes(3, '\0');
    bytes[0] = 1;
    bytes[2] = (char)difficulty;
    unsigned sum = (unsigned)difficulty;
    for (int i = 0; i < 6; i++) {
        bytes.push_back((char)built[i]);
        sum += (unsigned)built[i];
    }
    // The checksum is filled in last because it covers the difficulty and all six flags, kept to
    // its low 8 bits.
    bytes[1] = (char)(sum & 255);
    return bytes;
}

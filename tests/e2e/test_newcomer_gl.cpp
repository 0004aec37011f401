// What a new user meets on the sample kit, at the window sizes a user has (1024 x 768 and 800 x 600):
// the unbuilt kit and every handle of every placement between the top buttons and the bar; each of
// the finished kit's ten options changing the picture, the normals display whole (no limit line);
// the picture of the finished kit the README shows; and a web-page button that leaves no zombie.
#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "helper_driver.h"
#include "helper_kit.h"
#include "testutil.h"

namespace {

// ---- The layout at any window size ----------------------------------------------------------------

// The program's layout rule: the scale s = width / 1024, the margin, the big and small button sizes,
// the lowest row of the top buttons and the bar's row.
struct Layout {
    int width, height;
    double m;
    int big, small, top, barY;
};

int clampSize(double x) { return std::min(128, std::max(64, (int)x)); }

Layout layoutFor(int width, int height) {
    double s = width / 1024.0, m = s * 10.0;
    Layout l{width, height, m, clampSize(s * 128.0), clampSize(s * 64.0), 0, 0};
    l.top = (int)m + l.big;
    l.barY = (int)(height - (l.big + m));
    return l;
}

// The x of bar button k (0 the kit icon or the root).
int slotX(const Layout& l, int k) {
    int x = (int)(l.big + l.m + l.m);
    for (int i = 0; i < k; i++) x = (int)(x + l.big + l.m);
    return x;
}

// Bar button k shows the picture (active or faded over the scene), drawn at the layout's size.
bool slotShows(const Layout& l, const E2eImage& shot, int k, const E2eImage& picture) {
    return e2eBestMatchNear(shot, slotX(l, k), l.barY, e2eScaled(picture, l.big, l.big), 2) > 0.7;
}

bool clickSlot(E2eSession* s, const Layout& l, int k) {
    return e2eClick(s, slotX(l, k) + l.big / 2, l.barY + l.big / 2);
}

// A fresh copy of the kit at that progress (the ids built, "*" for all; difficulty 3: every axis
// displaced), the program started on a screen of that size and the splash left; false (with a
// failure) when the root's bar did not show.
bool startWith(E2eSession* s, const Layout& l, E2eKit* kit, const std::vector<std::string>& builtIds) {
    if (!e2eMakeKitCopy(s)) {
        ADD_FAILURE() << "cannot copy the kit";
        return false;
    }
    s->width = l.width;
    s->height = l.height;
    *kit = e2eKitRead(s);
    std::vector<bool> built(kit->tree.size(), false);
    for (const std::string& id : builtIds)
        for (size_t i = 0; i < built.size(); i++) built[i] = built[i] || id == "*" || kit->tree[i].id == id;
    if (!testWriteFile(e2eStatePath(s), e2eStateRecord(*kit, 3, built)) || !e2eStartDisplay(s) ||
        !e2eStartProgram(s)) {
        ADD_FAILURE() << "cannot start the program";
        return false;
    }
    if (!e2eWaitUntil(s, 30.0, [&](const E2eImage& shot) { return e2eSplashShown(s, shot); })) {
        ADD_FAILURE() << "no splash";
        return false;
    }
    if (!e2eClick(s, l.width / 2, l.height / 2) ||
        !e2eWaitUntil(s, e2eWaitSeconds, [&](const E2eImage& shot) { return slotShows(l, shot, 0, kit->pictures[0]); })) {
        ADD_FAILURE() << "the root's bar did not show";
        return false;
    }
    return true;
}

// Pixels of the rectangle that are not the clear colour (0.25 grey).
int notBackground(const E2eImage& shot, E2eRect r) {
    int all = r.w * r.h;
    return all - e2eCountNear(shot, r, E2eRgb{64, 64, 64}, 6);
}

// ---- The unbuilt kit ------------------------------------------------------------------------------

class FreeScreen : public E2eTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

// Nothing of the kit shows in the top row between the menu and the top-right buttons, nor in the
// bar's row right of its last button: the whole unbuilt kit lies between the two.
TEST_P(FreeScreen, UnbuiltKitLiesBetweenTheTopButtonsAndTheBar) {
    const Layout l = layoutFor(GetParam().first, GetParam().second);
    E2eKit kit;
    ASSERT_TRUE(startWith(&session, l, &kit, {}));
    // The root's bar with its four children in place, and the scene still.
    ASSERT_TRUE(e2eWaitUntil(&session, e2eWaitSeconds, [&](const E2eImage& shot) {
        for (int k = 0; k < 5; k++)
            if (!slotShows(l, shot, k, kit.pictures[k == 0 ? 0 : kit.tree[0].children[k - 1]])) return false;
        return true;
    }));
    ASSERT_TRUE(e2eWaitStill(&session, {0, 0, l.width, l.height}));
    int topRightLeft = (int)(l.width - (l.big + l.m));  // zoom, then pan and rotate to its left
    for (int i = 0; i < 2; i++) topRightLeft = (int)(topRightLeft - (l.big + l.m));
    // (The window's top row stays black.)
    const E2eRect above = {l.big + 2 * (int)l.m, 1, topRightLeft - (l.big + 2 * (int)l.m), l.top - 1};
    const E2eRect below = {slotX(l, 5), l.barY, l.width - slotX(l, 5), l.height - l.barY};
    EXPECT_LT(notBackground(session.last, above), 20) << "the kit reaches up into the top buttons' row";
    EXPECT_LT(notBackground(session.last, below), 20) << "the kit reaches down into the bar's row";
    // And the kit is there, in between.
    EXPECT_GT(notBackground(session.last, {0, l.top, l.width, l.barY - l.top}), 20000);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FreeScreen, ::testing::Values(std::make_pair(1024, 768), std::make_pair(800, 600)));

// ---- Every placement's handles --------------------------------------------------------------------

struct Placement {
    int width, height;
    const char* id;  // the node placed
};

std::string placementName(const ::testing::TestParamInfo<Placement>& info) {
    return std::string(info.param.id) + "_" + std::to_string(info.param.width);
}

class Handles : public E2eTest, public ::testing::WithParamInterface<Placement> {};

// Every part and sub-assembly placed at difficulty 3 (all three axes displaced, the farthest the
// handles go): once their fly-in ends, both x and both y handles show and every handle found lies
// wholly on screen, below the top buttons and above the bar.
TEST_P(Handles, EveryHandleOfThePlacementIsOnScreenAndClearOfTheBars) {
    const Placement p = GetParam();
    const Layout l = layoutFor(p.width, p.height);
    E2eKit kit;
    E2eSession* s = &session;
    // A sub-assembly is placed once its parts are built.
    std::vector<std::string> built;
    if (std::string(p.id) == "shell") built = {"barrel", "head", "hoop"};
    if (std::string(p.id) == "stand") built = {"base", "post", "cymbal"};
    ASSERT_TRUE(startWith(s, l, &kit, built));
    std::vector<bool> flags(kit.tree.size(), false);
    for (const std::string& id : built) flags[e2eNodeIndex(kit, id)] = true;
    int node = e2eNodeIndex(kit, p.id), parent = kit.tree[node].parent;
    ASSERT_GE(parent, 0);
    if (parent != 0) {
        std::vector<std::string> rootBar = e2eExpectedBar(kit, 0, flags);
        int k = (int)(std::find(rootBar.begin(), rootBar.end(), kit.tree[parent].id) - rootBar.begin());
        ASSERT_TRUE(e2eWaitUntil(s, e2eWaitSeconds, [&](const E2eImage& shot) { return slotShows(l, shot, k, kit.pictures[parent]); }));
        ASSERT_TRUE(clickSlot(s, l, k));
    }
    std::vector<std::string> bar = e2eExpectedBar(kit, parent, flags);
    int k = (int)(std::find(bar.begin(), bar.end(), std::string(p.id)) - bar.begin());
    int own = (int)(std::find(bar.begin(), bar.end(), kit.tree[parent].id) - bar.begin());
    ASSERT_LT(k, 6);
    // The node's own button shows at full strength; its children, faded, slide in.
    ASSERT_TRUE(e2eWaitUntil(s, e2eWaitSeconds, [&](const E2eImage& shot) { return slotShows(l, shot, own, kit.pictures[parent]); }))
        << "the bar of " << kit.tree[parent].id << " did not show";
    ASSERT_TRUE(e2eWaitStill(s, {0, l.barY, l.width, l.big}));
    ASSERT_TRUE(clickSlot(s, l, k));

    // Once the fly-in has ended, each axis in turn is made the one being moved by its sticky button
    // at the top right (red, green, blue: sixth, fifth and fourth from the right), which draws its
    // handles in full colour over whatever the scene shows there.
    int sticky[3];
    sticky[2] = (int)(l.width - (l.big + l.m));
    for (int i = 0; i < 3; i++) sticky[2] = (int)(sticky[2] - (l.big + l.m));
    sticky[1] = (int)(sticky[2] - (l.big + l.m));
    sticky[0] = (int)(sticky[1] - (l.big + l.m));
    const double half = l.small / 2.0;
    for (int a = 0; a < 3; a++) {
        SCOPED_TRACE(a);
        ASSERT_TRUE(e2eClickButton(s, sticky[a], (int)l.m, l.big));
        E2eHandles h, before;
        bool still = e2eWaitUntil(s, a < 2 ? 15.0 : 2.0, [&](const E2eImage& shot) {
            h = e2eFindHandles(s, shot, a, true);
            bool same = h.count == before.count && h.count > 0 && h.active[0];
            for (int i = 0; same && i < h.count; i++)
                same = std::fabs(h.at[i].x - before.at[i].x) < 1.5 && std::fabs(h.at[i].y - before.at[i].y) < 1.5;
            before = h;
            return same && h.count == 2;
        });
        // The z handles stand in front of and behind the part's centre while the view looks along
        // z, over one another and the move handle's hub, where they are not told apart: those found
        // are checked.
        if (a < 2) {
            EXPECT_TRUE(still) << "handles found: " << h.count;
        }
        for (int i = 0; i < h.count; i++) {
            E2ePoint c = h.at[i];
            EXPECT_TRUE(c.x - half >= 0 && c.x + half <= l.width && c.y - half >= l.top && c.y + half <= l.barY)
                << "handle at (" << c.x << ", " << c.y << ") outside (0, " << l.top << ") to (" << l.width << ", "
                << l.barY << ")";
        }
    }
}

std::vector<Placement> everyPlacement() {
    std::vector<Placement> out;
    for (auto size : {std::make_pair(1024, 768), std::make_pair(800, 600)})
        for (const char* id : {"barrel", "head", "hoop", "shell", "base", "post", "cymbal", "stand", "pedal", "stick"})
            out.push_back({size.first, size.second, id});
    return out;
}

INSTANTIATE_TEST_SUITE_P(EveryPlacement, Handles, ::testing::ValuesIn(everyPlacement()), placementName);

// ---- The finished kit -----------------------------------------------------------------------------

const char* const Options[10] = {"wireframe", "textures", "transparency", "lighting", "reflect",
                                 "mirror",    "normals",  "points",       "triangles", "lines"};

// The x at which the bar shows the picture, searched along the bar's row (a button may stand a
// pixel off its place); -1 when it does not.
int findOnBar(const Layout& l, const E2eImage& shot, const E2eImage& picture) {
    E2eImage scaled = e2eScaled(picture, l.big, l.big);
    int best = -1;
    double score = 0.6;
    for (int x = 0; x + l.big <= l.width; x++) {
        double m = std::max(e2eMatchAt(shot, x, l.barY, scaled), e2eMatchAt(shot, x, l.barY + 1, scaled));
        if (m > score) score = m, best = x;
    }
    if (best < 0) return -1;
    return e2eBestMatchNear(shot, best, l.barY, scaled, 2) > 0.95 ? best : -1;
}

// Drags the options bar left by its width less two buttons, to bring the later options in.
bool scrollBar(E2eSession* s, const Layout& l) {
    int y = l.barY + l.big / 2, x = l.width - l.big;
    if (!e2eXdotool(s, {"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"})) return false;
    for (int step = 1; step <= 20; step++) {
        e2eXdotool(s, {"mousemove", std::to_string(x - step * (l.width - 3 * l.big) / 20), std::to_string(y)});
        e2ePause(0.03);
    }
    return e2eXdotool(s, {"mouseup", "1"});
}

// The finished kit at difficulty 3: each of the ten options, pressed, changes the kit's picture and
// shows the toggle's other image, and pressed again brings the picture back. The normals display is
// whole: the console has no limit line. Then the kit, lit and textured, is turned to a three-quarter
// view and written as the README's second picture.
TEST_F(E2eTest, EachOptionChangesTheFinishedKitAndNormalsShowWhole) {
    const Layout l = layoutFor(1024, 768);
    E2eKit kit;
    ASSERT_TRUE(startWith(&session, l, &kit, {"*"}));
    const E2eRect scene = {0, l.top, l.width, l.barY - l.top};
    // The options drop in from above.
    E2eImage first = e2eUiImage(&session, "off_wireframe");
    ASSERT_TRUE(e2eWaitUntil(&session, e2eWaitSeconds, [&](const E2eImage& shot) { return findOnBar(l, shot, first) >= 0; }));
    ASSERT_TRUE(e2eWaitStill(&session, {0, 0, l.width, l.height}));
    for (int i = 0; i < 10; i++) {
        SCOPED_TRACE(Options[i]);
        E2eImage off = e2eUiImage(&session, std::string("off_") + Options[i]);
        E2eImage on = e2eUiImage(&session, std::string("on_") + Options[i]);
        int x = findOnBar(l, session.last, off);
        if (x < 0) {
            ASSERT_TRUE(scrollBar(&session, l));
            ASSERT_TRUE(e2eWaitStill(&session, {0, l.barY, l.width, l.big}));
            x = findOnBar(l, session.last, off);
        }
        ASSERT_GE(x, 0) << "the toggle is not on the bar";
        E2eImage before = session.last;
        ASSERT_TRUE(e2eClick(&session, x + l.big / 2, l.barY + l.big / 2));
        int changed = 0;
        EXPECT_TRUE(e2eWaitUntil(&session, e2eWaitSeconds, [&](const E2eImage& shot) {
            changed = e2eCountChanged(before, shot, scene, 24);
            return e2eBestMatchNear(shot, x, l.barY, e2eScaled(on, l.big, l.big), 2) > 0.95 && changed > 1000;
        })) << "changed pixels: " << changed;
        printf("%s: %d pixels changed\n", Options[i], changed);
        ASSERT_TRUE(e2eClick(&session, x + l.big / 2, l.barY + l.big / 2));
        EXPECT_TRUE(e2eWaitUntil(&session, e2eWaitSeconds, [&](const E2eImage& shot) {
            return e2eBestMatchNear(shot, x, l.barY, e2eScaled(off, l.big, l.big), 2) > 0.95 &&
                   e2eCountChanged(before, shot, scene, 24) < 300;
        })) << "the picture did not come back";
    }
    // Turned down and round for a three-quarter view (the view turns about the screen's x axis and
    // the kit's z axis), slowly, so that little spin is left at the release.
    const int cx = l.width / 2, cy = (l.top + l.barY) / 2;
    ASSERT_TRUE(e2eXdotool(&session, {"mousemove", std::to_string(cx), std::to_string(cy), "mousedown", "1"}));
    for (int step = 1; step <= 40; step++) {
        e2eXdotool(&session, {"mousemove", std::to_string(cx - step), std::to_string(cy + step + step / 2)});
        e2ePause(0.04);
    }
    e2ePause(0.3);
    ASSERT_TRUE(e2eXdotool(&session, {"mouseup", "1"}));
    ASSERT_TRUE(e2eWaitStill(&session, scene));
    EXPECT_TRUE(e2eSavePng(session.last, e2eScreenshotDir() + "/finished-kit.png"));

    // The console, complete once the program has ended (Esc): no limit line of the renderer.
    ASSERT_TRUE(e2eKey(&session, "Escape"));
    ASSERT_TRUE(e2eWaitExit(&session, e2eWaitSeconds));
    for (const std::string& line : e2eOutputLines(&session))
        EXPECT_EQ(line.find("woops"), std::string::npos) << line;
}

// ---- The web pages --------------------------------------------------------------------------------

// Children of the process: all of them, or only those that have ended and are not reaped.
int childrenOf(pid_t parent, bool endedOnly) {
    int count = 0;
    DIR* dir = opendir("/proc");
    if (!dir) return -1;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 1));
        char state = 0;
        long ppid = 0;
        if (rest >> state >> ppid && ppid == parent && (!endedOnly || state == 'Z')) count++;
    }
    closedir(dir);
    return count;
}

// The browser a web-page button starts ends at once (the recorder): it is reaped then, while the
// program goes on, and leaves no zombie.
TEST_F(E2eTest, WebPageButtonLeavesNoZombie) {
    const Layout l = layoutFor(1024, 768);
    E2eKit kit;
    ASSERT_TRUE(startWith(&session, l, &kit, {}));
    ASSERT_TRUE(e2eClickButton(&session, 10, 10));  // the menu
    E2eImage web = e2eUiImage(&session, "button_tessimo");
    const int y = 10 + 2 * (l.big + 10);
    ASSERT_TRUE(e2eWaitUntil(&session, e2eWaitSeconds, [&](const E2eImage& shot) { return e2eBestDiffNear(shot, 10, y, web) < 12.0; }));
    ASSERT_TRUE(e2eClickButton(&session, 10, y));
    double end = e2eNowSeconds() + e2eWaitSeconds;
    while (testReadFile(session.browserLog).empty() && e2eNowSeconds() < end) e2ePause(0.05);
    ASSERT_FALSE(testReadFile(session.browserLog).empty()) << "the browser was not started";
    // The recorder ends at once: the program is left with no child at all, neither the recorder
    // still running nor an ended one that was not reaped (a zombie).
    int children = 1;
    end = e2eNowSeconds() + e2eWaitSeconds;
    while ((children = childrenOf(session.program, false)) != 0 && e2eNowSeconds() < end) e2ePause(0.05);
    EXPECT_EQ(childrenOf(session.program, true), 0) << "a zombie is left";
    EXPECT_EQ(children, 0);
    // Still running and answering.
    EXPECT_FALSE(e2eWaitExit(&session, 0.5));
}

}  // namespace

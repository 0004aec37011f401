// Building the kit as a user does: choosing a part in the bar, dragging its handles until each
// axis snaps, the glue and the bar moving on, the saved state on disk, the whole kit built to the
// end with its options bar, progress that outlives the program; and the play and paint modes.
#include <algorithm>
#include <string>
#include <vector>

#include "helper_driver.h"
#include "helper_kit.h"
#include "testutil.h"

namespace {

// ---- Lighting --------------------------------------------------------------------------------------

// The pedal's felt beater is a box whose front face is turned to the viewer; with the light along
// the view axis that face is drawn at the felt's own colour (0.96, 0.96, 0.92) or brighter (the
// ambient light adds to it). A face wound the wrong way or with its normal inverted would be
// culled or drawn dark.
TEST_F(E2eTest, FaceTurnedToTheViewerIsDrawnInItsFullColour) {
    ASSERT_TRUE(e2eLaunch(&session));
    E2eKit kit = e2eKitRead(&session);
    ASSERT_TRUE(e2eEnterMain(&session, kit));
    const E2eRect scene = {0, 150, e2eWidth, e2eBarY - 150};
    const E2eRgb felt = {250, 250, 245};  // with a tolerance of 12: 245, 245, 235 up to white
    // The unbuilt pedal is pale and see-through: nothing on screen has the felt's colour yet.
    EXPECT_LT(e2eCountNear(session.last, scene, felt, 12), 50);
    int slot = e2eBarSlot(&session, kit, "pedal");
    ASSERT_GE(slot, 0) << e2eBarText(&session, kit);
    ASSERT_TRUE(e2eClickBar(&session, slot));
    ASSERT_TRUE(e2eWaitAxes(&session, {0, 1}));
    // The front face: a patch of more than 25 x 25 pixels. An axis grip may cover part of the
    // felt's 35 x 35, depending on where the handles ended their fly-in; a face culled or drawn
    // dark leaves fewer than 50.
    EXPECT_GT(e2eCountNear(session.last, scene, felt, 12), 600);
}

// ---- One part ----------------------------------------------------------------------------------------

TEST_F(E2eTest, PartSnapsOnEachAxisIsGluedAndSaved) {
    ASSERT_TRUE(e2eLaunch(&session));
    E2eKit kit = e2eKitRead(&session);
    ASSERT_TRUE(e2eEnterMain(&session, kit));
    std::vector<bool> built(kit.tree.size(), false);
    int pedal = e2eNodeIndex(kit, "pedal");
    ASSERT_GE(pedal, 0);
    int slot = e2eBarSlot(&session, kit, "pedal");
    ASSERT_GE(slot, 0) << e2eBarText(&session, kit);
    ASSERT_TRUE(e2eClickBar(&session, slot));
    // At the default difficulty 2 the part starts displaced along x and y.
    ASSERT_TRUE(e2eWaitBar(&session, kit, e2eExpectedBar(kit, pedal, built))) << e2eBarText(&session, kit);
    ASSERT_TRUE(e2eWaitAxes(&session, {0, 1}));
    std::string why;
    ASSERT_TRUE(e2eSnapAxis(&session, 0, &why)) << why;
    // x in place, y still to go, nothing glued or saved yet.
    ASSERT_TRUE(e2eWaitAxes(&session, {1}));
    EXPECT_EQ(e2eSavedState(&session), "");
    ASSERT_TRUE(e2eSnapAxis(&session, 1, &why)) << why;
    // The glue: the bar moves on to the root without the pedal, and the progress is on disk.
    built[pedal] = true;
    ASSERT_TRUE(e2eWaitBar(&session, kit, e2eExpectedBar(kit, 0, built))) << e2eBarText(&session, kit);
    EXPECT_EQ(e2eAxesShown(&session), std::vector<int>{});
    EXPECT_EQ(e2eBytesText(e2eSavedState(&session)), e2eBytesText(e2eStateRecord(kit, 2, built)));
}

// ---- The whole kit ------------------------------------------------------------------------------

// Places the node chosen at the given bar slot and drags every displaced axis until the glue.
bool placeAndGlue(E2eSession* s, const E2eKit& kit, int node, int slot, std::vector<bool>* built, std::string* why) {
    if (!e2eClickBar(s, slot)) return false;
    // A part whose random start falls inside the snap window is glued at once: then the parent's
    // bar comes back instead of the part's own.
    std::vector<bool> glued = *built;
    glued[node] = true;
    std::vector<std::string> placing = e2eExpectedBar(kit, node, *built);
    std::vector<std::string> parent = e2eExpectedBar(kit, kit.tree[node].parent, glued);
    std::vector<std::string> now;
    if (!e2eWaitUntil(s, e2eWaitSeconds, [&](const E2eImage& shot) {
            now = e2eBarIds(shot, kit.tree, kit.pictures);
            return now == placing || now == parent;
        })) {
        *why = kit.tree[node].id + ": its bar did not show, bar " + e2eBarText(s, kit);
        return false;
    }
    if (now == parent) {
        *built = glued;
        return true;
    }
    // Until the parent's bar is back (the part glued), every axis whose handles show once a
    // reading repeats the one before is snapped. On a busy machine two readings can be alike while
    // the fly-in has not drawn its next frame, so an axis can show again once those are in place,
    // and a snap can miss a handle that was still moving: both are taken again, until the glue or
    // a generous deadline. Only a shot that shows the parent's bar marks the part built.
    double end = e2eNowSeconds() + 4 * e2eWaitSeconds;
    std::string lastWhy = "no axis showed";
    for (;;) {
        std::vector<std::string> bar;
        std::vector<int> last = {-1}, axes;
        e2eWaitUntil(s, std::max(0.0, end - e2eNowSeconds()), [&](const E2eImage& shot) {
            bar = e2eBarIds(shot, kit.tree, kit.pictures);
            axes = e2eAxesShown(s);
            bool same = axes == last;
            last = axes;
            return bar == parent || (same && !axes.empty());
        });
        if (bar == parent) break;
        if (e2eNowSeconds() > end) {
            *why = kit.tree[node].id + " was not glued in time (" + lastWhy + "), bar " + e2eBarText(s, kit);
            return false;
        }
        e2eSnapAll(s, axes, &lastWhy);  // a miss is taken again on the next reading
    }
    (*built)[node] = true;
    return true;
}

// Builds every unbuilt child of the node whose bar is shown, sub-assemblies first opened and
// built, then placed from the node's bar; ends on the node's bar with nothing left.
bool buildChildren(E2eSession* s, const E2eKit& kit, int node, std::vector<bool>* built, std::string* why) {
    for (int c : kit.tree[node].children) {
        if ((*built)[c]) continue;
        if (!e2eWaitBar(s, kit, e2eExpectedBar(kit, node, *built))) {
            *why = "the bar of " + kit.tree[node].id + " did not show, bar " + e2eBarText(s, kit);
            return false;
        }
        int slot = e2eBarSlot(s, kit, kit.tree[c].id);
        if (!kit.tree[c].children.empty()) {
            // Open the sub-assembly, build its parts, go back up through the node's button.
            if (!e2eClickBar(s, slot) || !e2eWaitBar(s, kit, e2eExpectedBar(kit, c, *built))) {
                *why = kit.tree[c].id + " did not open, bar " + e2eBarText(s, kit);
                return false;
            }
            if (!buildChildren(s, kit, c, built, why)) return false;
            if (!e2eClickBar(s, e2eBarSlot(s, kit, kit.tree[node].id)) ||
                !e2eWaitBar(s, kit, e2eExpectedBar(kit, node, *built))) {
                *why = "back to " + kit.tree[node].id + " failed, bar " + e2eBarText(s, kit);
                return false;
            }
            slot = e2eBarSlot(s, kit, kit.tree[c].id);
        }
        if (!placeAndGlue(s, kit, c, slot, built, why)) return false;
        if (!e2eWaitBar(s, kit, e2eExpectedBar(kit, node, *built))) {
            *why = "after " + kit.tree[c].id + " the bar of " + kit.tree[node].id + " did not return, bar " +
                   e2eBarText(s, kit);
            return false;
        }
    }
    return true;
}

const char* const OptionWords[] = {"wireframe", "textures", "transparency", "lighting", "reflect", "mirror"};

// Which picture of its option ("off_wireframe", "on_wireframe", "locked_wireframe", ... for the
// option of slot k, the options following the kit icon in order) bar slot k shows, "" for none.
std::string optionShown(E2eSession* s, int k) {
    std::vector<std::string> names;
    std::vector<E2eImage> pictures;
    if (k < 1 || k > (int)(sizeof OptionWords / sizeof OptionWords[0])) return "";
    for (const char* kind : {"off_", "on_", "locked_"}) {
        names.push_back(std::string(kind) + OptionWords[k - 1]);
        pictures.push_back(e2eUiImage(s, names.back()));
    }
    int i = e2eBarPicture(s->last, k, pictures);
    return i < 0 ? "" : names[i];
}

TEST_F(E2eTest, WholeKitBuiltAtDifficultyOneShowsItsOptions) {
    ASSERT_TRUE(e2eLaunch(&session));
    E2eKit kit = e2eKitRead(&session);
    ASSERT_TRUE(e2eEnterMain(&session, kit));
    std::vector<bool> built(kit.tree.size(), false);
    ASSERT_TRUE(e2eRestartAt(&session, 1));
    ASSERT_TRUE(e2eWaitBar(&session, kit, e2eExpectedBar(kit, 0, built))) << e2eBarText(&session, kit);
    // At difficulty 1 only x is displaced.
    int first = kit.tree[0].children.back();
    ASSERT_TRUE(e2eClickBar(&session, e2eBarSlot(&session, kit, kit.tree[first].id)));
    ASSERT_TRUE(e2eWaitAxes(&session, {0}));
    ASSERT_TRUE(e2eClickBar(&session, 0));
    std::string why;
    ASSERT_TRUE(buildChildren(&session, kit, 0, &built, &why)) << why;
    // Every node but the root (which is opened, never glued) saved as built.
    std::vector<bool> all(kit.tree.size(), true);
    all[0] = false;
    EXPECT_EQ(e2eBytesText(e2eSavedState(&session)), e2eBytesText(e2eStateRecord(kit, 1, all)));
    // The finished kit: its icon, then the options; at difficulty 1 the first three can be toggled.
    const std::vector<std::string> expected = {"off_wireframe", "off_textures", "off_transparency", "locked_lighting",
                                               "locked_reflect"};
    ASSERT_TRUE(e2eWaitUntil(&session, e2eWaitSeconds, [&](const E2eImage& shot) {
        if (!e2eBarShows(shot, 0, e2eKitImage(&session, kit.tree[0].id))) return false;
        for (size_t k = 0; k < expected.size(); k++)
            if (optionShown(&session, (int)k + 1) != expected[k]) return false;
        return true;
    })) << "options bar: " << optionShown(&session, 1) << " " << optionShown(&session, 2) << " "
        << optionShown(&session, 3) << " " << optionShown(&session, 4) << " " << optionShown(&session, 5);
    const E2eRect scene = {0, 150, e2eWidth, e2eBarY - 150};
    ASSERT_TRUE(e2eWaitStill(&session, scene));
    E2eImage before = session.last;
    // Wireframe on: the picture changes; off again: it comes back.
    ASSERT_TRUE(e2eClickBar(&session, 1));
    EXPECT_TRUE(e2eWaitUntil(&session, e2eWaitSeconds, [&](const E2eImage& shot) {
        return optionShown(&session, 1) == "on_wireframe" && e2eCountChanged(before, shot, scene, 24) > 5000;
    })) << e2eCountChanged(before, session.last, scene, 24) << " pixels changed";
    ASSERT_TRUE(e2eClickBar(&session, 1));
    EXPECT_TRUE(e2eWaitUntil(&session, e2eWaitSeconds, [&](const E2eImage& shot) {
        return optionShown(&session, 1) == "off_wireframe" && e2eCountChanged(before, shot, scene, 24) < 100;
    })) << e2eCountChanged(before, session.last, scene, 24) << " pixels changed";
    // Textures off: the textured drum head and pedal grip change.
    ASSERT_TRUE(e2eClickBar(&session, 2));
    EXPECT_TRUE(e2eWaitUntil(&session, e2eWaitSeconds, [&](const E2eImage& shot) {
        return optionShown(&session, 2) == "on_textures" && e2eCountChanged(before, shot, scene, 24) > 1000;
    })) << e2eCountChanged(before, session.last, scene, 24) << " pixels changed";
}

// ---- Progress outliving the program ------------------------------------------------------------

TEST_F(E2eTest, ProgressAndDifficultySurviveARestartUntilARestartButton) {
    ASSERT_TRUE(e2eLaunch(&session));
    E2eKit kit = e2eKitRead(&session);
    ASSERT_TRUE(e2eEnterMain(&session, kit));
    std::vector<bool> built(kit.tree.size(), false);
    ASSERT_TRUE(e2eRestartAt(&session, 1));
    ASSERT_TRUE(e2eWaitBar(&session, kit, e2eExpectedBar(kit, 0, built)));
    int pedal = e2eNodeIndex(kit, "pedal");
    ASSERT_GE(pedal, 0);
    std::string why;
    ASSERT_TRUE(placeAndGlue(&session, kit, pedal, e2eBarSlot(&session, kit, "pedal"), &built, &why)) << why;
    ASSERT_TRUE(e2eWaitBar(&session, kit, e2eExpectedBar(kit, 0, built))) << e2eBarText(&session, kit);
    const std::string saved = e2eStateRecord(kit, 1, built);
    ASSERT_EQ(e2eBytesText(e2eSavedState(&session)), e2eBytesText(saved));
    ASSERT_TRUE(e2eKey(&session, "Escape"));
    ASSERT_TRUE(e2eWaitExit(&session, e2eWaitSeconds));

    // The same folder again: the pedal is built (drawn in its own colours), the bar shows the rest.
    ASSERT_TRUE(e2eStartKit(&session, kit));
    ASSERT_TRUE(e2eEnterMain(&session, kit, built)) << e2eBarText(&session, kit);
    const E2eRect scene = {0, 150, e2eWidth, e2eBarY - 150};
    const E2eRgb felt = {250, 250, 245};
    EXPECT_GT(e2eCountNear(session.last, scene, felt, 12), 1000);
    // Still difficulty 1: a part starts displaced along x only.
    int stick = e2eNodeIndex(kit, "stick");
    ASSERT_TRUE(e2eClickBar(&session, e2eBarSlot(&session, kit, "stick")));
    ASSERT_TRUE(e2eWaitBar(&session, kit, e2eExpectedBar(kit, stick, built)));
    EXPECT_TRUE(e2eWaitAxes(&session, {0}));

    // Restart at difficulty 2: nothing built, the pedal back in the bar, x and y displaced.
    ASSERT_TRUE(e2eRestartAt(&session, 2));
    std::vector<bool> none(kit.tree.size(), false);
    ASSERT_TRUE(e2eWaitBar(&session, kit, e2eExpectedBar(kit, 0, none))) << e2eBarText(&session, kit);
    ASSERT_TRUE(e2eWaitStill(&session, scene));
    EXPECT_LT(e2eCountNear(session.last, scene, felt, 12), 50);
    ASSERT_TRUE(e2eClickBar(&session, e2eBarSlot(&session, kit, "pedal")));
    EXPECT_TRUE(e2eWaitAxes(&session, {0, 1}));
    // The file keeps the earlier progress until the next glue.
    EXPECT_EQ(e2eBytesText(e2eSavedState(&session)), e2eBytesText(saved));
}

// ---- Play and paint modes -------------------------------------------------------------------------

TEST_F(E2eTest, PlayModeMovesPartsAndBack) {
    ASSERT_TRUE(e2eLaunch(&session));
    E2eKit kit = e2eKitRead(&session);
    ASSERT_TRUE(e2eEnterMain(&session, kit));
    ASSERT_TRUE(e2eChooseMode(&session, "play"));
    // The play bar: the kit icon, then one toggle per action of actions.tcl.
    std::vector<E2eImage> off, on;
    for (int i = 1; i <= 5; i++) {
        off.push_back(e2eKitImage(&session, "off_action" + std::to_string(i)));
        on.push_back(e2eKitImage(&session, "on_action" + std::to_string(i)));
    }
    ASSERT_TRUE(e2eWaitUntil(&session, e2eWaitSeconds, [&](const E2eImage& shot) {
        if (!e2eBarShows(shot, 0, e2eKitImage(&session, kit.tree[0].id))) return false;
        for (int k = 0; k < 5; k++)
            if (e2eBarPicture(shot, k + 1, off) != k) return false;
        return true;
    })) << "the play bar did not show its five toggles";
    const E2eRect scene = {0, 150, e2eWidth, e2eBarY - 150};
    ASSERT_TRUE(e2eWaitStill(&session, scene));
    E2eImage start = session.last;
    // The last action turns the drum shell; pressed once it plays forward (about 0.7 s) and
    // stays; pressed again it plays back to where it started.
    ASSERT_TRUE(e2eClickBar(&session, 5));
    EXPECT_TRUE(e2eWaitUntil(&session, e2eWaitSeconds, [&](const E2eImage& shot) {
        return e2eBarPicture(shot, 5, on) == 4 && e2eCountChanged(start, shot, scene, 24) > 3000;
    })) << e2eCountChanged(start, session.last, scene, 24) << " pixels changed";
    ASSERT_TRUE(e2eWaitStill(&session, scene));
    E2eImage turned = session.last;
    EXPECT_GT(e2eCountChanged(start, turned, scene, 24), 3000);
    ASSERT_TRUE(e2eClickBar(&session, 5));
    EXPECT_TRUE(e2eWaitUntil(&session, e2eWaitSeconds, [&](const E2eImage& shot) {
        return e2eBarPicture(shot, 5, off) == 4 && e2eCountChanged(start, shot, scene, 24) < 100;
    })) << e2eCountChanged(start, session.last, scene, 24) << " pixels differ from the start";
}

TEST_F(E2eTest, PaintModeReplacesATextureFileAndDrawsIt) {
    ASSERT_TRUE(e2eLaunch(&session));
    E2eKit kit = e2eKitRead(&session);
    ASSERT_TRUE(e2eEnterMain(&session, kit));
    ASSERT_TRUE(e2eChooseMode(&session, "paint"));
    std::vector<bool> none(kit.tree.size(), false);
    ASSERT_TRUE(e2eWaitBar(&session, kit, e2eExpectedBar(kit, 0, none))) << e2eBarText(&session, kit);
    // The pedal's grip is textured with pedalgrip.tga: choosing the pedal shows it alone, with one
    // paint button (64 x 64) after the bar's two buttons.
    int pedal = e2eNodeIndex(kit, "pedal");
    ASSERT_TRUE(e2eClickBar(&session, e2eBarSlot(&session, kit, "pedal")));
    ASSERT_TRUE(e2eWaitBar(&session, kit, e2eExpectedBar(kit, pedal, none))) << e2eBarText(&session, kit);
    const std::string kitFolder = session.kitDir + "/drummock/";
    const int paintX = e2eBarX + 2 * e2eBarStep;
    // (Faded over the pedal, the paint button is told by what it opens: the image grid.)
    const E2eRect scene = {300, 150, e2eWidth - 300, e2eBarY - 150};
    ASSERT_TRUE(e2eWaitStill(&session, {0, 150, e2eWidth, e2eHeight - 150}));
    E2eImage before = session.last;
    // The paint button opens the grid of the images of textures/ and bonus/.
    ASSERT_TRUE(e2eClickButton(&session, paintX, e2eBarY, e2eSmall));
    const std::string chosen = "checks.tga";
    std::string why;
    ASSERT_TRUE(e2ePickGridImage(&session, kitFolder + "textures/" + chosen, &why)) << why;
    ASSERT_TRUE(e2eWaitLine(&session, "Copying " + chosen, e2eWaitSeconds));
    std::vector<std::string> lines = e2eOutputLines(&session);
    auto at = std::find(lines.begin(), lines.end(), "Copying " + chosen);
    ASSERT_LE(at + 3, lines.end());
    EXPECT_EQ(at[1], "Source ./drummock/textures/" + chosen);
    EXPECT_EQ(at[2], "Target ./drummock/pedalgrip.tga");
    std::string copied = testReadFile(kitFolder + "pedalgrip.tga");
    EXPECT_FALSE(copied.empty());
    EXPECT_TRUE(copied == testReadFile(kitFolder + "textures/" + chosen)) << "pedalgrip.tga does not hold the chosen image";
    // The pedal is loaded again and drawn with the new picture.
    EXPECT_TRUE(e2eWaitUntil(&session, e2eWaitSeconds, [&](const E2eImage& shot) {
        return e2eCountChanged(before, shot, scene, 40) > 800;
    })) << e2eCountChanged(before, session.last, scene, 40) << " pixels changed";
}

}  // namespace

// The program against a hostile kit and an unfriendly machine: a kit folder whose sub-folder is
// swapped for a link out of the kit while a part is painted, a console whose reader has gone and a
// file size limit. In each the program keeps running and writes nothing outside the kit.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "helper_driver.h"
#include "helper_kit.h"
#include "testutil.h"

namespace {

namespace fs = std::filesystem;

// The names in a folder, sorted.
std::vector<std::string> names(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
        out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// From the splash: paint mode, the pedal chosen, its one paint button pressed and, once the image
// grid shows it, textures/<chosen> picked. Before the pick, beforePick runs (the grid is up).
template <typename F>
void paintPedal(E2eSession* s, const E2eKit& kit, const std::string& chosen, F beforePick) {
    ASSERT_TRUE(e2eEnterMain(s, kit));
    ASSERT_TRUE(e2eChooseMode(s, "paint"));
    std::vector<bool> none(kit.tree.size(), false);
    ASSERT_TRUE(e2eWaitBar(s, kit, e2eExpectedBar(kit, 0, none))) << e2eBarText(s, kit);
    int pedal = e2eNodeIndex(kit, "pedal");
    ASSERT_GE(pedal, 0);
    ASSERT_TRUE(e2eClickBar(s, e2eBarSlot(s, kit, "pedal")));
    ASSERT_TRUE(e2eWaitBar(s, kit, e2eExpectedBar(kit, pedal, none))) << e2eBarText(s, kit);
    ASSERT_TRUE(e2eWaitStill(s, {0, 150, e2eWidth, e2eHeight - 150}));
    ASSERT_TRUE(e2eClickButton(s, e2eBarX + 2 * e2eBarStep, e2eBarY, e2eSmall));
    beforePick();
    std::string why;
    ASSERT_TRUE(e2ePickGridImage(s, s->kitDir + "/drummock/textures/" + chosen, &why)) << why;
}

// A part whose texture lies in drummock/sub/: the sub-folder is swapped for a link to a folder
// outside the kit after the part was loaded, then the part is painted. The copy is refused, the
// folder outside keeps its one file as it was, and no temporary file is made out there.
TEST_F(E2eTest, PaintThroughASubFolderSwappedForALinkOutOfTheKitWritesNothingThere) {
    ASSERT_TRUE(e2eMakeKitCopy(&session));
    const std::string kitFolder = session.kitDir + "/drummock";
    const std::string outside = session.kitDir + "/outside";
    const std::string grip = testReadFile(kitFolder + "/pedalgrip.tga");
    ASSERT_FALSE(grip.empty());
    fs::create_directories(kitFolder + "/sub");
    fs::create_directories(outside);
    ASSERT_TRUE(testWriteFile(kitFolder + "/sub/pedalgrip.tga", grip));
    ASSERT_TRUE(testWriteFile(outside + "/pedalgrip.tga", grip));
    ASSERT_TRUE(e2eReplaceInFile(kitFolder + "/pedal.mod", "image 1 pedalgrip.tga", "image 1 sub/pedalgrip.tga"));
    E2eKit kit = e2eKitRead(&session);
    ASSERT_TRUE(e2eStartDisplay(&session));
    ASSERT_TRUE(e2eStartKit(&session, kit));
    paintPedal(&session, kit, "checks.tga", [&] {
        fs::rename(kitFolder + "/sub", kitFolder + "/sub-was");
        fs::create_directory_symlink(outside, kitFolder + "/sub");
    });
    ASSERT_TRUE(e2eWaitLine(&session, "Target ./drummock/sub/pedalgrip.tga", e2eWaitSeconds));
    // The reload that follows reads through the link no more than the copy wrote through it.
    e2ePause(1.0);
    EXPECT_EQ(names(outside), std::vector<std::string>{"pedalgrip.tga"});
    EXPECT_TRUE(testReadFile(outside + "/pedalgrip.tga") == grip) << "the file outside the kit was replaced";
    EXPECT_FALSE(e2eWaitExit(&session, 0.5)) << "the program ended with " << session.exitCode;
    EXPECT_EQ(e2eCrashSigns(&session), "");
}

// A part's kit image that is a link to a file outside the kit is not read: its bar button is the
// white one of an unreadable image, while the other buttons show their pictures.
TEST_F(E2eTest, KitImageLinkedOutOfTheKitIsShownAsUnreadable) {
    ASSERT_TRUE(e2eMakeKitCopy(&session));
    E2eKit kit = e2eKitRead(&session);
    std::vector<bool> none(kit.tree.size(), false);
    std::vector<std::string> bar = e2eExpectedBar(kit, 0, none);
    auto last = std::find_if(bar.rbegin(), bar.rend(), [](const std::string& id) { return !id.empty(); });
    ASSERT_NE(last, bar.rend());
    const std::string id = *last;
    const std::string image = session.kitDir + "/drummock/vantu/" + id + ".tga";
    fs::create_directories(session.kitDir + "/outside");
    fs::rename(image, session.kitDir + "/outside/" + id + ".tga");
    fs::create_symlink("../../outside/" + id + ".tga", image);
    ASSERT_TRUE(e2eStartDisplay(&session));
    ASSERT_TRUE(e2eStartKit(&session, kit));
    ASSERT_TRUE(e2eClick(&session, 512, 384));
    *last = "";
    EXPECT_TRUE(e2eWaitBar(&session, kit, bar)) << e2eBarText(&session, kit) << " instead of " << e2eIdsText(bar);
    EXPECT_EQ(e2eCrashSigns(&session), "");
}

// Standard output is a pipe whose reader has gone: every console line fails, from the banner on.
// The program still shows its screens and paints (the copy it prints lines about is made).
TEST_F(E2eTest, ConsoleWhoseReaderHasGoneDoesNotEndTheProgram) {
    ASSERT_TRUE(e2eMakeKitCopy(&session));
    session.consoleClosed = true;
    const std::string kitFolder = session.kitDir + "/drummock";
    const std::string chosen = testReadFile(kitFolder + "/textures/checks.tga");
    E2eKit kit = e2eKitRead(&session);
    ASSERT_TRUE(e2eStartDisplay(&session));
    ASSERT_TRUE(e2eStartKit(&session, kit)) << "ended with " << (e2eWaitExit(&session, 1.0) ? session.exitCode : -1);
    paintPedal(&session, kit, "checks.tga", [] {});
    double end = e2eNowSeconds() + 10.0;
    while (testReadFile(kitFolder + "/pedalgrip.tga") != chosen && e2eNowSeconds() < end) e2ePause(0.1);
    EXPECT_TRUE(testReadFile(kitFolder + "/pedalgrip.tga") == chosen) << "the paint copy was not made";
    // The three lines of the copy went to the pipe after it: the program is still there.
    e2ePause(1.0);
    EXPECT_FALSE(e2eWaitExit(&session, 0.5)) << "the program ended with " << session.exitCode;
}

// Under a file size limit (16 KiB; the console and the saved state stay below it), painting with a
// 48 KiB image fails as a full disk does: the old texture stays whole, no temporary file is left,
// and the program goes on.
TEST_F(E2eTest, PaintOverAFileSizeLimitKeepsTheOldTextureAndTheProgramRunning) {
    ASSERT_TRUE(e2eMakeKitCopy(&session));
    session.fileSizeLimit = 16 * 1024;
    const std::string kitFolder = session.kitDir + "/drummock";
    const std::string grip = testReadFile(kitFolder + "/pedalgrip.tga");
    ASSERT_GT(testReadFile(kitFolder + "/textures/checks.tga").size(), 16u * 1024u);
    const std::vector<std::string> before = names(kitFolder);
    E2eKit kit = e2eKitRead(&session);
    ASSERT_TRUE(e2eStartDisplay(&session));
    ASSERT_TRUE(e2eStartKit(&session, kit));
    paintPedal(&session, kit, "checks.tga", [] {});
    ASSERT_TRUE(e2eWaitLine(&session, "Target ./drummock/pedalgrip.tga", e2eWaitSeconds))
        << "ended with " << (e2eWaitExit(&session, 1.0) ? session.exitCode : -1);
    e2ePause(1.0);
    EXPECT_FALSE(e2eWaitExit(&session, 0.5)) << "the program ended with " << session.exitCode;
    EXPECT_TRUE(testReadFile(kitFolder + "/pedalgrip.tga") == grip) << "the texture was changed";
    EXPECT_EQ(names(kitFolder), before);
}

}  // namespace

// Bad kit files beside the parts database, with the real program: a saved progress that is wrong
// or cut short, an action list that is too long or names what is not there, names whose letter
// case or separators differ from the files on disk, and missing button-image and sound folders or
// sounds that are not WAV files. In every case the program starts and shows what it can, keeps
// answering (a click still changes the screen), ends with code 0 on Esc, leaves no crash report
// on stderr and writes nothing outside the kit's own folder.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "helper_driver.h"
#include "helper_kit.h"
#include "testutil.h"

namespace {

namespace fs = std::filesystem;

// The scene between the top buttons and the bar.
const E2eRect Scene = {0, 150, e2eWidth, e2eBarY - 150};

// The progress with those nodes built.
std::vector<bool> builtOf(const E2eKit& kit, const std::vector<std::string>& ids) {
    std::vector<bool> built(kit.tree.size(), false);
    for (const std::string& id : ids)
        if (e2eNodeIndex(kit, id) >= 0) built[e2eNodeIndex(kit, id)] = true;
    return built;
}

// ---- Changing the copy ------------------------------------------------------------------------

std::string kitPath(const std::string& kitDir, const std::string& name) { return kitDir + "/drummock/" + name; }

bool moveTo(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::create_directories(fs::path(to).parent_path(), ec);
    fs::rename(from, to, ec);
    return !ec;
}

bool removeAll(const std::string& path) {
    std::error_code ec;
    return fs::remove_all(path, ec) > 0 && !ec;
}

// The relative paths of everything in the kit's folder, sorted.
std::vector<std::string> kitFolderNames(const E2eSession* s) {
    std::vector<std::string> names;
    const fs::path root(s->kitDir + "/drummock");
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().lexically_relative(root).generic_string());
    std::sort(names.begin(), names.end());
    return names;
}

// ---- A run ------------------------------------------------------------------------------------

// Ends a run the way a user does and checks it ended well: the program still ran, Esc ends it
// with code 0, stderr reports no crash and nothing outside the kit's folder changed.
void endRun(E2eSession* s, const std::vector<std::string>& outsideBefore) {
    EXPECT_FALSE(e2eWaitExit(s, 0.0)) << "the program ended on its own with code " << s->exitCode;
    if (s->program > 0) {
        ASSERT_TRUE(e2eKey(s, "Escape"));
        ASSERT_TRUE(e2eWaitExit(s, e2eWaitSeconds)) << "the program did not end on Esc";
    }
    EXPECT_EQ(s->exitCode, 0);
    EXPECT_EQ(e2eCrashSigns(s), "");
    EXPECT_EQ(e2eListOutsideKit(s), outsideBefore);
}

// ---- Saved progress that is wrong or cut short ------------------------------------------------

// A good record of the kit: difficulty 0 (a chosen part starts in place and is glued at once),
// the pedal built. Each case spoils it its own way.
std::string goodRecord(const E2eKit& kit) { return e2eStateRecord(kit, 0, builtOf(kit, {"pedal"})); }

// Where the pedal's flag stands in the record.
size_t pedalByte(const E2eKit& kit) {
    std::vector<int> order = e2ePostOrder(kit.tree);
    return 3 + (size_t)(std::find(order.begin(), order.end(), e2eNodeIndex(kit, "pedal")) - order.begin());
}

struct StateCase {
    const char* name;
    std::string (*file)(const E2eKit& kit);  // what saved_state.dat holds at the start
    bool applied;  // read (difficulty 0, the pedal built); else ignored (difficulty 2, nothing built)
};

void PrintTo(const StateCase& c, std::ostream* out) { *out << c.name; }

const StateCase StateCases[] = {
    {"WrongVersion", [](const E2eKit& k) { std::string b = goodRecord(k); b[0] = 2; return b; }, false},
    {"WrongChecksum", [](const E2eKit& k) { std::string b = goodRecord(k); b[1] = (char)(b[1] + 1); return b; }, false},
    {"Empty", [](const E2eKit&) { return std::string(); }, false},
    {"VersionAndChecksumOnly", [](const E2eKit& k) { return goodRecord(k).substr(0, 2); }, false},
    // Cut just before the pedal's flag: the checksum still counts it.
    {"CutAmidTheFlags", [](const E2eKit& k) { return goodRecord(k).substr(0, pedalByte(k)); }, false},
    {"MoreFlagsThanTheTree", [](const E2eKit& k) { return e2eWithChecksum(goodRecord(k) + std::string(3, '\1')); }, true},
    // Up to the pedal's flag, the checksum made to match: the nodes after it keep "not built".
    {"FewerFlagsThanTheTree",
     [](const E2eKit& k) { return e2eWithChecksum(goodRecord(k).substr(0, pedalByte(k) + 1)); }, true},
};

class BadSavedState : public E2eTest, public ::testing::WithParamInterface<StateCase> {};

// The start shows the progress the file holds, or none; a glue then writes a whole record of the
// tree that the next start reads back.
TEST_P(BadSavedState, StartsAsItSaysAndTheNextSaveIsGood) {
    const StateCase& c = GetParam();
    ASSERT_TRUE(e2eMakeKitCopy(&session));
    E2eKit kit = e2eKitRead(&session);
    ASSERT_GE(e2eNodeIndex(kit, "pedal"), 0);
    ASSERT_GE(e2eNodeIndex(kit, "stick"), 0);
    ASSERT_TRUE(testWriteFile(e2eStatePath(&session), c.file(kit)));
    std::vector<bool> built = builtOf(kit, c.applied ? std::vector<std::string>{"pedal"} : std::vector<std::string>{});
    const std::vector<std::string> outside = e2eListOutsideKit(&session);
    ASSERT_TRUE(e2eStartDisplay(&session));
    ASSERT_TRUE(e2eStartKit(&session, kit));
    ASSERT_TRUE(e2eEnterMain(&session, kit, built)) << e2eBarText(&session, kit);
    if (!c.applied) {
        // The default difficulty 2: the pedal starts displaced along x and y. Restart at 0.
        ASSERT_TRUE(e2eClickBar(&session, e2eBarSlot(&session, kit, "pedal")));
        ASSERT_TRUE(e2eWaitAxes(&session, {0, 1})) << "axes shown: " << e2eAxesShown(&session).size();
        ASSERT_TRUE(e2eRestartAt(&session, 0));
        ASSERT_TRUE(e2eWaitBar(&session, kit, e2eExpectedBar(kit, 0, built))) << e2eBarText(&session, kit);
    }
    // At difficulty 0 the stick starts in place: glued at once, and saved.
    ASSERT_TRUE(e2eClickBar(&session, e2eBarSlot(&session, kit, "stick")));
    built[e2eNodeIndex(kit, "stick")] = true;
    ASSERT_TRUE(e2eWaitBar(&session, kit, e2eExpectedBar(kit, 0, built))) << e2eBarText(&session, kit);
    EXPECT_EQ(e2eBytesText(e2eSavedState(&session)), e2eBytesText(e2eStateRecord(kit, 0, built)));
    endRun(&session, outside);

    ASSERT_TRUE(e2eStartKit(&session, kit));
    EXPECT_TRUE(e2eEnterMain(&session, kit, built)) << e2eBarText(&session, kit);
    endRun(&session, outside);
}

INSTANTIATE_TEST_SUITE_P(E2e, BadSavedState, ::testing::ValuesIn(StateCases),
                         [](const ::testing::TestParamInfo<StateCase>& info) { return info.param.name; });

// ---- An action list of thirteen actions, with steps and delays that are wrong ----------------

// Steps move the models of the opened root (the unbuilt forms, found through "l_"); each action
// whose toggle the test presses moves a model of its own.
const char* const ActionList = R"(# thirteen actions; the table holds twelve
# a step and a delay before the first action line
{ move stick 0 90 0 0 0 0 }
{ delay 100 0 100 0 }
set actions {
{ a1 a1 1
# a step naming no model, an "also" with nothing before it to repeat, then a good step
{ txyz nosuchpart 0 0 -13 0 0 0 9001 }
{ also hoop }
{ move stick 0 60 0 0 0 0 }
}
{ a2 a2 2
# delay lines of eight and four words, and one whose words are not numbers
{ delay 5000 0 5000 0 0 }
{ delay 5000 }
{ delay nan inf 1e9 x }
{ move pedal 0 60 0 0 0 0 }
}
{ a3 a3 3
# a delay beyond the f32 range
{ delay 99999999999999999999999999999999999999999999999999 0 99999999999999999999999999999999999999999999999999 0 }
{ move cymbal 0 60 0 0 0 0 }
}
{ a4 a4 4
# a negative delay
{ delay -5000 0 -5000 0 }
{ move shell 0 60 0 0 0 0 }
}
{ a5 a5 5
# a step line of six words and one of an unknown keyword, then a good step
{ move stand 0 60 0 }
{ spin stand 0 60 0 0 0 0 }
{ move stand 0 60 0 0 0 0 }
}
{ a6 a6 6
{ xyz nothing6 0 10 0 0 0 0 }
}
{ a7 a7 7
{ xyz nothing7 0 10 0 0 0 0 }
}
{ a8 a8 8
{ xyz nothing8 0 10 0 0 0 0 }
}
{ a9 a9 9
{ xyz nothing9 0 10 0 0 0 0 }
}
{ a10 a10 10
{ xyz nothing10 0 10 0 0 0 0 }
}
{ a11 a11 11
{ xyz nothing11 0 10 0 0 0 0 }
}
{ a12 a12 12
{ move nothing12 0 60 0 0 0 0 }
{ also nothing12b }
}
# the thirteenth: its steps would move the stick and the shell
{ a13 a13 13
{ move stick 0 -200 0 0 0 0 }
{ move shell 0 -200 0 0 0 0 }
}
}
)";

// The toggles on screen at the start (bar slots 1 to 5) and what a press of each does.
struct ToggleCase {
    int action;  // 1 to 5
    bool moves;  // the scene changes at once; else it stays still
    const char* what;
};

const ToggleCase Toggles[] = {
    {1, true, "a step naming no model, then an 'also' with nothing before it, are passed over"},
    {2, true, "delay lines of the wrong length and one of words that are not numbers hold nothing"},
    {3, false, "a delay past the f32 range holds the step"},
    {4, true, "a negative delay holds nothing"},
    {5, true, "step lines of the wrong length or an unknown keyword are skipped"},
};

// The picture of the list the screen shows best at (x, y), or -1 when none matches well.
int pictureAt(const E2eImage& shot, int x, int y, const std::vector<E2eImage>& pictures) {
    int best = -1;
    double score = 0.9;
    for (size_t i = 0; i < pictures.size(); i++) {
        double m = e2eBestMatchNear(shot, x, y, pictures[i], 2);
        if (m > score) score = m, best = (int)i;
    }
    return best;
}

class BadActionList : public E2eTest {};

TEST_F(BadActionList, ThirteenActionsGiveTwelveTogglesAndBadStepsAreSkipped) {
    ASSERT_TRUE(e2eMakeKitCopy(&session));
    E2eKit kit = e2eKitRead(&session);
    ASSERT_TRUE(testWriteFile(kitPath(session.kitDir, "actions.tcl"), ActionList));
    // Toggle pictures for actions 6 to 13, each pair told apart from the others.
    const std::vector<std::string> parts = {"barrel", "base", "cymbal", "head", "hoop", "post", "shell", "stand", "stick"};
    for (int i = 0; i < 8; i++) {
        std::error_code ec;
        std::string vantu = session.kitDir + "/drummock/vantu/";
        fs::copy_file(vantu + parts[i] + ".tga", vantu + "off_action" + std::to_string(6 + i) + ".tga", ec);
        ASSERT_FALSE(ec);
        fs::copy_file(vantu + parts[i + 1] + ".tga", vantu + "on_action" + std::to_string(6 + i) + ".tga", ec);
        ASSERT_FALSE(ec);
    }
    std::vector<E2eImage> off, on;
    for (int i = 1; i <= 13; i++) {
        off.push_back(e2eKitImage(&session, "off_action" + std::to_string(i)));
        on.push_back(e2eKitImage(&session, "on_action" + std::to_string(i)));
        ASSERT_GT(off.back().width, 0);
    }
    const std::vector<std::string> outside = e2eListOutsideKit(&session);
    ASSERT_TRUE(e2eStartDisplay(&session));
    ASSERT_TRUE(e2eStartKit(&session, kit));
    ASSERT_TRUE(e2eEnterMain(&session, kit, std::vector<bool>(kit.tree.size(), false))) << e2eBarText(&session, kit);
    ASSERT_TRUE(e2eChooseMode(&session, "play"));
    ASSERT_TRUE(e2eWaitUntil(&session, e2eWaitSeconds, [&](const E2eImage& shot) {
        if (!e2eBarShows(shot, 0, kit.pictures[0])) return false;
        for (int k = 1; k <= 5; k++)
            if (e2eBarPicture(shot, k, off) != k - 1) return false;
        return true;
    })) << "the play bar did not show the first five toggles";

    for (const ToggleCase& t : Toggles) {
        SCOPED_TRACE(t.what);
        ASSERT_TRUE(e2eWaitStill(&session, Scene, e2eWaitSeconds));
        E2eImage before = session.last;
        ASSERT_TRUE(e2eClickBar(&session, t.action));
        if (t.moves) {
            EXPECT_TRUE(e2eWaitUntil(&session, e2eWaitSeconds, [&](const E2eImage& shot) {
                return e2eCountChanged(before, shot, Scene, 24) > 1000;
            })) << e2eCountChanged(before, session.last, Scene, 24) << " pixels changed";
        } else {
            e2ePause(1.5);
            ASSERT_TRUE(e2eShot(&session));
            EXPECT_LT(e2eCountChanged(before, session.last, Scene, 24), 50);
        }
        EXPECT_EQ(e2eBarPicture(session.last, t.action, on), t.action - 1) << "the toggle did not turn on";
    }

    // The bar runs past the window's right edge: drag it left from a gap between two toggles
    // until it stops. Its last toggle then ends 10 pixels inside the window's edge. (A drag may
    // scroll less than the pointer moved, so the drag is repeated.)
    const int gapX = e2eBarX + 5 * e2eBarStep - 5, y = e2eBarY + 70;
    std::vector<std::string> drag = {"mousemove", std::to_string(gapX), std::to_string(y), "mousedown", "1"};
    for (int x = gapX - 40; x > 0; x -= 40) {
        drag.push_back("mousemove");
        drag.push_back(std::to_string(x));
        drag.push_back(std::to_string(y));
    }
    drag.push_back("mouseup");
    drag.push_back("1");
    const int lastX = e2eWidth - 10 - e2eBig;
    auto atTheEnd = [&](const E2eImage& shot) {
        return pictureAt(shot, lastX, e2eBarY, off) == 11 && pictureAt(shot, lastX - e2eBarStep, e2eBarY, off) == 10;
    };
    bool ended = false;
    for (int i = 0; i < 4 && !ended; i++) {
        ASSERT_TRUE(e2eXdotool(&session, drag));
        ended = e2eWaitUntil(&session, 2.0, atTheEnd);
    }
    ASSERT_TRUE(ended) << "the last toggle shows picture " << pictureAt(session.last, lastX, e2eBarY, off);
    // The twelfth toggle plays only its own steps, which name no model: nothing moves.
    ASSERT_TRUE(e2eWaitStill(&session, Scene, e2eWaitSeconds));
    E2eImage before = session.last;
    ASSERT_TRUE(e2eClickButton(&session, lastX, e2eBarY));
    EXPECT_TRUE(e2eWaitUntil(&session, e2eWaitSeconds, [&](const E2eImage& shot) { return pictureAt(shot, lastX, e2eBarY, on) == 11; }))
        << "the twelfth toggle did not turn on";
    e2ePause(1.5);
    ASSERT_TRUE(e2eShot(&session));
    EXPECT_LT(e2eCountChanged(before, session.last, Scene, 24), 50);
    endRun(&session, outside);
}

// ---- Names whose letter case or separators differ from the files on disk -------------------

// Kit data may come from a case-insensitive file system with '\' separators: the database's ids,
// child model names and texture names may differ in case from the files, and child and texture
// names may use '\'. Each change must leave the kit looking as it does with its own names.
bool mixedCase(const std::string& dir) {
    return e2eReplaceInFile(kitPath(dir, "database.tcl"), "} pedal ", "} PEDAL ") &&
           e2eReplaceInFile(kitPath(dir, "database.tcl"), "} stick ", "} Stick ") &&
           e2eReplaceInFile(kitPath(dir, "database.tcl"), "} shell ", "} Shell ") &&
           moveTo(kitPath(dir, "l_stand.mod"), kitPath(dir, "L_Stand.MOD")) &&
           moveTo(kitPath(dir, "pedal.mod"), kitPath(dir, "Pedal.Mod")) &&
           moveTo(kitPath(dir, "vantu"), kitPath(dir, "Vantu")) &&
           moveTo(kitPath(dir, "Vantu/stick.tga"), kitPath(dir, "Vantu/STICK.tga")) &&
           e2eReplaceInFile(kitPath(dir, "l_shell.mod"), "child l_head ", "child L_HEAD ") &&
           moveTo(kitPath(dir, "l_hoop.mod"), kitPath(dir, "L_Hoop.mod")) &&
           e2eReplaceInFile(kitPath(dir, "Pedal.Mod"), "image 1 pedalgrip.tga", "image 1 PedalGrip.TGA");
}

bool backslashes(const std::string& dir) {
    return e2eReplaceInFile(kitPath(dir, "l_stand.mod"), "child l_base ", "child parts\\l_base ") &&
           moveTo(kitPath(dir, "l_base.mod"), kitPath(dir, "parts/l_base.mod")) &&
           moveTo(kitPath(dir, "l_foot.mod"), kitPath(dir, "parts/l_foot.mod")) &&
           e2eReplaceInFile(kitPath(dir, "l_stand.mod"), "child l_post ", "child .\\l_post ") &&
           e2eReplaceInFile(kitPath(dir, "pedal.mod"), "image 1 pedalgrip.tga", "image 1 skins\\pedalgrip.tga") &&
           moveTo(kitPath(dir, "pedalgrip.tga"), kitPath(dir, "skins/pedalgrip.tga"));
}

bool backslashesAndCase(const std::string& dir) {
    return e2eReplaceInFile(kitPath(dir, "l_stand.mod"), "child l_cymbal ", "child Parts\\L_Cymbal ") &&
           moveTo(kitPath(dir, "l_cymbal.mod"), kitPath(dir, "parts/l_cymbal.mod")) &&
           e2eReplaceInFile(kitPath(dir, "pedal.mod"), "image 1 pedalgrip.tga", "image 1 .\\SKINS\\PedalGrip.tga") &&
           moveTo(kitPath(dir, "pedalgrip.tga"), kitPath(dir, "skins/pedalgrip.tga"));
}

struct NameCase {
    const char* name;
    bool (*change)(const std::string& kitDir);
    const char* gripFile;  // the file the pedal's texture name comes to, under the kit's folder
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

const NameCase NameCases[] = {
    {"MixedCase", mixedCase, "pedalgrip.tga"},
    {"BackslashSeparators", backslashes, "skins/pedalgrip.tga"},
    {"BackslashesAndMixedCase", backslashesAndCase, "skins/pedalgrip.tga"},
};

// The two views the test compares: the opened root, and the pedal being placed (its own model
// with its textured grip, and the move handle).
struct Views {
    E2eImage root, pedal;
};

void takeViews(E2eSession* s, const E2eKit& kit, Views* views) {
    const std::vector<bool> none(kit.tree.size(), false);
    ASSERT_TRUE(e2eStartKit(s, kit));
    ASSERT_TRUE(e2eEnterMain(s, kit, none)) << e2eBarText(s, kit);
    ASSERT_TRUE(e2eWaitStill(s, Scene, e2eWaitSeconds));
    views->root = s->last;
    ASSERT_TRUE(e2eClickBar(s, e2eBarSlot(s, kit, "pedal")));
    ASSERT_TRUE(e2eWaitBar(s, kit, e2eExpectedBar(kit, e2eNodeIndex(kit, "pedal"), none))) << e2eBarText(s, kit);
    ASSERT_TRUE(e2eWaitAxes(s, {0, 1}));
    ASSERT_TRUE(e2eWaitStill(s, Scene, e2eWaitSeconds));
    views->pedal = s->last;
}

class OddNames : public E2eTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(OddNames, TheKitLooksAsWithItsOwnNames) {
    ASSERT_TRUE(e2eMakeKitCopy(&session));
    E2eKit kit = e2eKitRead(&session);
    ASSERT_TRUE(e2eStartDisplay(&session));
    std::vector<std::string> outside = e2eListOutsideKit(&session);
    // The kit as built first: what the changed one must look like.
    Views plain, changed;
    ASSERT_NO_FATAL_FAILURE(takeViews(&session, kit, &plain));
    endRun(&session, outside);
    ASSERT_TRUE(GetParam().change(session.kitDir));
    outside = e2eListOutsideKit(&session);
    ASSERT_NO_FATAL_FAILURE(takeViews(&session, kit, &changed));
    EXPECT_LT(e2eCountChanged(plain.root, changed.root, Scene, 24), 50);
    EXPECT_LT(e2eCountChanged(plain.pedal, changed.pedal, Scene, 24), 50);
    endRun(&session, outside);
}

INSTANTIATE_TEST_SUITE_P(E2e, OddNames, ::testing::ValuesIn(NameCases),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.name; });

// Paint mode writes over the file the pedal's texture name comes to, and makes no other file.
TEST_P(OddNames, PaintReplacesTheFileTheTextureNameComesTo) {
    ASSERT_TRUE(e2eMakeKitCopy(&session));
    E2eKit kit = e2eKitRead(&session);
    ASSERT_TRUE(GetParam().change(session.kitDir));
    const std::string folder = session.kitDir + "/drummock/";
    const std::string chosen = "checks.tga";
    const std::string picked = testReadFile(folder + "textures/" + chosen);
    ASSERT_FALSE(picked.empty());
    ASSERT_NE(testReadFile(folder + GetParam().gripFile), picked);
    const std::vector<std::string> names = kitFolderNames(&session);
    const std::vector<std::string> outside = e2eListOutsideKit(&session);
    ASSERT_TRUE(e2eStartDisplay(&session));
    ASSERT_TRUE(e2eStartKit(&session, kit));
    std::vector<bool> none(kit.tree.size(), false);
    ASSERT_TRUE(e2eEnterMain(&session, kit, none)) << e2eBarText(&session, kit);
    ASSERT_TRUE(e2eChooseMode(&session, "paint"));
    ASSERT_TRUE(e2eWaitBar(&session, kit, e2eExpectedBar(kit, 0, none))) << e2eBarText(&session, kit);
    ASSERT_TRUE(e2eClickBar(&session, e2eBarSlot(&session, kit, "pedal")));
    ASSERT_TRUE(e2eWaitBar(&session, kit, e2eExpectedBar(kit, e2eNodeIndex(kit, "pedal"), none)))
        << e2eBarText(&session, kit);
    ASSERT_TRUE(e2eWaitStill(&session, Scene, e2eWaitSeconds));
    const E2eImage before = session.last;
    // The pedal's one paint button follows the bar's two buttons; it opens the image grid.
    ASSERT_TRUE(e2eClickButton(&session, e2eBarX + 2 * e2eBarStep, e2eBarY, e2eSmall));
    std::string why;
    ASSERT_TRUE(e2ePickGridImage(&session, folder + "textures/" + chosen, &why)) << why;
    ASSERT_TRUE(e2eWaitLine(&session, "Copying " + chosen, e2eWaitSeconds));
    EXPECT_TRUE(testReadFile(folder + GetParam().gripFile) == picked) << GetParam().gripFile << " does not hold " << chosen;
    EXPECT_EQ(kitFolderNames(&session), names);
    // The pedal is loaded again and drawn with the new picture (right of the grid's first column).
    const E2eRect right = {300, 150, e2eWidth - 300, e2eBarY - 150};
    EXPECT_TRUE(e2eWaitUntil(&session, e2eWaitSeconds, [&](const E2eImage& shot) { return e2eCountChanged(before, shot, right, 40) > 800; }))
        << e2eCountChanged(before, session.last, right, 40) << " pixels changed";
    endRun(&session, outside);
}

// ---- Missing button-image and sound folders, sounds that are not WAV files -------------------

bool noUi(const std::string& dir) { return removeAll(dir + "/ui"); }
bool noUi64(const std::string& dir) { return removeAll(dir + "/ui64"); }
bool noAudio(const std::string& dir) { return removeAll(dir + "/audio"); }

// A little-endian 32-bit word.
std::string word32(uint32_t v) {
    return {(char)(v & 255), (char)(v >> 8 & 255), (char)(v >> 16 & 255), (char)(v >> 24 & 255)};
}

// Each event sound spoilt its own way: text, a RIFF form whose sizes run past the file, a format of
// no channels at no rate, and a folder where the file should be.
bool soundsNotWav(const std::string& dir) {
    const std::string a = dir + "/audio/";
    std::string noChannels = "WAVEfmt " + word32(16) + std::string(16, '\0') + "data" + word32(4) + std::string(4, '\0');
    noChannels = "RIFF" + word32((uint32_t)noChannels.size()) + noChannels;
    std::error_code ec;
    return testWriteFile(a + "select.wav", "this is not a sound\n") &&
           testWriteFile(a + "moved.wav", "RIFF" + word32(0xFFFFFFF0u) + "WAVEfmt " + word32(0x7FFFFFFFu)) &&
           testWriteFile(a + "inplace.wav", noChannels) && fs::remove(a + "done.wav", ec) &&
           fs::create_directory(a + "done.wav", ec);
}

struct FolderCase {
    const char* name;
    bool (*change)(const std::string& kitDir);
    bool smallScreen;   // started with -iphone, which takes the button images of ui64/
    bool buttonsShown;  // the menu button shows its picture
    int difficulty;     // 0: a chosen part is glued at once; 2: its x and y handles are dragged
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

const FolderCase FolderCases[] = {
    {"NoUiFolder", noUi, false, false, 0},
    {"NoUi64Folder", noUi64, false, true, 0},
    {"NoUi64FolderOnASmallScreen", noUi64, true, false, 0},
    {"NoAudioFolder", noAudio, false, true, 2},
    {"SoundsThatAreNotWav", soundsNotWav, false, true, 2},
};

class MissingAssets : public E2eTest, public ::testing::WithParamInterface<FolderCase> {};

// The program starts, shows the kit (without the pictures it lacks), and a part chosen in the bar
// is placed, glued and saved; every sound it plays is missing or bad.
TEST_P(MissingAssets, TheKitIsBuiltWithoutThem) {
    const FolderCase& c = GetParam();
    ASSERT_TRUE(e2eMakeKitCopy(&session));
    E2eKit kit = e2eKitRead(&session);
    const E2eImage menu = e2eUiImage(&session, "button_tsmo");
    ASSERT_TRUE(testWriteFile(e2eStatePath(&session), e2eStateRecord(kit, c.difficulty, builtOf(kit, {}))));
    ASSERT_TRUE(c.change(session.kitDir));
    const std::vector<std::string> outside = e2eListOutsideKit(&session);
    ASSERT_TRUE(e2eStartDisplay(&session));
    std::vector<bool> built(kit.tree.size(), false);
    if (c.smallScreen) {
        ASSERT_TRUE(e2eStartKit(&session, kit, {"-iphone"}));
        ASSERT_TRUE(e2eWaitBar(&session, kit, e2eExpectedBar(kit, 0, built))) << e2eBarText(&session, kit);
    } else {
        ASSERT_TRUE(e2eStartKit(&session, kit));
        ASSERT_TRUE(e2eEnterMain(&session, kit, built)) << e2eBarText(&session, kit);
    }
    if (c.buttonsShown)
        EXPECT_GT(e2eBestMatchNear(session.last, 10, 10, menu), 0.9);
    else
        EXPECT_LT(e2eBestMatchNear(session.last, 10, 10, menu), 0.5);
    const int pedal = e2eNodeIndex(kit, "pedal");
    ASSERT_TRUE(e2eClickBar(&session, e2eBarSlot(&session, kit, "pedal")));
    if (c.difficulty > 0) {
        ASSERT_TRUE(e2eWaitBar(&session, kit, e2eExpectedBar(kit, pedal, built))) << e2eBarText(&session, kit);
        ASSERT_TRUE(e2eWaitAxes(&session, {0, 1}));
        std::string why;
        ASSERT_TRUE(e2eSnapAll(&session, {0, 1}, &why)) << why;
    }
    built[pedal] = true;
    ASSERT_TRUE(e2eWaitBar(&session, kit, e2eExpectedBar(kit, 0, built))) << e2eBarText(&session, kit);
    EXPECT_EQ(e2eBytesText(e2eSavedState(&session)), e2eBytesText(e2eStateRecord(kit, c.difficulty, built)));
    endRun(&session, outside);
}

INSTANTIATE_TEST_SUITE_P(E2e, MissingAssets, ::testing::ValuesIn(FolderCases),
                         [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

}  // namespace

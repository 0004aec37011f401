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
#include "testutil.h"

namespace {

namespace fs = std::filesystem;

// ---- The kit as built, read before a case changes it ------------------------------------------

struct Kit {
    std::vector<E2eNode> tree;
    std::vector<E2eImage> pictures;  // the kit image of each node
    E2eImage splash;                 // the splash picture scaled to 256 x 192
};

Kit readKit(const E2eSession* s) {
    Kit kit;
    kit.tree = e2eReadTree(s);
    kit.pictures = e2eNodePictures(s, kit.tree);
    kit.splash = e2eScaled(e2eKitImage(s, "splash"), 256, 192);
    return kit;
}

int nodeIndex(const Kit& kit, const std::string& id) {
    for (size_t i = 0; i < kit.tree.size(); i++)
        if (kit.tree[i].id == id) return (int)i;
    return -1;
}

std::vector<bool> builtOf(const Kit& kit, const std::vector<std::string>& ids) {
    std::vector<bool> built(kit.tree.size(), false);
    for (const std::string& id : ids)
        if (nodeIndex(kit, id) >= 0) built[nodeIndex(kit, id)] = true;
    return built;
}

// The bar a user expects for a node: its ancestors from the root, the node, its unbuilt children.
std::vector<std::string> expectedBar(const Kit& kit, int node, const std::vector<bool>& built) {
    std::vector<std::string> ids;
    for (int a = kit.tree[node].parent; a >= 0; a = kit.tree[a].parent) ids.insert(ids.begin(), kit.tree[a].id);
    ids.push_back(kit.tree[node].id);
    for (int c : kit.tree[node].children)
        if (!built[c]) ids.push_back(kit.tree[c].id);
    ids.resize(6);
    return ids;
}

bool waitBar(E2eSession* s, const Kit& kit, const std::vector<std::string>& ids, double seconds = 15.0) {
    return e2eWaitUntil(s, seconds, [&](const E2eImage& shot) { return e2eBarIds(shot, kit.tree, kit.pictures) == ids; });
}

std::string barText(E2eSession* s, const Kit& kit) {
    std::string text;
    for (const std::string& id : e2eBarIds(s->last, kit.tree, kit.pictures)) text += "[" + id + "]";
    return text;
}

int barSlot(E2eSession* s, const Kit& kit, const std::string& id) {
    std::vector<std::string> ids = e2eBarIds(s->last, kit.tree, kit.pictures);
    auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() ? -1 : (int)(it - ids.begin());
}

bool splashShown(const Kit& kit, const E2eImage& shot) {
    return e2eDiffAt(e2eScaled(shot, 256, 192), 0, 0, kit.splash) < 10.0;
}

std::vector<int> axesShown(E2eSession* s) {
    std::vector<int> axes;
    for (int a = 0; a < 3; a++)
        if (e2eFindHandles(s, s->last, a).count > 0) axes.push_back(a);
    return axes;
}

bool waitAxes(E2eSession* s, const std::vector<int>& axes, double seconds = 10.0) {
    return e2eWaitUntil(s, seconds, [&](const E2eImage&) { return axesShown(s) == axes; });
}

const E2eRect Scene = {0, 150, e2eWidth, e2eBarY - 150};

// Takes screenshots until two in a row show the same scene.
bool waitStill(E2eSession* s, double seconds = 8.0) {
    E2eImage previous;
    return e2eWaitUntil(s, seconds, [&](const E2eImage& shot) {
        bool still = previous.width > 0 && e2eCountChanged(previous, shot, Scene, 8) < 20;
        previous = shot;
        return still;
    });
}

// ---- Saved progress ---------------------------------------------------------------------------

std::string savedStatePath(const E2eSession* s) { return s->kitDir + "/drummock/saved_state.dat"; }

// Sets byte 1 to the sum of the bytes after it.
std::string withChecksum(std::string bytes) {
    unsigned sum = 0;
    for (size_t i = 2; i < bytes.size(); i++) sum += (unsigned char)bytes[i];
    if (bytes.size() > 1) bytes[1] = (char)(sum & 255);
    return bytes;
}

// The record a save writes: version 1, checksum, difficulty, a flag per node in post-order.
std::string stateRecord(const Kit& kit, int difficulty, const std::vector<bool>& built) {
    std::string bytes = {1, 0, (char)difficulty};
    for (int i : e2ePostOrder(kit.tree)) bytes += (char)(built[i] ? 1 : 0);
    return withChecksum(bytes);
}

std::string hex(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) out += std::to_string(c) + " ";
    return out;
}

// ---- Changing the copy ------------------------------------------------------------------------

std::string kitPath(const std::string& kitDir, const std::string& name) { return kitDir + "/drummock/" + name; }

// Replaces every occurrence of from in the file; false when there is none (the case would not
// change the kit) or the file cannot be written.
bool replaceIn(const std::string& path, const std::string& from, const std::string& to) {
    std::string text = testReadFile(path);
    size_t at = text.find(from);
    if (at == std::string::npos) return false;
    for (; at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
    return testWriteFile(path, text);
}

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

// The first line of the program's stderr that tells of a crash, or "".
std::string crashReport(const E2eSession* s) {
    static const char* const markers[] = {"Sanitizer", "runtime error", "Segmentation", "Aborted", "terminate called",
                                          "core dumped", "double free", "corrupted", "stack smashing", "Assertion"};
    std::string text = testReadFile(s->errPath);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        for (const char* m : markers)
            if (line.find(m) != std::string::npos) return line;
        start = end + 1;
    }
    return "";
}

// Starts the program in the copy and waits for its first screen: the splash, or with a device
// option the main screen's bar with the root's icon.
bool startProgram(E2eSession* s, const Kit& kit, const std::vector<std::string>& args = {}) {
    if (!e2eStartProgram(s, args)) return false;
    bool device = !args.empty() && args[0].rfind("-i", 0) == 0;
    return e2eWaitUntil(s, 30.0, [&](const E2eImage& shot) {
        return device ? e2eBarShows(shot, 0, kit.pictures[0]) : splashShown(kit, shot);
    });
}

// Leaves the splash by a click; the root's bar then shows the root and its unbuilt children.
bool enterMain(E2eSession* s, const Kit& kit, const std::vector<bool>& built) {
    return e2eClick(s, 512, 384) && waitBar(s, kit, expectedBar(kit, 0, built));
}

// Ends a run the way a user does and checks it ended well: the program still ran, Esc ends it
// with code 0, stderr reports no crash and nothing outside the kit's folder changed.
void endRun(E2eSession* s, const std::vector<std::string>& outsideBefore) {
    EXPECT_FALSE(e2eWaitExit(s, 0.0)) << "the program ended on its own with code " << s->exitCode;
    if (s->program > 0) {
        ASSERT_TRUE(e2eKey(s, "Escape"));
        ASSERT_TRUE(e2eWaitExit(s, 10.0)) << "the program did not end on Esc";
    }
    EXPECT_EQ(s->exitCode, 0);
    EXPECT_EQ(crashReport(s), "");
    EXPECT_EQ(e2eListOutsideKit(s), outsideBefore);
}

// Opens the menu and presses the restart button of a difficulty (at 148 + 138 k, 10).
bool restartAt(E2eSession* s, int difficulty) {
    if (!e2eClickButton(s, 10, 10)) return false;
    int x = e2eBarX + e2eBarStep * difficulty;
    E2eImage button = e2eUiImage(s, "button_restart_d" + std::to_string(difficulty));
    if (!e2eWaitUntil(s, 10.0, [&](const E2eImage& shot) { return e2eBestDiffNear(shot, x, 10, button) < 12.0; }))
        return false;
    return e2eClickButton(s, x, 10);
}

// Presses the mode button at the bottom left, then the mode's button it brings in above it.
bool chooseMode(E2eSession* s, const std::string& mode) {
    if (!e2eClickButton(s, 10, e2eBarY)) return false;
    int y = e2eBarY - (mode == "paint" ? 1 : 2) * e2eBarStep;
    E2eImage button = e2eUiImage(s, mode + "mode");
    if (!e2eWaitUntil(s, 10.0, [&](const E2eImage& shot) { return e2eBestMatchNear(shot, 10, y, button) > 0.9; }))
        return false;
    return e2eClickButton(s, 10, y);
}

// ---- Saved progress that is wrong or cut short ------------------------------------------------

// A good record of the kit: difficulty 0 (a chosen part starts in place and is glued at once),
// the pedal built. Each case spoils it its own way.
std::string goodRecord(const Kit& kit) { return stateRecord(kit, 0, builtOf(kit, {"pedal"})); }

// Where the pedal's flag stands in the record.
size_t pedalByte(const Kit& kit) {
    std::vector<int> order = e2ePostOrder(kit.tree);
    return 3 + (size_t)(std::find(order.begin(), order.end(), nodeIndex(kit, "pedal")) - order.begin());
}

struct StateCase {
    const char* name;
    std::string (*file)(const Kit& kit);  // what saved_state.dat holds at the start
    bool applied;  // read (difficulty 0, the pedal built); else ignored (difficulty 2, nothing built)
};

void PrintTo(const StateCase& c, std::ostream* out) { *out << c.name; }

const StateCase StateCases[] = {
    {"WrongVersion", [](const Kit& k) { std::string b = goodRecord(k); b[0] = 2; return b; }, false},
    {"WrongChecksum", [](const Kit& k) { std::string b = goodRecord(k); b[1] = (char)(b[1] + 1); return b; }, false},
    {"Empty", [](const Kit&) { return std::string(); }, false},
    {"VersionAndChecksumOnly", [](const Kit& k) { return goodRecord(k).substr(0, 2); }, false},
    // Cut just before the pedal's flag: the checksum still counts it.
    {"CutAmidTheFlags", [](const Kit& k) { return goodRecord(k).substr(0, pedalByte(k)); }, false},
    {"MoreFlagsThanTheTree", [](const Kit& k) { return withChecksum(goodRecord(k) + std::string(3, '\1')); }, true},
    // Up to the pedal's flag, the checksum made to match: the nodes after it keep "not built".
    {"FewerFlagsThanTheTree", [](const Kit& k) { return withChecksum(goodRecord(k).substr(0, pedalByte(k) + 1)); }, true},
};

class BadSavedState : public E2eTest, public ::testing::WithParamInterface<StateCase> {};

// The start shows the progress the file holds, or none; a glue then writes a whole record of the
// tree that the next start reads back.
TEST_P(BadSavedState, StartsAsItSaysAndTheNextSaveIsGood) {
    const StateCase& c = GetParam();
    ASSERT_TRUE(e2eMakeKitCopy(&session));
    Kit kit = readKit(&session);
    ASSERT_GE(nodeIndex(kit, "pedal"), 0);
    ASSERT_GE(nodeIndex(kit, "stick"), 0);
    ASSERT_TRUE(testWriteFile(savedStatePath(&session), c.file(kit)));
    std::vector<bool> built = builtOf(kit, c.applied ? std::vector<std::string>{"pedal"} : std::vector<std::string>{});
    const std::vector<std::string> outside = e2eListOutsideKit(&session);
    ASSERT_TRUE(e2eStartDisplay(&session));
    ASSERT_TRUE(startProgram(&session, kit));
    ASSERT_TRUE(enterMain(&session, kit, built)) << barText(&session, kit);
    if (!c.applied) {
        // The default difficulty 2: the pedal starts displaced along x and y. Restart at 0.
        ASSERT_TRUE(e2eClickBar(&session, barSlot(&session, kit, "pedal")));
        ASSERT_TRUE(waitAxes(&session, {0, 1})) << "axes shown: " << axesShown(&session).size();
        ASSERT_TRUE(restartAt(&session, 0));
        ASSERT_TRUE(waitBar(&session, kit, expectedBar(kit, 0, built))) << barText(&session, kit);
    }
    // At difficulty 0 the stick starts in place: glued at once, and saved.
    ASSERT_TRUE(e2eClickBar(&session, barSlot(&session, kit, "stick")));
    built[nodeIndex(kit, "stick")] = true;
    ASSERT_TRUE(waitBar(&session, kit, expectedBar(kit, 0, built))) << barText(&session, kit);
    EXPECT_EQ(hex(testReadFile(savedStatePath(&session))), hex(stateRecord(kit, 0, built)));
    endRun(&session, outside);

    ASSERT_TRUE(startProgram(&session, kit));
    EXPECT_TRUE(enterMain(&session, kit, built)) << barText(&session, kit);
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
    Kit kit = readKit(&session);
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
    ASSERT_TRUE(startProgram(&session, kit));
    ASSERT_TRUE(enterMain(&session, kit, std::vector<bool>(kit.tree.size(), false))) << barText(&session, kit);
    ASSERT_TRUE(chooseMode(&session, "play"));
    ASSERT_TRUE(e2eWaitUntil(&session, 10.0, [&](const E2eImage& shot) {
        if (!e2eBarShows(shot, 0, kit.pictures[0])) return false;
        for (int k = 1; k <= 5; k++)
            if (e2eBarPicture(shot, k, off) != k - 1) return false;
        return true;
    })) << "the play bar did not show the first five toggles";

    for (const ToggleCase& t : Toggles) {
        SCOPED_TRACE(t.what);
        ASSERT_TRUE(waitStill(&session));
        E2eImage before = session.last;
        ASSERT_TRUE(e2eClickBar(&session, t.action));
        if (t.moves) {
            EXPECT_TRUE(e2eWaitUntil(&session, 4.0, [&](const E2eImage& shot) {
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
    ASSERT_TRUE(waitStill(&session));
    E2eImage before = session.last;
    ASSERT_TRUE(e2eClickButton(&session, lastX, e2eBarY));
    EXPECT_TRUE(e2eWaitUntil(&session, 5.0, [&](const E2eImage& shot) { return pictureAt(shot, lastX, e2eBarY, on) == 11; }))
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
    return replaceIn(kitPath(dir, "database.tcl"), "} pedal ", "} PEDAL ") &&
           replaceIn(kitPath(dir, "database.tcl"), "} stick ", "} Stick ") &&
           replaceIn(kitPath(dir, "database.tcl"), "} shell ", "} Shell ") &&
           moveTo(kitPath(dir, "l_stand.mod"), kitPath(dir, "L_Stand.MOD")) &&
           moveTo(kitPath(dir, "pedal.mod"), kitPath(dir, "Pedal.Mod")) &&
           moveTo(kitPath(dir, "vantu"), kitPath(dir, "Vantu")) &&
           moveTo(kitPath(dir, "Vantu/stick.tga"), kitPath(dir, "Vantu/STICK.tga")) &&
           replaceIn(kitPath(dir, "l_shell.mod"), "child l_head ", "child L_HEAD ") &&
           moveTo(kitPath(dir, "l_hoop.mod"), kitPath(dir, "L_Hoop.mod")) &&
           replaceIn(kitPath(dir, "Pedal.Mod"), "image 1 pedalgrip.tga", "image 1 PedalGrip.TGA");
}

bool backslashes(const std::string& dir) {
    return replaceIn(kitPath(dir, "l_stand.mod"), "child l_base ", "child parts\\l_base ") &&
           moveTo(kitPath(dir, "l_base.mod"), kitPath(dir, "parts/l_base.mod")) &&
           moveTo(kitPath(dir, "l_foot.mod"), kitPath(dir, "parts/l_foot.mod")) &&
           replaceIn(kitPath(dir, "l_stand.mod"), "child l_post ", "child .\\l_post ") &&
           replaceIn(kitPath(dir, "pedal.mod"), "image 1 pedalgrip.tga", "image 1 skins\\pedalgrip.tga") &&
           moveTo(kitPath(dir, "pedalgrip.tga"), kitPath(dir, "skins/pedalgrip.tga"));
}

bool backslashesAndCase(const std::string& dir) {
    return replaceIn(kitPath(dir, "l_stand.mod"), "child l_cymbal ", "child Parts\\L_Cymbal ") &&
           moveTo(kitPath(dir, "l_cymbal.mod"), kitPath(dir, "parts/l_cymbal.mod")) &&
           replaceIn(kitPath(dir, "pedal.mod"), "image 1 pedalgrip.tga", "image 1 .\\SKINS\\PedalGrip.tga") &&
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

void takeViews(E2eSession* s, const Kit& kit, Views* views) {
    ASSERT_TRUE(startProgram(s, kit));
    ASSERT_TRUE(enterMain(s, kit, std::vector<bool>(kit.tree.size(), false))) << barText(s, kit);
    ASSERT_TRUE(waitStill(s));
    views->root = s->last;
    ASSERT_TRUE(e2eClickBar(s, barSlot(s, kit, "pedal")));
    ASSERT_TRUE(waitBar(s, kit, expectedBar(kit, nodeIndex(kit, "pedal"), std::vector<bool>(kit.tree.size(), false))))
        << barText(s, kit);
    ASSERT_TRUE(waitAxes(s, {0, 1}));
    ASSERT_TRUE(waitStill(s));
    views->pedal = s->last;
}

class OddNames : public E2eTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(OddNames, TheKitLooksAsWithItsOwnNames) {
    ASSERT_TRUE(e2eMakeKitCopy(&session));
    Kit kit = readKit(&session);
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
    Kit kit = readKit(&session);
    ASSERT_TRUE(GetParam().change(session.kitDir));
    const std::string folder = session.kitDir + "/drummock/";
    const std::string chosen = "checks.tga";
    const std::string picked = testReadFile(folder + "textures/" + chosen);
    ASSERT_FALSE(picked.empty());
    ASSERT_NE(testReadFile(folder + GetParam().gripFile), picked);
    const std::vector<std::string> names = kitFolderNames(&session);
    const std::vector<std::string> outside = e2eListOutsideKit(&session);
    ASSERT_TRUE(e2eStartDisplay(&session));
    ASSERT_TRUE(startProgram(&session, kit));
    std::vector<bool> none(kit.tree.size(), false);
    ASSERT_TRUE(enterMain(&session, kit, none)) << barText(&session, kit);
    ASSERT_TRUE(chooseMode(&session, "paint"));
    ASSERT_TRUE(waitBar(&session, kit, expectedBar(kit, 0, none))) << barText(&session, kit);
    ASSERT_TRUE(e2eClickBar(&session, barSlot(&session, kit, "pedal")));
    ASSERT_TRUE(waitBar(&session, kit, expectedBar(kit, nodeIndex(kit, "pedal"), none))) << barText(&session, kit);
    ASSERT_TRUE(waitStill(&session));
    const E2eImage before = session.last;
    // The pedal's one paint button follows the bar's two buttons; it opens the image grid.
    ASSERT_TRUE(e2eClickButton(&session, e2eBarX + 2 * e2eBarStep, e2eBarY, e2eSmall));
    E2eImage picture;
    ASSERT_TRUE(e2eReadTga(folder + "textures/" + chosen, &picture));
    picture = e2eScaled(picture, e2eSmall, e2eSmall);
    int gx = -1, gy = -1;
    ASSERT_TRUE(e2eWaitUntil(&session, 10.0, [&](const E2eImage& shot) {
        for (int y = 482; y >= 0; y -= 74)
            for (int x = 54; x + e2eSmall <= e2eWidth; x += 74)
                if (e2eBestMatchNear(shot, x, y, picture, 1) > 0.9) {
                    gx = x, gy = y;
                    return true;
                }
        return false;
    })) << "the image grid did not show " << chosen;
    ASSERT_TRUE(e2eClickButton(&session, gx, gy, e2eSmall));
    ASSERT_TRUE(e2eWaitLine(&session, "Copying " + chosen, 10.0));
    EXPECT_TRUE(testReadFile(folder + GetParam().gripFile) == picked) << GetParam().gripFile << " does not hold " << chosen;
    EXPECT_EQ(kitFolderNames(&session), names);
    // The pedal is loaded again and drawn with the new picture (right of the grid's first column).
    const E2eRect right = {300, 150, e2eWidth - 300, e2eBarY - 150};
    EXPECT_TRUE(e2eWaitUntil(&session, 10.0, [&](const E2eImage& shot) { return e2eCountChanged(before, shot, right, 40) > 800; }))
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
    Kit kit = readKit(&session);
    const E2eImage menu = e2eUiImage(&session, "button_tsmo");
    ASSERT_TRUE(testWriteFile(savedStatePath(&session), stateRecord(kit, c.difficulty, builtOf(kit, {}))));
    ASSERT_TRUE(c.change(session.kitDir));
    const std::vector<std::string> outside = e2eListOutsideKit(&session);
    ASSERT_TRUE(e2eStartDisplay(&session));
    std::vector<bool> built(kit.tree.size(), false);
    if (c.smallScreen) {
        ASSERT_TRUE(startProgram(&session, kit, {"-iphone"}));
        ASSERT_TRUE(waitBar(&session, kit, expectedBar(kit, 0, built))) << barText(&session, kit);
    } else {
        ASSERT_TRUE(startProgram(&session, kit));
        ASSERT_TRUE(enterMain(&session, kit, built)) << barText(&session, kit);
    }
    if (c.buttonsShown)
        EXPECT_GT(e2eBestMatchNear(session.last, 10, 10, menu), 0.9);
    else
        EXPECT_LT(e2eBestMatchNear(session.last, 10, 10, menu), 0.5);
    const int pedal = nodeIndex(kit, "pedal");
    ASSERT_TRUE(e2eClickBar(&session, barSlot(&session, kit, "pedal")));
    if (c.difficulty > 0) {
        ASSERT_TRUE(waitBar(&session, kit, expectedBar(kit, pedal, built))) << barText(&session, kit);
        ASSERT_TRUE(waitAxes(&session, {0, 1}));
        std::string why;
        ASSERT_TRUE(e2eSnapAll(&session, {0, 1}, &why)) << why;
    }
    built[pedal] = true;
    ASSERT_TRUE(waitBar(&session, kit, expectedBar(kit, 0, built))) << barText(&session, kit);
    EXPECT_EQ(hex(testReadFile(savedStatePath(&session))), hex(stateRecord(kit, c.difficulty, built)));
    endRun(&session, outside);
}

INSTANTIATE_TEST_SUITE_P(E2e, MissingAssets, ::testing::ValuesIn(FolderCases),
                         [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

}  // namespace

// Bad kit data met by the real program: models the database names but the folder lacks, a database
// without a part line, duplicate ids, child counts that do not match their lines, ids that would
// leave the kit folder, cyclic and very deep child chains, lines of 5,000 characters, and kit and
// button images that are cut short, claim a huge size, or are real but too large. In every case
// the program starts (or ends with its two lines and exit code 1), shows the parts and buttons it
// could read (a white square where a picture could not be read), still places a part and glues it
// through clicks, ends on Esc with exit code 0, prints nothing that tells of a crash, and writes
// nothing beside the kit folder.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "helper_driver.h"
#include "helper_kit.h"
#include "testutil.h"
#include "tools/tgabytes.h"

namespace {

namespace fs = std::filesystem;

// ---- Changing the kit copy -------------------------------------------------------------------

std::string kitFile(const std::string& kit, const std::string& rel) { return kit + "/" + rel; }

bool removeFiles(const std::string& kit, const std::vector<std::string>& rels) {
    for (const std::string& rel : rels) {
        std::error_code ec;
        if (!fs::remove(kitFile(kit, rel), ec)) return false;
    }
    return true;
}

bool appendText(const std::string& path, const std::string& more) {
    std::string text = testReadFile(path);
    return !text.empty() && testWriteFile(path, text + more);
}

// A part line of database.tcl: the braced name, the id, twelve unread words, the child count.
std::string partLine(const std::string& name, const std::string& id, const std::string& count) {
    return "{ {" + name + "} " + id + " 0 0 0 0 0 0 0 0 0 0 0 0 " + count + " }\n";
}

// A child line of a .mod file: the child's name, no offset, the identity rotation and scale.
std::string childLine(const std::string& name) { return "child " + name + " 0 0 0 1 0 0 0 1 0 0 0 1 1 1 1\n"; }

bool setChildCount(const std::string& kit, const std::string& name, const std::string& id, const std::string& was,
                   const std::string& now) {
    return e2eReplaceInFile(kitFile(kit, "drummock/database.tcl"), partLine(name, id, was), partLine(name, id, now));
}

bool cutShort(const std::string& path, uintmax_t size) {
    std::error_code ec;
    fs::resize_file(path, size, ec);
    return !ec;
}

// Sets the width and height of the TGA header at the start of bytes.
void setTgaSize(std::string* bytes, int width, int height) {
    (*bytes)[12] = (char)(width & 255);
    (*bytes)[13] = (char)((width >> 8) & 255);
    (*bytes)[14] = (char)(height & 255);
    (*bytes)[15] = (char)((height >> 8) & 255);
}

// Rewrites the width and height of a TGA file's header; the pixel data stays as it was.
bool claimSize(const std::string& path, int width, int height) {
    std::string bytes = testReadFile(path);
    if (bytes.size() < 18) return false;
    setTgaSize(&bytes, width, height);
    return testWriteFile(path, bytes);
}

// A whole, readable 24-bit TGA of a grey gradient.
bool writeRealTga(const std::string& path, int width, int height) {
    return testWriteFile(path, tgaBytes24(width, height, [](int row, int column) {
                             return (unsigned)(((row + column) & 255) * 0x010101);
                         }));
}

// A whole 24-bit TGA, all black, written sparsely: the file is real and that large, the disk
// holds little of it.
bool writeBlackTga(const std::string& path, int width, int height) {
    std::string header = tgaBytes24(1, 1, [](int, int) { return 0u; }).substr(0, 18);
    setTgaSize(&header, width, height);
    return testWriteFile(path, header) && cutShort(path, 18 + (uintmax_t)width * height * 3);
}

// ---- The cases' changes ------------------------------------------------------------------------

bool removePartModels(const std::string& kit) {
    return removeFiles(kit, {"drummock/pedal.mod", "drummock/l_pedal.mod"});
}

bool removeUnbuiltModel(const std::string& kit) { return removeFiles(kit, {"drummock/l_stick.mod"}); }

bool removeRootAndAssemblyModels(const std::string& kit) {
    return removeFiles(kit, {"drummock/drummock.mod", "drummock/l_drummock.mod", "drummock/shell.mod",
                             "drummock/l_shell.mod"});
}

bool removeMoveHandle(const std::string& kit) { return removeFiles(kit, {"drummock/axis.mod"}); }

bool duplicatePartId(const std::string& kit) {
    return e2eReplaceInFile(kitFile(kit, "drummock/database.tcl"), partLine("Drum Stick", "stick", "0"),
                            partLine("Drum Stick", "pedal", "0"));
}

bool childTakesRootId(const std::string& kit) {
    return e2eReplaceInFile(kitFile(kit, "drummock/database.tcl"), partLine("Drum Stick", "stick", "0"),
                            partLine("Drum Stick", "drummock", "0"));
}

bool countBelowItsLines(const std::string& kit) { return setChildCount(kit, "Drum Shell", "shell", "3", "1"); }

bool countAboveItsLines(const std::string& kit) { return setChildCount(kit, "Drum Shell", "shell", "3", "5"); }

bool countsNegativeAndHuge(const std::string& kit) {
    return setChildCount(kit, "Drum Shell", "shell", "3", "-3") &&
           setChildCount(kit, "Cymbal Stand", "stand", "3", "99999999999");
}

// 5,000 nested lines, each declaring one child, hung under the root after its own children.
bool deepDatabase(const std::string& kit) {
    std::string lines;
    for (int i = 0; i < 5000; i++)
        lines += partLine("Level " + std::to_string(i), "level" + std::to_string(i), i + 1 < 5000 ? "1" : "0");
    return appendText(kitFile(kit, "drummock/database.tcl"), lines);
}

// Extra lines after the last child of the root, so each would join the root's bar were it taken;
// the first four name pictures that exist by the path they form.
bool idsLeavingTheFolder(const std::string& kit) {
    std::error_code ec;
    fs::create_directories(kitFile(kit, "drummock/vantu/parts"), ec);
    fs::copy_file(kitFile(kit, "drummock/vantu/pedal.tga"), kitFile(kit, "drummock/vantu/parts/pedal.tga"), ec);
    if (ec) return false;
    fs::copy_file(kitFile(kit, "drummock/vantu/stick.tga"), kitFile(kit, "drummock/vantu/parts/stick.tga"), ec);
    if (ec) return false;
    return appendText(kitFile(kit, "drummock/database.tcl"),
                      partLine("Up", "../vantu/pedal", "0") + partLine("Sub", "parts/pedal", "0") +
                          partLine("Back", "parts\\stick", "0") + partLine("Back Up", "..\\vantu\\stick", "0") +
                          partLine("Dots", "..", "0"));
}

// The stick's line padded to 5,000 characters, and a comment line as long whose second cut of
// 1,023 characters reads as a part line of its own.
bool longDatabaseLines(const std::string& kit) {
    std::string stick = partLine("Drum Stick", "stick", "0");
    std::string padded = stick.substr(0, stick.size() - 3);  // without " }\n"
    while (padded.size() < 4996) padded += " 0";
    padded += " }\n";
    std::string comment = "#" + std::string(1022, 'x') + partLine("Hidden", "pedal", "0");
    comment.pop_back();
    comment += " " + std::string(5000 - comment.size() - 1, 'x') + "\n";
    return e2eReplaceInFile(kitFile(kit, "drummock/database.tcl"), stick, padded) &&
           appendText(kitFile(kit, "drummock/database.tcl"), comment);
}

bool longModelLines(const std::string& kit) {
    std::string line = "1";
    while (line.size() < 5000) line += " 0.5";
    line += "\n";
    return e2eReplaceInFile(kitFile(kit, "drummock/pedal.mod"), "points\n", "points\n" + line) &&
           e2eReplaceInFile(kitFile(kit, "drummock/l_pedal.mod"), "points\n", "points\n" + line);
}

// a names b which names a, in both forms of two parts; a model naming itself, also in other case.
bool cyclicChildChains(const std::string& kit) {
    return appendText(kitFile(kit, "drummock/l_pedal.mod"), childLine("l_stick")) &&
           appendText(kitFile(kit, "drummock/l_stick.mod"), childLine("l_pedal")) &&
           appendText(kitFile(kit, "drummock/pedal.mod"), childLine("stick")) &&
           appendText(kitFile(kit, "drummock/stick.mod"), childLine("pedal")) &&
           appendText(kitFile(kit, "drummock/l_hoop.mod"), childLine("l_hoop")) &&
           appendText(kitFile(kit, "drummock/l_barrel.mod"), childLine("L_BARREL"));
}

// A chain of models without geometry of their own (so no load budget ends it), each naming the
// next once (linear) or twice (doubling).
bool writeChain(const std::string& kit, const std::string& prefix, int length, int childrenEach) {
    for (int i = 0; i < length; i++) {
        std::string text = "points\nnormals\n";
        for (int k = 0; k < childrenEach && i + 1 < length; k++)
            text += childLine(prefix + std::to_string(i + 1));
        if (!testWriteFile(kitFile(kit, "drummock/" + prefix + std::to_string(i) + ".mod"), text)) return false;
    }
    return true;
}

// 10,000 levels: loaded without a bound on the depth, the recursion would overflow the stack.
bool deepChildChain(const std::string& kit) {
    return writeChain(kit, "chain", 10000, 1) &&
           appendText(kitFile(kit, "drummock/l_pedal.mod"), childLine("chain0")) &&
           appendText(kitFile(kit, "drummock/pedal.mod"), childLine("chain0"));
}

// 40 levels of two children each: without a bound on the models one load makes, 2^40 of them.
bool doublingChildChain(const std::string& kit) {
    return writeChain(kit, "fan", 40, 2) && appendText(kitFile(kit, "drummock/l_stick.mod"), childLine("fan0")) &&
           appendText(kitFile(kit, "drummock/stick.mod"), childLine("fan0"));
}

bool partImageCutShort(const std::string& kit) { return cutShort(kitFile(kit, "drummock/vantu/pedal.tga"), 5000); }

// 60000 reads as a negative side; 16000 x 16000 is a size the reader takes, but not the file's.
bool partImagesClaimHugeSizes(const std::string& kit) {
    return claimSize(kitFile(kit, "drummock/vantu/pedal.tga"), 60000, 60000) &&
           claimSize(kitFile(kit, "drummock/vantu/stick.tga"), 16000, 16000);
}

// Whole and readable, but a side over the reader's limit: 7.9 MB.
bool partImageRealButTooLarge(const std::string& kit) {
    return writeRealTga(kitFile(kit, "drummock/vantu/pedal.tga"), 16385, 160);
}

bool rootImageCutShort(const std::string& kit) { return cutShort(kitFile(kit, "drummock/vantu/drummock.tga"), 100); }

bool splashCutShort(const std::string& kit) {
    return cutShort(kitFile(kit, "drummock/vantu/splash.tga"), 1000000);
}

bool splashClaimsHugeSize(const std::string& kit) {
    return claimSize(kitFile(kit, "drummock/vantu/splash.tga"), 60000, 60000);
}

bool splashRealButTooLarge(const std::string& kit) {
    return writeRealTga(kitFile(kit, "drummock/vantu/splash.tga"), 16385, 160);
}

// The splash drawn four times larger (4096 x 3072, 37.7 MB): a real image the window shows shrunk.
bool splashLargeButReadable(const std::string& kit) {
    std::string path = kitFile(kit, "drummock/vantu/splash.tga");
    E2eImage splash;
    if (!e2eReadTga(path, &splash)) return false;
    return testWriteFile(path, tgaBytes24(splash.width * 4, splash.height * 4, [&](int row, int column) {
                             const unsigned char* p = &splash.rgb[((size_t)(row / 4) * splash.width + column / 4) * 3];
                             return (unsigned)(p[0] << 16 | p[1] << 8 | p[2]);
                         }));
}

bool buttonImageCutShort(const std::string& kit) { return cutShort(kitFile(kit, "ui/buildmode.tga"), 3000); }

bool buttonImagesClaimHugeSizes(const std::string& kit) {
    return claimSize(kitFile(kit, "ui/button_tsmo.tga"), 60000, 60000) &&
           claimSize(kitFile(kit, "ui/button_rotate.tga"), 16000, 16000);
}

bool buttonImageRealButTooLarge(const std::string& kit) {
    return writeRealTga(kitFile(kit, "ui/button_rotate.tga"), 160, 16385);
}

bool smallButtonImagesBroken(const std::string& kit) {
    return cutShort(kitFile(kit, "ui64/buildmode.tga"), 3000) &&
           claimSize(kitFile(kit, "ui64/button_tsmo.tga"), 60000, 60000) &&
           writeRealTga(kitFile(kit, "ui64/button_rotate.tga"), 16385, 160);
}

// The pedal's texture as a real image of 11586 x 11586 (402 MB): more pixels than one model load
// may hold, so the pedal's model fails to load as a whole.
bool textureOverLoadBudget(const std::string& kit) {
    return writeBlackTga(kitFile(kit, "drummock/pedalgrip.tga"), 11586, 11586);
}

// ---- What a case expects -------------------------------------------------------------------------

enum StartScreen {
    ShowsSplash,       // the splash picture fills the window
    ShowsWhiteSplash,  // the splash could not be read: its button is a white square over the white page
    ShowsMain,         // device mode: the main screen at once
};

// A bar slot showing "white" is a button whose picture could not be read, drawn active; "" is no
// recognisable picture (nothing, or such a button drawn faded); else the node id whose kit image
// it shows.
struct BadKitCase {
    const char* name;
    bool (*change)(const std::string& kit);
    std::vector<std::string> args;
    StartScreen start;
    std::vector<std::string> rootBar;     // the root's bar, all its buttons (those past the sixth off screen)
    int slot;                             // the part placed, then glued
    std::vector<std::string> placingBar;  // the bar while it is placed
    std::vector<E2eRect> white;           // buttons of the main screen shown as white squares
    size_t nodes;                         // nodes of the tree read, as the saved state lists them (0: not saved)
    bool handlesApart = true;             // the handles stand apart, so those of x and y can be told
};

void PrintTo(const BadKitCase& c, std::ostream* out) { *out << c.name; }

const std::vector<std::string> SampleRootBar = {"drummock", "shell", "stand", "pedal", "stick"};
const std::vector<std::string> PlacingPedal = {"drummock", "pedal"};

const BadKitCase BadKitCases[] = {
    {"PartModelsMissing", removePartModels, {}, ShowsSplash, SampleRootBar, 3, PlacingPedal, {}, 11},
    {"UnbuiltModelMissing", removeUnbuiltModel, {}, ShowsSplash, SampleRootBar, 4, {"drummock", "stick"}, {}, 11},
    {"RootAndAssemblyModelsMissing", removeRootAndAssemblyModels, {}, ShowsSplash, SampleRootBar, 3, PlacingPedal, {},
     11},
    // No move handle, so no handle distance: all six handles stand on one point, over each other.
    {"MoveHandleMissing", removeMoveHandle, {}, ShowsSplash, SampleRootBar, 3, PlacingPedal, {}, 11, false},
    {"DuplicatePartIds", duplicatePartId, {}, ShowsSplash, {"drummock", "shell", "stand", "pedal", "pedal"}, 4,
     PlacingPedal, {}, 11},
    {"ChildTakesTheRootsId", childTakesRootId, {}, ShowsSplash, {"drummock", "shell", "stand", "pedal", "drummock"}, 3,
     PlacingPedal, {}, 11},
    // The shell declares 1: its second and third lines go to the root, which ends with extra children.
    {"ChildCountBelowItsLines", countBelowItsLines, {}, ShowsSplash,
     {"drummock", "shell", "head", "hoop", "stand", "pedal", "stick"}, 2, {"drummock", "head"}, {}, 11},
    // The shell declares 5: the stand and the pedal join it, the root keeps the stick only.
    {"ChildCountAboveItsLines", countAboveItsLines, {}, ShowsSplash, {"drummock", "shell", "stick"}, 2,
     {"drummock", "stick"}, {}, 11},
    // The shell declares -3 (no children: its parts go to the root), the stand more than fit in 32 bits.
    {"ChildCountsNegativeAndHuge", countsNegativeAndHuge, {}, ShowsSplash,
     {"drummock", "shell", "barrel", "head", "hoop", "stand"}, 2, {"drummock", "barrel"}, {}, 11},
    // More nodes than the saved state holds: nothing to compare it with (0).
    {"DeepDatabase", deepDatabase, {}, ShowsSplash, {"drummock", "shell", "stand", "pedal", "stick", ""}, 3,
     PlacingPedal, {}, 0},
    {"IdsLeavingTheFolder", idsLeavingTheFolder, {}, ShowsSplash, SampleRootBar, 3, PlacingPedal, {}, 11},
    {"LongDatabaseLines", longDatabaseLines, {}, ShowsSplash, {"drummock", "shell", "stand", "pedal"}, 3, PlacingPedal,
     {}, 10},
    {"LongModelLines", longModelLines, {}, ShowsSplash, SampleRootBar, 3, PlacingPedal, {}, 11},
    {"CyclicChildChains", cyclicChildChains, {}, ShowsSplash, SampleRootBar, 3, PlacingPedal, {}, 11},
    {"DeepChildChain", deepChildChain, {}, ShowsSplash, SampleRootBar, 3, PlacingPedal, {}, 11},
    {"DoublingChildChain", doublingChildChain, {}, ShowsSplash, SampleRootBar, 4, {"drummock", "stick"}, {}, 11},
    {"PartImageCutShort", partImageCutShort, {}, ShowsSplash, {"drummock", "shell", "stand", "", "stick"}, 3,
     {"drummock", "white"}, {}, 11},
    {"PartImagesClaimHugeSizes", partImagesClaimHugeSizes, {}, ShowsSplash, {"drummock", "shell", "stand", "", ""}, 4,
     {"drummock", "white"}, {}, 11},
    {"PartImageRealButTooLarge", partImageRealButTooLarge, {}, ShowsSplash, {"drummock", "shell", "stand", "", "stick"},
     3, {"drummock", "white"}, {}, 11},
    // The root's own button is active in its bar (white there), an ancestor faded in a part's.
    {"RootImageCutShort", rootImageCutShort, {}, ShowsSplash, {"white", "shell", "stand", "pedal", "stick"}, 3,
     {"", "pedal"}, {}, 11},
    {"SplashCutShort", splashCutShort, {}, ShowsWhiteSplash, SampleRootBar, 3, PlacingPedal, {}, 11},
    {"SplashClaimsHugeSize", splashClaimsHugeSize, {}, ShowsWhiteSplash, SampleRootBar, 3, PlacingPedal, {}, 11},
    {"SplashRealButTooLarge", splashRealButTooLarge, {}, ShowsWhiteSplash, SampleRootBar, 3, PlacingPedal, {}, 11},
    {"SplashLargeButReadable", splashLargeButReadable, {}, ShowsSplash, SampleRootBar, 3, PlacingPedal, {}, 11},
    {"ButtonImageCutShort", buttonImageCutShort, {}, ShowsSplash, SampleRootBar, 3, PlacingPedal, {{10, 630, 128, 128}},
     11},
    // The menu button and the rotate button (active at the start).
    {"ButtonImagesClaimHugeSizes", buttonImagesClaimHugeSizes, {}, ShowsSplash, SampleRootBar, 3, PlacingPedal,
     {{10, 10, 128, 128}, {610, 10, 128, 128}}, 11},
    {"ButtonImageRealButTooLarge", buttonImageRealButTooLarge, {}, ShowsSplash, SampleRootBar, 3, PlacingPedal,
     {{610, 10, 128, 128}}, 11},
    // Device mode with the small button images: the mode, menu and rotate buttons.
    {"SmallButtonImagesBroken", smallButtonImagesBroken, {"-iphone"}, ShowsMain, SampleRootBar, 3, PlacingPedal,
     {{10, 630, 128, 128}, {10, 10, 128, 128}, {610, 10, 128, 128}}, 11},
    {"TextureOverLoadBudget", textureOverLoadBudget, {}, ShowsSplash, SampleRootBar, 3, PlacingPedal, {}, 11},
};

// ---- Reading the screen --------------------------------------------------------------------------

const char* const SampleIds[] = {"drummock", "shell", "barrel", "head", "hoop", "stand",
                                 "base",     "post",  "cymbal", "pedal", "stick"};

// Pictures of the sample kit as built, never of the changed copy.
E2eImage sampleImage(const std::string& rel) {
    E2eImage image;
    e2eReadTga(std::string(VANTU_KIT_DIR) + "/" + rel, &image);
    return image;
}

const std::vector<E2eImage>& nodePictures() {
    static std::vector<E2eImage> pictures;
    if (pictures.empty())
        for (const char* id : SampleIds) pictures.push_back(sampleImage(std::string("drummock/vantu/") + id + ".tga"));
    return pictures;
}

const double MinMatch = 0.45, MinLead = 0.1;

bool isWhite(const E2eImage& screen, E2eRect r) {
    return e2eCountNear(screen, r, {255, 255, 255}, 12) > r.w * r.h * 9 / 10;
}

// Correlation of each kit picture with bar slot k, best first: (score, index) pairs.
std::vector<std::pair<double, int>> slotScores(const E2eImage& screen, int k) {
    std::vector<std::pair<double, int>> scores;
    for (size_t i = 0; i < nodePictures().size(); i++)
        scores.push_back({e2eBestMatchNear(screen, e2eBarX + e2eBarStep * k, e2eBarY, nodePictures()[i], 2), (int)i});
    std::sort(scores.rbegin(), scores.rend());
    return scores;
}

std::string slotShows(const E2eImage& screen, int k) {
    if (isWhite(screen, {e2eBarX + e2eBarStep * k, e2eBarY, e2eBig, e2eBig})) return "white";
    std::vector<std::pair<double, int>> scores = slotScores(screen, k);
    // A faded button over a busy part of the scene correlates less, but still stands out.
    if (scores[0].first > MinMatch && scores[0].first - scores[1].first > MinLead) return SampleIds[scores[0].second];
    return "";
}

// The six slots the window shows.
std::vector<std::string> barShows(const E2eImage& screen) {
    std::vector<std::string> ids;
    for (int k = 0; k < 6; k++) ids.push_back(slotShows(screen, k));
    return ids;
}

std::vector<std::string> firstSix(std::vector<std::string> ids) {
    ids.resize(6);
    return ids;
}

// The bar as read from the last screenshot, with each slot's two best matches.
std::string barText(const E2eSession* s) {
    std::string out = e2eIdsText(barShows(s->last)) + ", best matches";
    for (int k = 0; k < 6; k++) {
        std::vector<std::pair<double, int>> scores = slotScores(s->last, k);
        char line[96];
        snprintf(line, sizeof line, " [%s %.2f, %s %.2f]", SampleIds[scores[0].second], scores[0].first,
                 SampleIds[scores[1].second], scores[1].first);
        out += line;
    }
    return out;
}

bool waitBar(E2eSession* s, const std::vector<std::string>& bar, double seconds = 20.0) {
    std::vector<std::string> want = firstSix(bar);
    return e2eWaitUntil(s, seconds, [&](const E2eImage& shot) { return barShows(shot) == want; });
}

bool splashShown(const E2eImage& screen) {
    static const E2eImage splash = e2eScaled(sampleImage("drummock/vantu/splash.tga"), 256, 192);
    return e2eDiffAt(e2eScaled(screen, 256, 192), 0, 0, splash) < 10.0;
}

// Opens the menu and presses "diff0" once it has flown into its place (148, 10).
bool restartAtDifficultyZero(E2eSession* s) {
    if (!e2eClickButton(s, 10, 10)) return false;
    E2eImage button = sampleImage("ui/button_restart_d0.tga");
    bool shown =
        e2eWaitUntil(s, e2eWaitSeconds, [&](const E2eImage& shot) { return e2eBestMatchNear(shot, e2eBarX, 10, button) > 0.9; });
    return shown && e2eClickButton(s, e2eBarX, 10);
}

// For a failed wait: whether the program still runs, or its exit code (128 + signal when killed),
// and any signs of a crash.
std::string programState(E2eSession* s) {
    std::string state = e2eWaitExit(s, 0.0) ? "the program ended with code " + std::to_string(s->exitCode)
                                            : "the program runs";
    std::string signs = e2eCrashSigns(s);
    return signs.empty() ? state : state + "; " + signs;
}

// The saved state a glue wrote: version 1, a matching checksum, difficulty 0, one flag per node.
void expectSavedState(const E2eSession* s, size_t nodes, int built) {
    std::string bytes = e2eSavedState(s);
    ASSERT_EQ(bytes.size(), nodes + 3) << "saved state of " << bytes.size() << " bytes";
    unsigned sum = 0;
    int flags = 0;
    for (size_t i = 2; i < bytes.size(); i++) sum += (unsigned char)bytes[i];
    for (size_t i = 3; i < bytes.size(); i++) flags += bytes[i] != 0;
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ((unsigned char)bytes[1], sum & 255);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_EQ(flags, built);
}

// ---- The runs ------------------------------------------------------------------------------------

class BadKit : public E2eTest, public ::testing::WithParamInterface<BadKitCase> {};

TEST_P(BadKit, StartsShowsWhatItCanAndKeepsWorking) {
    const BadKitCase& c = GetParam();
    ASSERT_TRUE(e2eMakeKitCopy(&session));
    ASSERT_TRUE(c.change(session.kitDir)) << "the kit copy could not be changed";
    ASSERT_TRUE(e2eStartDisplay(&session));
    const std::vector<std::string> outside = e2eListOutsideKit(&session);
    ASSERT_TRUE(e2eStartProgram(&session, c.args));

    if (c.start != ShowsMain) {
        bool shown = e2eWaitUntil(&session, 30.0, [&](const E2eImage& shot) {
            return c.start == ShowsSplash ? splashShown(shot) : isWhite(shot, {0, 0, e2eWidth, e2eHeight});
        });
        ASSERT_TRUE(shown) << (c.start == ShowsSplash ? "the splash" : "the white splash") << " did not appear; "
                           << programState(&session);
        ASSERT_TRUE(e2eClick(&session, 512, 384));
    }
    ASSERT_TRUE(waitBar(&session, c.rootBar)) << "root bar " << barText(&session) << "; " << programState(&session);
    for (const E2eRect& r : c.white)
        EXPECT_TRUE(isWhite(session.last, r)) << "no white square at " << r.x << ", " << r.y;

    // Placing at the start's difficulty 2: the part's bar, and handles along x and y (those of one
    // axis may lie outside the window or under a button when the part is long).
    ASSERT_TRUE(e2eClickBar(&session, c.slot));
    ASSERT_TRUE(waitBar(&session, c.placingBar))
        << "placing bar " << barText(&session) << "; " << programState(&session);
    std::vector<int> axes;
    if (c.handlesApart) {
        EXPECT_TRUE(e2eWaitUntil(&session, e2eWaitSeconds, [&](const E2eImage&) {
            axes = e2eAxesShown(&session);
            return !axes.empty() && axes.back() <= 1;
        })) << "handles of " << axes.size() << " axes, the last " << (axes.empty() ? -1 : axes.back());
    }

    // Difficulty 0: the next part chosen starts in place and is glued at once.
    ASSERT_TRUE(restartAtDifficultyZero(&session)) << "the restart button did not appear";
    ASSERT_TRUE(waitBar(&session, c.rootBar))
        << "root bar after the restart " << barText(&session) << "; " << programState(&session);
    ASSERT_TRUE(e2eClickBar(&session, c.slot));
    std::vector<std::string> after = c.rootBar;
    after.erase(after.begin() + c.slot);
    ASSERT_TRUE(waitBar(&session, after))
        << "bar after the glue " << barText(&session) << "; " << programState(&session);
    if (c.nodes > 0) expectSavedState(&session, c.nodes, 1);

    ASSERT_TRUE(e2eKey(&session, "Escape"));
    ASSERT_TRUE(e2eWaitExit(&session, e2eWaitSeconds)) << "the program did not end on Esc";
    EXPECT_EQ(session.exitCode, 0);
    EXPECT_EQ(e2eCrashSigns(&session), "");
    EXPECT_EQ(e2eListOutsideKit(&session), outside);
}

INSTANTIATE_TEST_SUITE_P(E2e, BadKit, ::testing::ValuesIn(BadKitCases),
                         [](const ::testing::TestParamInfo<BadKitCase>& info) { return info.param.name; });

// ---- Kits without a part line to read ---------------------------------------------------------------------------

bool databaseWithoutPartLine(const std::string& kit) {
    return testWriteFile(kitFile(kit, "drummock/database.tcl"),
                         "# Drummock: no parts yet\nset kit Drummock\nset version 1\n{}\n{\n");
}

bool emptyDatabase(const std::string& kit) { return testWriteFile(kitFile(kit, "drummock/database.tcl"), ""); }

// Every part line is refused: ids that would leave the folder, and a root line too long.
bool everyPartLineRefused(const std::string& kit) {
    std::string root = partLine("Drummock", "drummock", "4");
    root.pop_back();
    return testWriteFile(kitFile(kit, "drummock/database.tcl"),
                         root + std::string(5000, ' ') + "\n" + partLine("Shell", "../shell", "0") +
                             partLine("Stand", "/stand", "0") + partLine("Pedal", "parts\\pedal", "0"));
}

// A reader that opened it would wait for a writer for ever.
bool databaseIsAFifo(const std::string& kit) {
    std::string path = kitFile(kit, "drummock/database.tcl");
    std::error_code ec;
    return fs::remove(path, ec) && mkfifo(path.c_str(), 0644) == 0;
}

struct NoPartCase {
    const char* name;
    bool (*change)(const std::string& kit);
};

void PrintTo(const NoPartCase& c, std::ostream* out) { *out << c.name; }

class NoPart : public E2eTest, public ::testing::WithParamInterface<NoPartCase> {};

TEST_P(NoPart, PrintsTheTwoLinesAndExitsWithOne) {
    ASSERT_TRUE(e2eMakeKitCopy(&session));
    ASSERT_TRUE(GetParam().change(session.kitDir));
    ASSERT_TRUE(e2eStartDisplay(&session));
    const std::vector<std::string> outside = e2eListOutsideKit(&session);
    ASSERT_TRUE(e2eStartProgram(&session));
    ASSERT_TRUE(e2eWaitExit(&session, e2eWaitSeconds)) << "the program kept running";
    EXPECT_EQ(session.exitCode, 1);
    std::vector<std::string> lines = e2eOutputLines(&session);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[7], "Drummock data files are not found...");
    EXPECT_EQ(lines[8], "./drummock/database.tcl");
    EXPECT_EQ(e2eCrashSigns(&session), "");
    EXPECT_EQ(e2eListOutsideKit(&session), outside);
}

INSTANTIATE_TEST_SUITE_P(E2e, NoPart,
                         ::testing::Values(NoPartCase{"NoPartLine", databaseWithoutPartLine},
                                           NoPartCase{"EmptyDatabase", emptyDatabase},
                                           NoPartCase{"EveryPartLineRefused", everyPartLineRefused},
                                           NoPartCase{"DatabaseIsAFifo", databaseIsAFifo}),
                         [](const ::testing::TestParamInfo<NoPartCase>& info) { return info.param.name; });

}  // namespace

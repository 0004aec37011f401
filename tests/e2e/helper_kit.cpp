/*
 * Drives a running program through its session and judges it by screenshots and files, with an
 * E2eKit snapshot as the reference. The snapshot comes first; e2eStartKit then brings up the first
 * screen and e2eEnterMain leaves the splash for the main bar. Steps that wait poll with
 * e2eWaitUntil and a condition on the screenshot, and pressing follows only once the awaited
 * picture is in place. e2eBarSlot, e2eBarText and e2eAxesShown take no screenshot themselves but
 * read s->last, so their answer is as old as the last wait. The state and file helpers work on
 * plain bytes.
 */
#include "helper_kit.h"

#include <algorithm>

#include "testutil.h"

namespace {

// The kit's splash, as read with the kit, fills the window.
bool splashShown(const E2eKit& kit, const E2eImage& screen) {
    return e2eDiffAt(e2eScaled(screen, 256, 192), 0, 0, kit.splash) < 10.0;
}

}  // namespace

// ---- The kit and its bar ------------------------------------------------------------------------

E2eKit e2eKitRead(const E2eSession* s) {
    E2eKit kit;
    kit.tree = e2eReadTree(s);
    // Pictures are derived from the tree just read, so both share one index: pictures[i] belongs
    // to tree[i].
    kit.pictures = e2eNodePictures(s, kit.tree);
    kit.splash = e2eScaled(e2eKitImage(s, "splash"), 256, 192);
    return kit;
}

int e2eNodeIndex(const E2eKit& kit, const std::string& id) {
    // With duplicate ids the first node in tree order wins.
    for (size_t i = 0; i < kit.tree.size(); i++)
        if (kit.tree[i].id == id) return (int)i;
    return -1;
}

std::vector<std::string> e2eExpectedBar(const E2eKit& kit, int node, const std::vector<bool>& built) {
    std::vector<std::string> ids;
    // Walking up meets the nearest parent first, so each id goes in at the front to leave the root
    // leftmost.
    for (int a = kit.tree[node].parent; a >= 0; a = kit.tree[a].parent) ids.insert(ids.begin(), kit.tree[a].id);
    ids.push_back(kit.tree[node].id);
    // built is indexed by tree position and needs an entry for each child looked up here.
    for (int c : kit.tree[node].children)
        if (!built[c]) ids.push_back(kit.tree[c].id);
    // A root with four unbuilt children gives five ids and one "" is added; with seven children
    // the last two of eight are dropped.
    ids.resize(6);
    return ids;
}

bool e2eWaitBar(E2eSession* s, const E2eKit& kit, const std::vector<std::string>& ids, double seconds) {
    return e2eWaitUntil(s, seconds, [&](const E2eImage& shot) { return e2eBarIds(shot, kit.tree, kit.pictures) == ids; });
}

int e2eBarSlot(E2eSession* s, const E2eKit& kit, const std::string& id) {
    std::vector<std::string> ids = e2eBarIds(s->last, kit.tree, kit.pictures);
    auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() ? -1 : (int)(it - ids.begin());
}

std::string e2eIdsText(const std::vector<std::string>& ids) {
    std::string text;
    for (const std::string& id : ids) text += "[" + id + "]";
    return text;
}

std::string e2eBarText(E2eSession* s, const E2eKit& kit) {
    return e2eIdsText(e2eBarIds(s->last, kit.tree, kit.pictures));
}

// ---- Screens ------------------------------------------------------------------------------------

bool e2eStartKit(E2eSession* s, const E2eKit& kit, const std::vector<std::string>& args) {
    if (!e2eStartProgram(s, args)) return false;
    // Only the first argument is examined, and only for its "-i" prefix.
    bool device = !args.empty() && args[0].rfind("-i", 0) == 0;
    if (device && kit.pictures.empty()) return false;
    return e2eWaitUntil(s, 30.0, [&](const E2eImage& shot) {
        return device ? e2eBarShows(shot, 0, kit.pictures[0]) : splashShown(kit, shot);
    });
}

bool e2eEnterMain(E2eSession* s, const E2eKit& kit, const std::vector<bool>& built) {
    if (kit.tree.empty()) return false;
    // e2eExpectedBar indexes the flags by node, so an empty list is first widened to one false per
    // node.
    std::vector<bool> progress = built.empty() ? std::vector<bool>(kit.tree.size(), false) : built;
    return e2eClick(s, 512, 384) && e2eWaitBar(s, kit, e2eExpectedBar(kit, 0, progress));
}

bool e2eRestartAt(E2eSession* s, int difficulty) {
    if (!e2eClickButton(s, 10, 10)) return false;
    // Difficulty 2 gives x = 148 + 2 * 138 = 424.
    int x = e2eBarX + e2eBarStep * difficulty;
    E2eImage button = e2eUiImage(s, "button_restart_d" + std::to_string(difficulty));
    // This measure is a difference, so lower is better, unlike the match scores compared with 0.9
    // elsewhere.
    if (!e2eWaitUntil(s, e2eWaitSeconds, [&](const E2eImage& shot) { return e2eBestDiffNear(shot, x, 10, button) < 12.0; }))
        return false;
    return e2eClickButton(s, x, 10);
}

bool e2eChooseMode(E2eSession* s, const std::string& mode) {
    if (!e2eClickButton(s, 10, e2eBarY)) return false;
    int y = e2eBarY - (mode == "paint" ? 1 : 2) * e2eBarStep;
    E2eImage button = e2eUiImage(s, mode + "mode");
    // The other modes slide in from the right.
    if (!e2eWaitUntil(s, e2eWaitSeconds, [&](const E2eImage& shot) { return e2eBestMatchNear(shot, 10, y, button) > 0.9; }))
        return false;
    return e2eClickButton(s, 10, y);
}

bool e2ePickGridImage(E2eSession* s, const std::string& path, std::string* why) {
    E2eImage picture;
    if (!e2eReadTga(path, &picture)) {
        *why = "cannot read " + path;
        return false;
    }
    E2eImage small = e2eScaled(picture, e2eSmall, e2eSmall);
    int x = -1, y = -1;
    bool shown = e2eWaitUntil(s, e2eWaitSeconds, [&](const E2eImage& shot) {
        // Rows are tried from the bottom up, y = 482, 408 and so on to 38, and columns only while
        // a whole small button fits the width.
        for (int gy = 482; gy >= 0; gy -= 74)
            for (int gx = 54; gx + e2eSmall <= e2eWidth; gx += 74)
                if (e2eBestMatchNear(shot, gx, gy, small, 1) > 0.9) {
                    // The position leaves the lambda by reference; x and y stay -1 unless the wait
                    // succeeds.
                    x = gx, y = gy;
                    return true;
                }
        return false;
    });
    if (!shown) {
        *why = "the image grid did not show " + path;
        return false;
    }
    if (!e2eClickButton(s, x, y, e2eSmall)) {
        *why = "cannot press the grid's button";
        return false;
    }
    return true;
}

bool e2eWaitStill(E2eSession* s, E2eRect r, double seconds) {
    E2eImage previous;
    return e2eWaitUntil(s, seconds, [&](const E2eImage& shot) {
        // The first screenshot has nothing to compare with, so at least two are needed. A count
        // under 20 still passes as still.
        bool still = previous.width > 0 && e2eCountChanged(previous, shot, r, 8) < 20;
        previous = shot;
        return still;
    });
}

// ---- Axis handles -------------------------------------------------------------------------------

std::vector<int> e2eAxesShown(E2eSession* s) {
    std::vector<int> axes;
    // Axes are collected in ascending order, so the list given to e2eWaitAxes must be ascending
    // too: {1, 0} would never match.
    for (int a = 0; a < 3; a++)
        if (e2eFindHandles(s, s->last, a).count > 0) axes.push_back(a);
    return axes;
}

bool e2eWaitAxes(E2eSession* s, const std::vector<int>& axes, double seconds) {
    // The screenshot parameter is ignored because e2eAxesShown reads s->last, which the wait must
    // have refreshed.
    return e2eWaitUntil(s, seconds, [&](const E2eImage&) { return e2eAxesShown(s) == axes; });
}

// ---- Saved state --------------------------------------------------------------------------------

std::string e2eStatePath(const E2eSession* s) { return s->kitDir + "/drummock/saved_state.dat"; }

std::string e2eSavedState(const E2eSession* s) { return testReadFile(e2eStatePath(s)); }

std::string e2eWithChecksum(std::string bytes) {
    unsigned sum = 0;
    // The sum skips the version and the checksum byte itself: {1, 0, 2, 1, 0, 1} sums to 4, stored
    // in byte 1. The cast keeps bytes above 127 from counting as negative.
    for (size_t i = 2; i < bytes.size(); i++) sum += (unsigned char)bytes[i];
    if (bytes.size() > 1) bytes[1] = (char)(sum & 255);
    return bytes;
}

std::string e2eStateRecord(const E2eKit& kit, int difficulty, const std::vector<bool>& built) {
    std::string bytes = {1, 0, (char)difficulty};
    // built is in tree order but the flags are written in post-order, so the index goes through
    // e2ePostOrder.
    for (int i : e2ePostOrder(kit.tree)) bytes += (char)(built[i] ? 1 : 0);
    return e2eWithChecksum(bytes);
}

std::string e2eBytesText(const std::string& bytes) {
    std::string out;
    // Taking each byte as unsigned prints 200 as 200, not -56.
    for (unsigned char c : bytes) out += std::to_string(c) + " ";
    return out;
}

// ---- Files and the console ----------------------------------------------------------------------

bool e2eReplaceInFile(const std::string& path, const std::string& from, const std::string& to) {
    std::string text = testReadFile(path);
    size_t at = text.find(from);
    if (at == std::string::npos) return false;
    // The search resumes after the inserted text, so a replacement that contains from, such as
    // "points\n" followed by a new line, is not replaced again. from must not be empty.
    for (; at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
    return testWriteFile(path, text);
}

std::string e2eCrashSigns(const E2eSession* s) {
    static const char* const signs[] = {"Sanitizer",   "runtime error", "Segmentation",   "Aborted",  "terminate called",
                                        "core dumped", "double free",   "stack smashing", "corrupted", "Assertion"};
    std::string err = testReadFile(s->errPath), found;
    // Matching is case-sensitive, and signs are listed in the order of the table, not of the
    // output.
    for (const char* sign : signs)
        if (err.find(sign) != std::string::npos) found += std::string(found.empty() ? "" : ", ") + sign;
    return found.empty() ? "" : found + " in:\n" + err;
}

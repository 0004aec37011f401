// What the end-to-end tests know about the sample kit on screen and on disk: its parts tree and
// pictures read from the copy, the bar a user expects for a node and waits for it, the main
// screen's menus, the axis handles shown, the saved-state record, an edit of the copy's files
// and the signs of a crash in the program's stderr.
// Built on helper_driver: every wait has a deadline and reads the screen again.
#pragma once

#include <string>
#include <vector>

#include "helper_driver.h"

struct E2eKit;

// ---- The kit and its bar ------------------------------------------------------------------------

// Reads the parts tree, the node pictures and the splash of the copy as it is now: read before a
// test changes the copy, they are what the program should still show.
E2eKit e2eKitRead(const E2eSession* s);
// The index of the node with that id in the tree, or -1.
int e2eNodeIndex(const E2eKit& kit, const std::string& id);
// The bar a user expects for a node: its ancestors from the root, the node, its unbuilt children,
// cut or padded with "" to the six buttons the window shows.
std::vector<std::string> e2eExpectedBar(const E2eKit& kit, int node, const std::vector<bool>& built);
// Takes screenshots until the bar shows those ids; false when seconds pass first.
bool e2eWaitBar(E2eSession* s, const E2eKit& kit, const std::vector<std::string>& ids, double seconds = e2eWaitSeconds);
// The bar button of a node in the last screenshot (its index in the bar), or -1.
int e2eBarSlot(E2eSession* s, const E2eKit& kit, const std::string& id);
// Ids as "[a][b][]..." for failure messages; e2eBarText gives the bar of the last screenshot so.
std::string e2eIdsText(const std::vector<std::string>& ids);
std::string e2eBarText(E2eSession* s, const E2eKit& kit);

// ---- Screens ------------------------------------------------------------------------------------

// Starts the program in the copy and waits for its first screen: the splash as read with the kit,
// or with a device option ("-ipad", "-iphone") the main screen's bar with the root's picture.
bool e2eStartKit(E2eSession* s, const E2eKit& kit, const std::vector<std::string>& args = {});
// Leaves the splash by a click and waits for the root's bar of that progress (empty: nothing
// built). false for an empty tree.
bool e2eEnterMain(E2eSession* s, const E2eKit& kit, const std::vector<bool>& built = {});
// Opens the menu and presses the restart button of a difficulty (0 to 3, at 148 + 138 k, 10) once
// it has flown into its place.
bool e2eRestartAt(E2eSession* s, int difficulty);
// Presses the mode button at the bottom left, which brings the other modes in above it, then the
// mode's button: "paint" one row above, "play" two rows above.
bool e2eChooseMode(E2eSession* s, const std::string& mode);
// Waits until paint mode's image grid (small buttons 74 pixels apart in rows above the bar) shows
// the picture of a TGA file and presses its button. false with a reason.
bool e2ePickGridImage(E2eSession* s, const std::string& path, std::string* why);
// Takes screenshots until two in a row show the rectangle alike.
bool e2eWaitStill(E2eSession* s, E2eRect r, double seconds = e2eWaitSeconds);

// ---- Axis handles -------------------------------------------------------------------------------

// The axes (0 x, 1 y, 2 z) whose handles the last screenshot shows; one of a pair may lie outside
// the window or under a button, and a handle faded over a coloured part may not be told from it:
// an axis whose sticky button shows at the top right (shown for the axes not in place while a part
// is placed, as the handles are) counts as shown too.
std::vector<int> e2eAxesShown(E2eSession* s);
// Takes screenshots until exactly those axes show handles.
bool e2eWaitAxes(E2eSession* s, const std::vector<int>& axes, double seconds = e2eWaitSeconds);

// ---- Saved state --------------------------------------------------------------------------------

// The copy's saved_state.dat, and what it holds ("" when there is none).
std::string e2eStatePath(const E2eSession* s);
std::string e2eSavedState(const E2eSession* s);
// Sets byte 1 to the low byte of the sum of the bytes after it (records of under two bytes stay).
std::string e2eWithChecksum(std::string bytes);
// The record a save writes: version 1, the checksum, the difficulty, one flag per node in
// post-order.
std::string e2eStateRecord(const E2eKit& kit, int difficulty, const std::vector<bool>& built);
// Bytes as decimal numbers, each followed by a space, for comparing records readably.
std::string e2eBytesText(const std::string& bytes);

// ---- Files and the console ----------------------------------------------------------------------

// Replaces every occurrence of from in the file; false when there is none (the edit would not
// change the kit) or the file cannot be written.
bool e2eReplaceInFile(const std::string& path, const std::string& from, const std::string& to);
// The signs of a crash or of memory misuse in the program's stderr with the whole of it, or "".
std::string e2eCrashSigns(const E2eSession* s);

// ---- Records ------------------------------------------------------------------------------------

struct E2eKit {
    std::vector<E2eNode> tree;
    std::vector<E2eImage> pictures;  // the kit image of each node, in tree order
    E2eImage splash;                 // the splash picture scaled to 256 x 192
};

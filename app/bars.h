// The bottom bars: the build bar (a node's ancestors, the node, its children and a glue tick), the
// interim bar with the kit icon, the mode buttons every bottom bar carries, and the one place that
// decides which bottom bar shows. The options and play bars and paint's buttons are built by the
// modules above, which start-up hands over (AppCalls).
#pragma once

#include <cstdint>

struct PartNode;
struct VantuPanel;

// Shows the bottom bar of that kind (BottomBarKind): BarBuild the build bar of node (NULL: the last
// one asked for), or the options or play bar when the kit is finished; BarOptions the options bar;
// BarPlay the play bar; anything else nothing.
void barsShow(int32_t kind, PartNode* node);
// Appends paint's buttons of the part being painted to the bar that shows.
void barsShowTextures();
// Adds the three mode buttons ("build", "paint", "play"), the current one at the bottom left.
void barsAddModeButtons(VantuPanel* panel);
// Closes the menu, ends placing and shows the interim bar (mode buttons and the kit icon).
void barsShowKitIconBar();
// Callback of the interim bar's kit icon: nothing.
void barsOnKitIcon(const char* name);
// Creates the panel "bottom" at the bar's row, replacing any, with the layout's margin.
VantuPanel* barsNewBottomPanel(int x, int y, int width, int height);

// ---- Wiring: for the application's reset -----------------------------------------------------

struct BarsRecord {
    PartNode* lastBarNode;  // the node of the last build bar asked for
};

// Forgets the last bar's node.
void barsReset();

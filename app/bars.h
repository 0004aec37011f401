// The bottom bars: the build bar (a node's ancestors, the node, its children and a glue tick), the
// interim bar with the kit icon, and the mode buttons every bottom bar carries.
#pragma once

struct PartNode;
struct VantuPanel;

// Adds the three mode buttons ("build", "paint", "play"), the current one at the bottom left.
void uiAddModeButtons(VantuPanel* panel);
// Closes the menu, ends placing and shows the interim bar (mode buttons and the kit icon).
void uiShowKitIconBar();
// Callback of the interim bar's kit icon: nothing.
void uiOnKitIcon(const char* name);
// Shows the build bar of node (NULL: the last one asked for), or the options or play bar for the
// finished kit.
void buildShowBar(PartNode* node);
// Callback of every part button: opens or places the node of that id.
void buildOnPartButton(const char* name);
// Creates the panel "bottom" at the bar's row, replacing any, with the layout's margin.
VantuPanel* uiNewBottomPanel(int x, int y, int width, int height);
// Forgets the last bar's node (tests).
void barsReset();

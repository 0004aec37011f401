// The bottom bars.
#include "app/bars.h"

#include <cstring>

#include "app/actions.h"
#include "app/build.h"
#include "app/options.h"
#include "app/paint.h"
#include "app/parts.h"
#include "app/screens.h"
#include "app/sound.h"
#include "app/state.h"
#include "toolkit/panel.h"
#include "toolkit/widgetdraw.h"

namespace {

// The node of the last build bar asked for.
PartNode* lastBarNode;

// The node's id serves as the widget name, which buildOnPartButton turns back into the node with
// partsFind. The node also remembers its newest button.
VantuWidget* newBarButton(VantuPanel* panel, PartNode* node, int x, int y, int size, float alpha) {
    VantuWidget* w = vantuNewButton(panel, node->id, x, y, 0, size, size, pathKitImage(node->id),
                                    nullptr, buildOnPartButton);
    node->button = w;
    vantuSetWidgetAlpha(w, alpha);
    return w;
}

}  // namespace

// The pointer is borrowed from the part tree, so it must be dropped when that tree goes.
void barsReset() { lastBarNode = nullptr; }

// The old panel is deleted first because both have the same name. The new one is returned empty;
// storing it in s->bottomPanel is left to the caller.
VantuPanel* uiNewBottomPanel(int x, int y, int width, int height) {
    AppState* s = appState();
    UiLayout l = uiLayout(s);
    vantuDeletePanel("bottom");
    VantuPanel* panel = vantuNewPanel("bottom", x, y, 0, width, height);
    vantuSetPanelMargin(panel, (int)l.m);
    return panel;
}

// Modes count from 1 and the button arrays from 0. Mode 2 gives indexes 1, 2, 0: paint in the
// bar's row, then play and build above it. With a mode out of range no buttons are added.
void uiAddModeButtons(VantuPanel* panel) {
    AppState* s = appState();
    UiLayout l = uiLayout(s);
    static const char* const names[3] = {"build", "paint", "play"};
    static const char* const images[3] = {"buildmode.tga", "paintmode.tga", "playmode.tga"};
    if (s->mode < ModeBuild || s->mode > ModePlay) return;
    int x = (int)l.m;
    int y = l.rowY;
    for (int k = 0; k < 3; k++) {
        int i = (s->mode - 1 + k) % 3;  // the current mode first, then the cycle
        int current = (i == s->mode - 1);
        VantuWidget* w = vantuNewRadioButton(panel, "playmode", names[i], x, y, 0, l.B, l.B,
                                             pathUi(images[i]), nullptr, uiOnModeButton, current);
        // Stored by mode and not by position, as frameUpdate looks up the current button with mode
        // - 1.
        s->modeButtons[i] = w;
        if (current) {
            vantuSetWidgetAlpha(w, UiAlphaActive);
        } else {
            vantuSetWidgetAlpha(w, UiAlphaInactive);
            // The other two stay hidden and out of the layout, so they take no room in the bar.
            vantuSetWidgetVisible(w, 0);
            vantuSetWidgetInLayout(w, 0);
        }
        y = (int)((float)y - ((float)l.B + l.m));
    }
    vantuLayoutPanel(panel);
}

// Used as the bar while models load. Callers then set pendingBar, and buildStep replaces this bar
// when the queue is empty.
void uiShowKitIconBar() {
    AppState* s = appState();
    UiLayout l = uiLayout(s);
    uiSetMenu("close");
    // Done before the splash test, so placing ends on the splash screen too. A caller that wants
    // placing to go on must save the flag first, as onReshape does.
    s->placing = 0;
    for (int i = 0; i < 3; i++) vantuSetWidgetVisible(s->stickyButtons[i], 0);
    if (s->splash) return;
    s->barGlueTick = nullptr;
    VantuPanel* panel = uiNewBottomPanel(0, l.rowY, s->width, s->height);
    uiAddModeButtons(panel);
    VantuWidget* icon = vantuNewButton(panel, "toplevel", (int)((float)l.B + l.m + l.m), l.rowY, 0,
                                       l.B, l.B, pathKitImage(s->root ? s->root->id : ""), nullptr,
                                       uiOnKitIcon);
    if (s->root) s->root->button = icon;
    vantuSetWidgetAlpha(icon, UiAlphaActive);
    s->bottomPanel = panel;
}

void uiOnKitIcon(const char* name) { (void)name; }

// Chooses the bar from mode and progress. The last node asked for is remembered, so a null node
// redraws the same bar, or does nothing if there was none.
void buildShowBar(PartNode* node) {
    AppState* s = appState();
    if (s->splash) return;
    if (!node) node = lastBarNode;
    if (!node) return;
    lastBarNode = node;
    if (s->bucketPanel) vantuSetPanelVisible(s->bucketPanel, 0);
    int32_t unbuilt = partsCountUnbuilt(node);
    s->barGlueTick = nullptr;
    // A finished kit has no parts to offer in Build or Play; in Paint it goes on to the part bar
    // below.
    if (unbuilt == 0 && node == s->root) {
        if (s->mode == ModeBuild) {
            uiShowOptionsBar();
            return;
        }
        if (s->mode == ModePlay) {
            actionsShowBar();
            return;
        }
    }
    vantuDeletePanel("bottom");
    if (s->mode == ModePlay) {
        actionsShowBar();
        return;
    }
    UiLayout l = uiLayout(s);
    VantuPanel* panel = uiNewBottomPanel(0, l.rowY, s->width, s->height);
    uiAddModeButtons(panel);
    float step = (float)l.B + l.m;
    int x0 = (int)((float)l.B + l.m + l.m);
    int y = l.rowY;
    int32_t n = partsDepth(s, node);
    int x = x0;
    if (n > 0) {
        // Ancestors are placed from right to left, parent first and root last. With x0 = 80, step
        // = 72 and n = 2 the parent is at 152 and the root at 80.
        x = (int)((float)x0 + step * (float)(n - 1));
        PartNode* a = partsFind(s, node->parentId);
        for (int32_t i = 0; a && i < n; i++) {
            newBarButton(panel, a, x, y, l.B, UiAlphaInactive);
            x = (int)((float)x - step);
            if (a == s->root) break;
            a = partsFind(s, a->parentId);
        }
        // Steps back over the row to the node's own column: in the example x has dropped to 8, and
        // 8 + 3 * 72 = 224, one step right of the parent.
        x = (int)((float)x + step * (float)(n + 1));
    }
    newBarButton(panel, node, x, y, l.B, UiAlphaActive);
    for (PartNode* c = node->firstChild; c; c = c->nextSibling) {
        // Build offers just the children still to be built; Paint lists them all.
        if (s->mode == ModeBuild && c->built) continue;
        x = (int)((float)x + step);
        VantuWidget* w = newBarButton(panel, c, x, y, l.B, UiAlphaInactive);
        vantuSetWidgetOffset(w, (float)x, 0.0f, 0.85f);
    }
    // Starts hidden; buildStartPlacing shows it through s->barGlueTick when a part is placed.
    if (s->mode == ModeBuild && unbuilt == 0) {
        x = (int)((float)x + step);
        VantuWidget* tick = vantuNewButton(panel, "glue", x, y, 0, l.b, l.b, pathUi("button_tick.tga"),
                                           nullptr, buildGlue);
        s->barGlueTick = tick;
        vantuSetWidgetAlpha(tick, UiAlphaActive);
        vantuSetWidgetVisible(tick, 0);
    }
    x = (int)((float)x + step);
    // Set before paintShowTextures runs, so that it finds the end of this bar and not of the last
    // one.
    s->barEndX = x;
    s->bottomPanel = panel;
    if (s->mode == ModePaint) paintShowTextures();
}

void buildOnPartButton(const char* name) {
    AppState* s = appState();
    PartNode* node = partsFind(s, name);
    if (!node) return;
    // The root is opened and never placed, so both the placed part and the current node are
    // dropped first.
    if (node == s->root) {
        soundPlayEvent(SoundSelect);
        uiShowKitIconBar();
        s->pendingBar = BarBuild;
        s->pendingNode = s->root;
        s->placedPart = nullptr;
        s->currentNode = nullptr;
        buildStep(s->root, 1);
        return;
    }
    // A second press on the part being placed must not load it again or give it a new start
    // position.
    if (node == s->placedPart) return;
    soundPlayEvent(SoundSelect);
    s->placedPart = nullptr;
    uiSetMenu("close");
    if (node != s->currentNode) {
        uiShowKitIconBar();
        s->pendingBar = BarBuild;
        s->pendingNode = node;
        buildStep(node, 1);
        // Set after buildStep, which in Build opens the current node instead of placing it. Set
        // earlier, a finished assembly would open on its first press and could not be placed.
        s->currentNode = node;
    } else {
        buildStep(node, 1);
    }
}

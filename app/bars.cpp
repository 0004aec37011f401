// The bottom bars.
#include "app/bars.h"

#include "app/parts.h"
#include "app/paths.h"
#include "app/state.h"
#include "toolkit/panel.h"
#include "toolkit/widgetdraw.h"

namespace {

// ---- Module state ----------------------------------------------------------------------------

BarsRecord bars;

// The rate at which a child's button flies in from its offset.
const float ChildFlyInRate = 0.85f;

// The widget is named after the node's id, which lets a callback find the part again by name, as
// buildOnPartButton does. node->button is overwritten, so it refers to the button made last.
VantuWidget* newBarButton(VantuPanel* panel, PartNode* node, int x, int y, int size, float alpha) {
    VantuWidget* w = vantuNewButton(panel, node->id, x, y, 0, size, size, pathKitImage(node->id),
                                    nullptr, appCalls()->onPartButton);
    node->button = w;
    vantuSetWidgetAlpha(w, alpha);
    return w;
}

// The show callbacks are handed over at start-up; one that is not set simply shows nothing.
void callShow(void (*show)()) {
    if (show) show();
}

// The build bar of node (NULL: the last one asked for), or the options or play bar for the
// finished kit.
void showBuildBar(PartNode* node) {
    AppState* s = appState();
    if (s->splash) return;
    if (!node) node = bars.lastBarNode;
    if (!node) return;
    // Remembered before any of the later returns, so a call with NULL repeats the last request
    // even if that one ended in the options or play bar.
    bars.lastBarNode = node;
    if (s->bucketPanel) vantuSetPanelVisible(s->bucketPanel, 0);
    int32_t unbuilt = partsCountUnbuilt(node);
    s->barGlueTick = nullptr;
    // The root with nothing unbuilt is the finished kit. In paint mode it falls through and still
    // gets a normal build bar.
    if (unbuilt == 0 && node == s->root) {
        if (s->mode == ModeBuild) {
            callShow(appCalls()->showOptionsBar);
            return;
        }
        if (s->mode == ModePlay) {
            callShow(appCalls()->showPlayBar);
            return;
        }
    }
    vantuDeletePanel("bottom");
    if (s->mode == ModePlay) {
        callShow(appCalls()->showPlayBar);
        return;
    }
    AppLayout l = appLayout(s);
    VantuPanel* panel = barsNewBottomPanel(0, l.rowY, s->width, s->height);
    barsAddModeButtons(panel);
    float step = (float)l.B + l.m;
    int x0 = (int)((float)l.B + l.m + l.m);
    int y = l.rowY;
    int32_t n = partsDepth(s, node);
    int x = x0;
    if (n > 0) {
        // Ancestors are placed from right to left, starting with the parent. With x0 = 80, step =
        // 72 and n = 2, the parent goes to 152 and the root to 80, and x ends at 8. Adding 3 * 72
        // then puts the node at 224, just right of its parent.
        x = (int)((float)x0 + step * (float)(n - 1));
        PartNode* a = partsFind(s, node->parentId);
        for (int32_t i = 0; a && i < n; i++) {
            newBarButton(panel, a, x, y, l.B, AppAlphaInactive);
            // Stepping before the root test matters: the n + 1 steps added after the loop count on
            // x having moved once for each ancestor.
            x = (int)((float)x - step);
            if (a == s->root) break;
            a = partsFind(s, a->parentId);
        }
        x = (int)((float)x + step * (float)(n + 1));
    }
    newBarButton(panel, node, x, y, l.B, AppAlphaActive);
    for (PartNode* c = node->firstChild; c; c = c->nextSibling) {
        // Build mode offers only the children still to be built; paint mode keeps the finished
        // ones, since they can be painted.
        if (s->mode == ModeBuild && c->built) continue;
        x = (int)((float)x + step);
        VantuWidget* w = newBarButton(panel, c, x, y, l.B, AppAlphaInactive);
        vantuSetWidgetOffset(w, (float)x, 0.0f, ChildFlyInRate);
    }
    // The tick is made only when nothing below the node is left to build, and it starts hidden;
    // buildStartPlacing shows it once a part is being placed.
    if (s->mode == ModeBuild && unbuilt == 0) {
        x = (int)((float)x + step);
        VantuWidget* tick = vantuNewButton(panel, "glue", x, y, 0, l.b, l.b, pathUi("button_tick.tga"),
                                           nullptr, appCalls()->onGlue);
        s->barGlueTick = tick;
        vantuSetWidgetAlpha(tick, AppAlphaActive);
        vantuSetWidgetVisible(tick, 0);
    }
    x = (int)((float)x + step);
    // The first free position after the last button. This and bottomPanel are set before
    // barsShowTextures, which appends to the bar.
    s->barEndX = x;
    s->bottomPanel = panel;
    if (s->mode == ModePaint) barsShowTextures();
}

}  // namespace

void barsShow(int32_t kind, PartNode* node) {
    switch (kind) {
        case BarBuild: showBuildBar(node); break;
        case BarOptions: callShow(appCalls()->showOptionsBar); break;
        case BarPlay: callShow(appCalls()->showPlayBar); break;
        default: break;
    }
}

void barsShowTextures() { callShow(appCalls()->showTextures); }

// Replaces any existing "bottom" panel, so pointers to its widgets are no longer valid after this
// call. The new panel is only returned; callers store it in bottomPanel themselves.
VantuPanel* barsNewBottomPanel(int x, int y, int width, int height) {
    AppState* s = appState();
    AppLayout l = appLayout(s);
    vantuDeletePanel("bottom");
    VantuPanel* panel = vantuNewPanel("bottom", x, y, 0, width, height);
    vantuSetPanelMargin(panel, (int)l.m);
    return panel;
}

void barsAddModeButtons(VantuPanel* panel) {
    AppState* s = appState();
    AppLayout l = appLayout(s);
    static const char* const names[3] = {"build", "paint", "play"};
    static const char* const images[3] = {"buildmode.tga", "paintmode.tga", "playmode.tga"};
    // mode - 1 indexes the three-entry arrays below, so a value outside the modes must stop here.
    if (s->mode < ModeBuild || s->mode > ModePlay) return;
    int x = (int)l.m;
    int y = l.rowY;
    for (int k = 0; k < 3; k++) {
        // For mode value 2 the order is 1, 2, 0: "paint", "play", "build". Buttons are stored
        // under i, so modeButtons keeps a fixed order whichever mode comes first.
        int i = (s->mode - 1 + k) % 3;  // the current mode first, then the cycle
        int current = (i == s->mode - 1);
        VantuWidget* w = vantuNewRadioButton(panel, "playmode", names[i], x, y, 0, l.B, l.B,
                                             pathUi(images[i]), nullptr, appCalls()->onModeButton,
                                             current);
        s->modeButtons[i] = w;
        if (current) {
            vantuSetWidgetAlpha(w, AppAlphaActive);
        } else {
            vantuSetWidgetAlpha(w, AppAlphaInactive);
            // The other two modes start hidden and outside the layout, so only the current mode's
            // button takes up space.
            vantuSetWidgetVisible(w, 0);
            vantuSetWidgetInLayout(w, 0);
        }
        y = (int)((float)y - ((float)l.B + l.m));
    }
    vantuLayoutPanel(panel);
}

void barsShowKitIconBar() {
    AppState* s = appState();
    AppLayout l = appLayout(s);
    appSetMenu("close");
    s->placing = 0;
    for (int i = 0; i < 3; i++) vantuSetWidgetVisible(s->stickyButtons[i], 0);
    // The menu, placing and the sticky buttons are dealt with first, so placing ends even while
    // the splash shows and no bar is made.
    if (s->splash) return;
    s->barGlueTick = nullptr;
    VantuPanel* panel = barsNewBottomPanel(0, l.rowY, s->width, s->height);
    barsAddModeButtons(panel);
    VantuWidget* icon = vantuNewButton(panel, "toplevel", (int)((float)l.B + l.m + l.m), l.rowY, 0,
                                       l.B, l.B, pathKitImage(s->root ? s->root->id : ""), nullptr,
                                       barsOnKitIcon);
    if (s->root) s->root->button = icon;
    vantuSetWidgetAlpha(icon, AppAlphaActive);
    s->bottomPanel = panel;
}

void barsOnKitIcon(const char* name) { (void)name; }

// ---- Wiring: for the application's reset -----------------------------------------------------

void barsReset() { bars.lastBarNode = nullptr; }

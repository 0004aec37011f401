// Panels and widgets: records, layout, scrolling, lookups, pressing, hit testing, deletion.
#include "toolkit/panel.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/strings.h"
#include "toolkit/tga.h"
#include "toolkit/view.h"

// ---- Module state ------------------------------------------------------------

// The toolkit's panel list, creation order.
static VantuPanel* panelList = nullptr;

// Scroll of the panel being drawn or hit-tested; (0, 0) outside panel drawing.
static int drawOffsetX = 0;
// One shared pair, not saved or nested: vantuWidgetAt loads it with each visible panel's scroll
// and vantuWidgetHit subtracts it, so a caller testing a widget directly must set the offset
// first.
static int drawOffsetY = 0;

// The input layer's grab: the panel under the pointer at the last press.
static VantuPanel* grabbedPanel = nullptr;

// Depth searches start here; a deeper panel or widget is never hit.
static const int MaxHitDepth = 1000;

// NULL matches nothing, not even another NULL, so radio widgets without a group never count as one
// group.
static bool sameName(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

// ---- Panels ------------------------------------------------------------------

VantuPanel* vantuGetPanels() { return panelList; }

// Releases the panel but does not unlink it: callers take it out of panelList first, or the list
// would keep a dangling link.
static void freePanel(VantuPanel* panel) {
    // The grab is a plain pointer held across input events; without this it would still point at
    // freed memory after a callback deletes the panel being pressed.
    if (panel == grabbedPanel) grabbedPanel = nullptr;
    vantuFreeWidgetList(panel->widgets);
    free(panel->name);
    free(panel);
}

void vantuDeleteAllPanels() {
    while (panelList) {
        VantuPanel* panel = panelList;
        // The head moves on before the free, because next lives in the record being freed.
        panelList = panel->next;
        freePanel(panel);
    }
}

// Looking the name up first keeps panel names unique in the list; for an existing panel the
// position, depth and size passed here are ignored.
VantuPanel* vantuNewPanel(const char* name, int x, int y, int depth, int width, int height) {
    if (!name) return nullptr;
    VantuPanel* existing = vantuFindPanel(name);
    if (existing) return existing;
    // calloc leaves the scroll, content limits, widget list and next link at zero, which the
    // append below and the first vantuAddWidget rely on.
    VantuPanel* panel = (VantuPanel*)calloc(1, sizeof(VantuPanel));
    if (!panel) return nullptr;
    panel->name = vantuStrDup(name);
    if (!panel->name) {
        // The panel is not linked yet, so a failed name copy leaves the list as it was.
        free(panel);
        return nullptr;
    }
    panel->visible = 1;
    // This rectangle holds until the first layout, which vantuAddWidget triggers; depth is not
    // touched by layout.
    panel->x = x;
    panel->y = y;
    panel->depth = depth;
    panel->width = width;
    panel->height = height;
    panel->margin = 10;
    // tail points at the link to fill rather than at a panel, so an empty list needs no special
    // case: the loop stops at once and panelList itself is written.
    VantuPanel** tail = &panelList;
    while (*tail) tail = &(*tail)->next;
    *tail = panel;
    return panel;
}

VantuPanel* vantuSetPanelVisible(VantuPanel* panel, int visible) {
    if (panel) panel->visible = visible;
    return panel;
}

void vantuSetPanelMargin(VantuPanel* panel, int margin) {
    if (panel && margin >= 0) panel->margin = margin;
}

// The widget must not be in a list already: lists run through its own next field, and two panels
// holding it would both free it. From here on the panel owns it.
void vantuAddWidget(VantuPanel* panel, VantuWidget* widget) {
    if (!panel || !widget) return;
    VantuWidget** tail = &panel->widgets;
    while (*tail) tail = &(*tail)->next;
    *tail = widget;
    vantuLayoutPanel(panel);
}

// Works on unscrolled widget coordinates and leaves scrollX and scrollY alone; vantuLayoutPanels
// is the one that also resets them.
void vantuLayoutPanel(VantuPanel* panel) {
    if (!panel) return;
    const VantuView* view = vantuGetView();
    // The minimums start at the view's size and the maximums at 0, so any widget inside the view
    // replaces them. With no widget counted they stay: in an 800-wide view with margin 10 the
    // panel gets x 800 and width -790, a rectangle that contains no point.
    int minX = view->viewWidth, minY = view->viewHeight;
    int maxRight = 0, maxBottom = 0;
    int contentX = 0, contentY = 0;
    for (const VantuWidget* w = panel->widgets; w; w = w->next) {
        if (!w->visible || !w->inLayout) continue;
        if (w->x < minX) minX = w->x;
        if (w->y < minY) minY = w->y;
        if (w->x + w->width > maxRight) maxRight = w->x + w->width;
        if (w->y + w->height > maxBottom) maxBottom = w->y + w->height;
        if (w->x + w->width + panel->margin > contentX) contentX = w->x + w->width + panel->margin;
        if (w->y + w->height > contentY) contentY = w->y + w->height;
    }
    panel->x = minX;
    panel->y = minY;
    // Only the right side gets the margin. Widgets spanning x 100 to 300 and y 50 to 90 with
    // margin 10 give width 300 + 10 - 100 = 210 and height 40.
    panel->width = maxRight + panel->margin - minX;
    panel->height = maxBottom - minY;
    // Only the size is cut to the view; the content limits below keep the full extent, and that
    // difference is what makes a panel scrollable.
    if (panel->width > view->viewWidth) panel->width = view->viewWidth;
    if (panel->height > view->viewHeight) panel->height = view->viewHeight;
    panel->contentMaxX = contentX;
    panel->contentMaxY = contentY;
}

void vantuLayoutPanels() {
    for (VantuPanel* panel = panelList; panel; panel = panel->next) {
        vantuLayoutPanel(panel);
        panel->scrollX = 0;
        panel->scrollY = 0;
    }
}

int vantuScrollPanel(VantuPanel* panel, int dx, int dy) {
    if (!panel) return 0;
    panel->scrollX += dx;
    panel->scrollY += dy;
    if (panel->scrollX < 0) panel->scrollX = 0;
    if (panel->scrollY < 0) panel->scrollY = 0;
    // Content 1010 wide in a panel at x 0 cut to 800 gives a limit of 210: from scroll 200, a dx
    // of 30 reaches 230 and is pulled back to 210.
    int limitX = panel->contentMaxX - panel->width;
    int limitY = panel->contentMaxY - panel->height;
    if (limitX < 0) limitX = 0;
    if (limitY < 0) limitY = 0;
    // contentMaxX is a window coordinate, so the subtraction above also counts the panel's own x.
    // A panel at x 100, width 210, with content ending at 310 gives 100 although everything fits;
    // 310 is not beyond 100 + 210, so the limit becomes 0.
    if (!(panel->contentMaxX > panel->x + panel->width)) limitX = 0;
    if (!(panel->contentMaxY > panel->y + panel->height)) limitY = 0;
    // The limits are 0 or more by now, so this upper clamp cannot make the scroll negative again.
    if (panel->scrollX > limitX) panel->scrollX = limitX;
    if (panel->scrollY > limitY) panel->scrollY = limitY;
    return (limitX > 0 || limitY > 0) ? 1 : 0;
}

VantuPanel* vantuFindPanel(const char* name) {
    if (!name) return nullptr;
    for (VantuPanel* panel = panelList; panel; panel = panel->next)
        if (sameName(panel->name, name)) return panel;
    return nullptr;
}

// Walks the links rather than the panels, so removing the head is the same step as removing a
// later one. The name is not read after the free, so the panel's own name may be passed.
int vantuDeletePanel(const char* name) {
    if (!name) return 0;
    for (VantuPanel** link = &panelList; *link; link = &(*link)->next) {
        VantuPanel* panel = *link;
        if (!sameName(panel->name, name)) continue;
        *link = panel->next;
        freePanel(panel);
        return 1;
    }
    return 0;
}

VantuPanel* vantuPanelAt(VantuPanel* first, int x, int y) {
    int best = MaxHitDepth;
    VantuPanel* result = nullptr;
    for (VantuPanel* panel = first; panel; panel = panel->next) {
        if (!panel->visible) continue;
        if (x < panel->x || x > panel->x + panel->width) continue;
        if (y < panel->y || y > panel->y + panel->height) continue;
        // Equal depth replaces the earlier find: depths 5, 3, 3 under the pointer give the third
        // panel. It also lets a panel at exactly 1000 match the starting value.
        if (panel->depth <= best) {
            best = panel->depth;
            result = panel;
        }
    }
    return result;
}

// ---- Widget constructors -----------------------------------------------------

// A cleared widget record with the fields every kind shares; NULL for a NULL name or no memory.
static VantuWidget* newWidget(const char* name, int kind, int x, int y, int depth, int width,
                              int height) {
    if (!name) return nullptr;
    VantuWidget* widget = (VantuWidget*)calloc(1, sizeof(VantuWidget));
    if (!widget) return nullptr;
    widget->name = vantuStrDup(name);
    if (!widget->name) {
        free(widget);
        return nullptr;
    }
    widget->visible = 1;
    widget->kind = kind;
    widget->x = x;
    widget->y = y;
    // A depth of 1000 still passes the hit test's comparison with its starting value; anything
    // deeper would be unreachable by the pointer.
    widget->depth = depth > MaxHitDepth ? MaxHitDepth : depth;
    widget->width = width;
    widget->height = height;
    // These two need setting because calloc's zeros would mean left out of the layout and fully
    // transparent.
    widget->inLayout = 1;
    widget->alpha = 1.0f;
    return widget;
}

// Common path of the four image-based constructors; kind decides whether group and checked are
// used, and for other kinds those fields stay zero.
static VantuWidget* newPicture(VantuPanel* panel, int kind, const char* group, const char* name, int x, int y,
                               int depth, int width, int height, const char* imagePath,
                               const char* imagePath2, VantuWidgetCallback callback, int checked) {
    VantuWidget* widget = newWidget(name, kind, x, y, depth, width, height);
    if (!widget) return nullptr;
    if (kind == VantuWidgetRadio) widget->group = group;
    widget->texture = vantuOpenTGA(imagePath);
    // Sharing one texture number means it has one owner's worth of closing to do: vantuFreeWidget
    // and vantuSetWidgetInvisibleColor compare the two numbers before closing the second.
    widget->texture2 = imagePath2 ? vantuOpenTGA(imagePath2) : widget->texture;
    widget->callback = callback;
    // Creating a checked radio does not uncheck the others of its group; that happens on a press.
    if (kind == VantuWidgetRadio || kind == VantuWidgetToggle) widget->state = checked;
    // Added last, when position, size and flags are set, because adding lays the panel out at
    // once. With a NULL panel nothing is linked, so the caller must free the widget itself.
    vantuAddWidget(panel, widget);
    return widget;
}

VantuWidget* vantuNewImage(VantuPanel* panel, const char* name, int x, int y, int depth, int width,
                           int height, const char* imagePath) {
    return newPicture(panel, VantuWidgetImage, nullptr, name, x, y, depth, width, height, imagePath,
                      nullptr, nullptr, 0);
}

VantuWidget* vantuNewButton(VantuPanel* panel, const char* name, int x, int y, int depth, int width,
                            int height, const char* imagePath, const char* imagePath2,
                            VantuWidgetCallback callback) {
    return newPicture(panel, VantuWidgetButton, nullptr, name, x, y, depth, width, height, imagePath,
                      imagePath2, callback, 0);
}

VantuWidget* vantuNewRadioButton(VantuPanel* panel, const char* group, const char* name, int x, int y,
                                 int depth, int width, int height, const char* imagePath,
                                 const char* imagePath2, VantuWidgetCallback callback, int checked) {
    return newPicture(panel, VantuWidgetRadio, group, name, x, y, depth, width, height, imagePath,
                      imagePath2, callback, checked);
}

VantuWidget* vantuNewToggleButton(VantuPanel* panel, const char* name, int x, int y, int depth,
                                  int width, int height, const char* imagePath,
                                  const char* imagePath2, VantuWidgetCallback callback, int checked) {
    return newPicture(panel, VantuWidgetToggle, nullptr, name, x, y, depth, width, height, imagePath,
                      imagePath2, callback, checked);
}

// Labels and text fields are the same kind and differ only in cursor. If the text cannot be copied
// the widget is still created, with NULL text.
static VantuWidget* newText(VantuPanel* panel, const char* name, int x, int y, int depth, int width,
                            int height, const char* text, int fontSlot, int alignment, int cursor) {
    VantuWidget* widget = newWidget(name, VantuWidgetLabel, x, y, depth, width, height);
    if (!widget) return nullptr;
    widget->text = vantuStrDup(text);
    widget->fontSlot = fontSlot;
    widget->alignment = alignment;
    widget->cursor = cursor;
    vantuAddWidget(panel, widget);
    return widget;
}

VantuWidget* vantuNewLabel(VantuPanel* panel, const char* name, int x, int y, int depth, int width,
                           int height, const char* text, int fontSlot, int alignment) {
    return newText(panel, name, x, y, depth, width, height, text, fontSlot, alignment, 0);
}

VantuWidget* vantuNewTextField(VantuPanel* panel, const char* name, int x, int y, int depth,
                               int width, int height, const char* text, int fontSlot, int alignment) {
    return newText(panel, name, x, y, depth, width, height, text, fontSlot, alignment, 1);
}

// ---- Widget setters and queries ----------------------------------------------

VantuWidget* vantuSetWidgetVisible(VantuWidget* widget, int visible) {
    // The panel keeps its old rectangle until its next layout, which then skips a hidden widget.
    if (widget) widget->visible = visible;
    return widget;
}

VantuWidget* vantuSetWidgetAlpha(VantuWidget* widget, float alpha) {
    if (widget) widget->alpha = alpha;
    return widget;
}

void vantuSetWidgetPosition(VantuWidget* widget, int x, int y, int depth) {
    if (!widget) return;
    widget->x = x;
    widget->y = y;
    widget->depth = depth;
}

int vantuGetWidgetPosition(const VantuWidget* widget, int* x, int* y, int* depth) {
    // All pointers are checked before any write, so a 0 result leaves the outputs untouched.
    if (!widget || !x || !y || !depth) return 0;
    *x = widget->x;
    *y = widget->y;
    *depth = widget->depth;
    return 1;
}

VantuWidget* vantuSetWidgetFiresOnPress(VantuWidget* widget, int firesOnPress) {
    if (widget) widget->firesOnPress = firesOnPress;
    return widget;
}

VantuWidget* vantuSetWidgetInLayout(VantuWidget* widget, int inLayout) {
    if (widget) widget->inLayout = inLayout;
    return widget;
}

void vantuSetWidgetInvisibleColor(VantuWidget* widget, float red, float green, float blue) {
    if (!widget) return;
    uint32_t oldTexture = widget->texture, oldTexture2 = widget->texture2;
    widget->texture = vantuSetInvisibleColorTGA((int)oldTexture, red, green, blue);
    // Compares the old numbers, since texture has already been overwritten. A shared texture stays
    // shared, so it is copied once and closed once.
    if (oldTexture2 == oldTexture) {
        widget->texture2 = widget->texture;
    } else {
        widget->texture2 = vantuSetInvisibleColorTGA((int)oldTexture2, red, green, blue);
    }
    // Nothing else refers to the replaced textures.
    if (oldTexture) vantuCloseTGA((int)oldTexture);
    if (oldTexture2 && oldTexture2 != oldTexture) vantuCloseTGA((int)oldTexture2);
}

void vantuSetWidgetText(VantuWidget* widget, const char* text) {
    if (!widget) return;
    // Copied before the old text is freed, because text may point into the widget's own text.
    char* copy = vantuStrDup(text);
    free(widget->text);
    widget->text = copy;
}

const char* vantuGetWidgetText(const VantuWidget* widget) { return widget ? widget->text : nullptr; }

// ---- Lookups and pressing ----------------------------------------------------

static VantuWidget* findInPanel(VantuPanel* panel, const char* name) {
    for (VantuWidget* widget = panel->widgets; widget; widget = widget->next)
        if (sameName(widget->name, name)) return widget;
    return nullptr;
}

// Hidden panels and widgets are searched too. A name used in several panels finds the one in the
// earliest panel; vantuFindPanelWidget reaches the others.
VantuWidget* vantuFindWidget(const char* name) {
    if (!name) return nullptr;
    for (VantuPanel* panel = panelList; panel; panel = panel->next) {
        VantuWidget* widget = findInPanel(panel, name);
        if (widget) return widget;
    }
    return nullptr;
}

VantuWidget* vantuFindPanelWidget(const char* name, const char* panelName) {
    VantuPanel* panel = vantuFindPanel(panelName);
    if (!panel || !name) return nullptr;
    return findInPanel(panel, name);
}

int vantuPressWidget(const char* name) {
    VantuWidget* widget = vantuFindWidget(name);
    if (!widget) return 0;
    if (widget->kind == VantuWidgetRadio) {
        // Clearing includes this widget, so the flip below takes it from 0 to 1 even if it was
        // checked already. With a NULL group nothing is cleared, and the radio flips like a
        // toggle.
        vantuClearRadioGroup(widget->group);
        widget->state = widget->state == 0 ? 1 : 0;
    } else if (widget->kind == VantuWidgetToggle) {
        widget->state = widget->state == 0 ? 1 : 0;
    }
    // The callback gets a copy of the name: it may delete the widget's panel (rebuilding a bar)
    // and still read its argument afterwards.
    if (widget->callback) {
        const std::string pressed = widget->name;
        widget->callback(pressed.c_str());
    }
    return 1;
}

// Groups are matched by text, not by pointer, and across all panels, hidden ones included.
void vantuClearRadioGroup(const char* group) {
    if (!group) return;
    for (VantuPanel* panel = panelList; panel; panel = panel->next)
        for (VantuWidget* widget = panel->widgets; widget; widget = widget->next)
            if (widget->kind == VantuWidgetRadio && sameName(widget->group, group)) widget->state = 0;
}

int vantuIsWidgetChecked(const char* name) {
    const VantuWidget* widget = vantuFindWidget(name);
    return (widget && widget->state != 0) ? 1 : 0;
}

// ---- Hit testing -------------------------------------------------------------

int vantuWidgetHit(const VantuWidget* widget, int x, int y, int* best) {
    if (!widget || !best || !widget->visible) return 0;
    int scrollX = 0, scrollY = 0;
    vantuGetDrawOffset(&scrollX, &scrollY);
    // Scrolling moves content left and up: a widget at x 300 in a panel scrolled by 120 is hit
    // from x 180 on.
    int left = widget->x - scrollX;
    int top = widget->y - scrollY;
    if (x < left || x > left + widget->width || y < top || y > top + widget->height) return 0;
    // best carries the lowest depth so far from call to call; it is left unchanged on a miss, and
    // an equal depth still wins.
    if (widget->depth > *best) return 0;
    *best = widget->depth;
    return 1;
}

// Widget depths are compared across all the panels with one shared best; a panel's own depth and
// rectangle play no part here.
VantuWidget* vantuWidgetAt(VantuPanel* first, int x, int y) {
    int best = MaxHitDepth;
    VantuWidget* result = nullptr;
    for (VantuPanel* panel = first; panel; panel = panel->next) {
        if (!panel->visible) continue;
        vantuSetDrawOffset(panel->scrollX, panel->scrollY);
        for (VantuWidget* widget = panel->widgets; widget; widget = widget->next)
            if (vantuWidgetHit(widget, x, y, &best)) result = widget;
    }
    // Ends at (0, 0) rather than at the offset found on entry, so a call in the middle of drawing
    // a panel would lose that panel's offset.
    vantuSetDrawOffset(0, 0);
    return result;
}

// ---- Draw offset -------------------------------------------------------------

void vantuSetDrawOffset(int dx, int dy) {
    drawOffsetX = dx;
    drawOffsetY = dy;
}

void vantuGetDrawOffset(int* dx, int* dy) {
    if (dx) *dx = drawOffsetX;
    if (dy) *dy = drawOffsetY;
}

// ---- Deletion ----------------------------------------------------------------

int vantuFreeWidget(VantuWidget* widget) {
    if (!widget) return 0;
    vantuCloseTGA((int)widget->texture);
    if (widget->texture2 != widget->texture) vantuCloseTGA((int)widget->texture2);
    free(widget->name);
    free(widget->text);
    free(widget);
    return 1;
}

int vantuFreeWidgetList(VantuWidget* first) {
    if (!first) return 0;
    while (first) {
        // Read before the free, which releases the record holding it.
        VantuWidget* next = first->next;
        vantuFreeWidget(first);
        first = next;
    }
    return 1;
}

// ---- Wiring: the input layer's grab ------------------------------------------

VantuPanel* vantuGrabbedPanel() { return grabbedPanel; }

void vantuSetGrabbedPanel(VantuPanel* panel) { grabbedPanel = panel; }

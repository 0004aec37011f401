// Panels and widgets: the toolkit's retained user interface.
// Named panels, each with a list of named widgets (images, push buttons, radio buttons, toggles,
// text labels), kept until the application deletes the panel. Creation, layout, scrolling, lookup
// by name, pressing, hit testing and deletion. Positions are window pixels, origin top left, y down.
// Names are compared byte for byte; a NULL name creates and finds nothing. Setters and queries
// ignore a NULL panel or widget.
//
// Scrolling: a panel's widgets are drawn and hit at (x - scrollX, y - scrollY), so a growing scroll
// moves the content left and up, bringing into view what lies right of or below the panel. A drag
// scrolls by the pointer's movement reversed: dx = lastX - x, dy = lastY - y (the content follows
// the pointer on both axes).
#pragma once

#include <cstdint>

enum VantuWidgetKind : int32_t {
    VantuWidgetImage = 0,   // a picture, no callback
    VantuWidgetButton = 1,  // push button
    VantuWidgetRadio = 2,   // pressing checks it and unchecks the others of its group
    VantuWidgetToggle = 3,  // pressing flips its checked state
    VantuWidgetLabel = 4,   // text drawn with the font layer, optionally with a cursor bar
};

// Receives the pressed widget's name, valid for the whole call even if the callback deletes the panel.
typedef void (*VantuWidgetCallback)(const char* name);

struct VantuWidget {
    char* name;                // owned copy
    int32_t visible;           // hidden widgets are neither drawn nor hit, but can be pressed by name
    int32_t kind;              // VantuWidgetKind
    const char* group;         // radio group: the caller's text, kept (not copied); must outlive the widget
    float flyOffsetX, flyOffsetY;  // fly-in offset in pixels, 0 = at rest
    float flyRate;             // fraction of the offset removed per 100 ms
    int32_t x, y;              // top-left corner before scrolling; a Label's text baseline origin
    int32_t depth;             // hit priority: the lowest wins; above 1000 never hit
    int32_t width, height;
    int32_t firesOnPress;      // pressed already when the mouse button goes down
    int32_t state;             // checked (shows texture2) when non-zero
    int32_t inLayout;          // counts for the panel's layout and scrolls with the panel when drawn
    uint32_t texture;          // GL texture of the image, 0 = none
    uint32_t texture2;         // texture shown while checked
    float alpha;               // opacity, 1 = opaque
    int32_t fontSlot;          // Label: font slot
    char* text;                // Label: owned copy, or NULL
    int32_t cursor;            // Label: draws a cursor bar after the text
    float lastStepMs;          // clock of the previous fly-in step, 0 = none yet
    int32_t alignment;         // Label: VantuTextAlign
    VantuWidgetCallback callback;
    VantuWidget* next;         // next widget of the same panel
};

struct VantuPanel {
    char* name;                // owned copy
    int32_t visible;           // hidden panels are neither drawn nor hit
    int32_t x, y;              // top-left corner; replaced by every layout
    int32_t depth;             // hit priority: the lowest wins; above 1000 never hit
    int32_t width, height;     // replaced by every layout
    int32_t contentMaxX, contentMaxY;  // right and bottom limits of the content
    int32_t margin;            // pixels added on the right of the content; 10
    int32_t scrollX, scrollY;  // scroll offset, 0 or more
    VantuWidget* widgets;      // first widget, creation order
    VantuPanel* next;          // next panel of the panel list, creation order
};

// ---- Panels ------------------------------------------------------------------

// The first panel of the toolkit's panel list (creation order), or NULL when there is none.
VantuPanel* vantuGetPanels();
// Deletes every panel (the list becomes empty).
void vantuDeleteAllPanels();
// The existing panel of that name unchanged, else a new visible panel (margin 10) appended to the
// list. NULL for a NULL name or no memory.
VantuPanel* vantuNewPanel(const char* name, int x, int y, int depth, int width, int height);
// Shows (non-zero) or hides the panel; returns it.
VantuPanel* vantuSetPanelVisible(VantuPanel* panel, int visible);
// Sets the margin (a negative one is ignored); no new layout.
void vantuSetPanelMargin(VantuPanel* panel, int margin);
// Appends the widget to the panel's list and lays the panel out; nothing when either is NULL.
void vantuAddWidget(VantuPanel* panel, VantuWidget* widget);
// Gives the panel its rectangle and content limits from its visible in-layout widgets.
void vantuLayoutPanel(VantuPanel* panel);
// Lays out every panel and sets each panel's scroll to (0, 0).
void vantuLayoutPanels();
// Scrolls by (dx, dy) within the content limits. 1 if the panel can scroll on either axis (whether
// or not it moved), 0 if not or for NULL.
int vantuScrollPanel(VantuPanel* panel, int dx, int dy);
// The first panel of that name, or NULL.
VantuPanel* vantuFindPanel(const char* name);
// Deletes the first panel of that name with its widgets (ending the input grab on it). 1, or 0 if none.
int vantuDeletePanel(const char* name);
// The visible panel containing (x, y) (edges included) with the lowest depth (at most 1000) from
// first on; ties go to the later panel. NULL if none.
VantuPanel* vantuPanelAt(VantuPanel* first, int x, int y);

// ---- Widget constructors ---------------------------------------------------------
// Each appends the new widget to panel (laying it out again) and returns it; with a NULL panel the
// widget belongs to no panel. NULL for a NULL name or no memory. A depth above 1000 becomes 1000.
// Images are opened with vantuOpenTGA (a failed open leaves texture 0); texture2 is the second
// image, or texture when there is none.

VantuWidget* vantuNewImage(VantuPanel* panel, const char* name, int x, int y, int depth, int width,
                           int height, const char* imagePath);
VantuWidget* vantuNewButton(VantuPanel* panel, const char* name, int x, int y, int depth, int width,
                            int height, const char* imagePath, const char* imagePath2,
                            VantuWidgetCallback callback);
VantuWidget* vantuNewRadioButton(VantuPanel* panel, const char* group, const char* name, int x, int y,
                                 int depth, int width, int height, const char* imagePath,
                                 const char* imagePath2, VantuWidgetCallback callback, int checked);
VantuWidget* vantuNewToggleButton(VantuPanel* panel, const char* name, int x, int y, int depth,
                                  int width, int height, const char* imagePath,
                                  const char* imagePath2, VantuWidgetCallback callback, int checked);
// A text label; the text is copied (none for NULL).
VantuWidget* vantuNewLabel(VantuPanel* panel, const char* name, int x, int y, int depth, int width,
                           int height, const char* text, int fontSlot, int alignment);
// A label with a cursor bar after its text.
VantuWidget* vantuNewTextField(VantuPanel* panel, const char* name, int x, int y, int depth,
                               int width, int height, const char* text, int fontSlot, int alignment);

// ---- Widget setters and queries --------------------------------------------------

// Shows (non-zero) or hides the widget; no new layout. Returns it.
VantuWidget* vantuSetWidgetVisible(VantuWidget* widget, int visible);
// Sets the opacity. Returns the widget.
VantuWidget* vantuSetWidgetAlpha(VantuWidget* widget, float alpha);
// Moves the widget and sets its depth (not clamped); no new layout.
void vantuSetWidgetPosition(VantuWidget* widget, int x, int y, int depth);
// The widget's position and depth. 1, or 0 when any pointer is NULL.
int vantuGetWidgetPosition(const VantuWidget* widget, int* x, int* y, int* depth);
// Sets whether the widget is pressed already when the mouse button goes down. Returns it.
VantuWidget* vantuSetWidgetFiresOnPress(VantuWidget* widget, int firesOnPress);
// Sets whether the widget counts for the layout and scrolls when drawn; no new layout. Returns it.
VantuWidget* vantuSetWidgetInLayout(VantuWidget* widget, int inLayout);
// Replaces the widget's textures by copies in which that colour is transparent (one copy when both
// are the same texture) and closes the replaced ones. A failed copy leaves texture 0.
void vantuSetWidgetInvisibleColor(VantuWidget* widget, float red, float green, float blue);
// Replaces the widget's text by a copy of text (none for NULL); the widget's own text may be passed.
void vantuSetWidgetText(VantuWidget* widget, const char* text);
// The widget's text, or NULL.
const char* vantuGetWidgetText(const VantuWidget* widget);

// ---- Lookups, pressing, hit testing ---------------------------------------------

// The first widget of that name (panels and widgets in list order), or NULL.
VantuWidget* vantuFindWidget(const char* name);
// The first widget of that name in the first panel of panelName, or NULL.
VantuWidget* vantuFindPanelWidget(const char* name, const char* panelName);
// Presses the first widget of that name: a radio clears its group then flips (so ends checked), a
// toggle flips, then the callback runs with the widget's name. 1, or 0 when no widget has the name.
int vantuPressWidget(const char* name);
// Unchecks every radio widget whose group text equals group; nothing for NULL.
void vantuClearRadioGroup(const char* group);
// 1 if the first widget of that name is checked, else 0.
int vantuIsWidgetChecked(const char* name);
// 1 and *best = its depth when the visible widget, shifted by the draw offset's scroll, contains
// (x, y) (edges included) with depth <= *best; else 0 (also for NULL arguments).
int vantuWidgetHit(const VantuWidget* widget, int x, int y, int* best);
// The widget at (x, y) over the visible panels from first on, each shifted by its panel's scroll:
// the lowest depth (at most 1000), ties to the later one. NULL if none.
VantuWidget* vantuWidgetAt(VantuPanel* first, int x, int y);

// ---- Draw offset -----------------------------------------------------------------

// Sets the scroll of the panel being drawn or hit-tested ((0, 0) outside panel drawing).
void vantuSetDrawOffset(int dx, int dy);
// The current draw offset; either pointer may be NULL.
void vantuGetDrawOffset(int* dx, int* dy);

// ---- Deletion ------------------------------------------------------------------

// Closes the widget's textures and releases it. 1, or 0 for NULL.
int vantuFreeWidget(VantuWidget* widget);
// Frees every widget of a list. 1, or 0 for an empty list.
int vantuFreeWidgetList(VantuWidget* first);

// ---- Wiring: the input layer's grab ------------------------------------------

// The panel the input layer holds grabbed (under the pointer at the last press, drag-scrolled
// while the button is held), or NULL. Deleting that panel ends the grab.
VantuPanel* vantuGrabbedPanel();
// Sets the grabbed panel (NULL ends the grab).
void vantuSetGrabbedPanel(VantuPanel* panel);

// Widget drawing and the fly-in animation.
// Draws the panels over the scene, each widget in its own pixel projection (origin top left, y down):
// images and buttons as textured quads, labels as text. A widget given a fly-in offset glides to its
// resting place, the offset shrinking every frame its panel is drawn.
#pragma once

struct VantuPanel;
struct VantuWidget;

// ---- Drawing (need the GL context) ------------------------------------------------

// Draws every panel of the list in list order.
void vantuDrawPanels(VantuPanel* first);
// Draws a visible panel's widgets (one fly-in step each first) shifted by its scroll.
void vantuDrawPanel(VantuPanel* panel);
// One fly-in step for every widget of the list, then draws each in list order.
void vantuDrawWidgetList(VantuWidget* first);
// Draws one visible widget; nothing while the view has a side below 1 pixel.
void vantuDrawWidget(VantuWidget* widget);

// ---- Fly-in ------------------------------------------------------------------

// One fly-in step for every widget of the list, visible or not, at the toolkit's clock.
void vantuAnimateWidgets(VantuWidget* first);
// The same at the clock nowMs (milliseconds).
void vantuAnimateWidgetsAt(VantuWidget* first, float nowMs);
// Milliseconds since the widget's previous step (0 on its first step and for NULL); records the
// toolkit's clock as the widget's step time.
float vantuWidgetElapsed(VantuWidget* widget);
// The same at the clock nowMs.
float vantuWidgetElapsedAt(VantuWidget* widget, float nowMs);
// Starts a random fly-in from within one view size around the resting place. Returns the widget.
VantuWidget* vantuScatterWidget(VantuWidget* widget);
// Starts a fly-in from (offsetX, offsetY) at rate. Returns the widget.
VantuWidget* vantuSetWidgetOffset(VantuWidget* widget, float offsetX, float offsetY, float rate);

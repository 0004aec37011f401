// Widget drawing and the fly-in animation.
#include "toolkit/widgetdraw.h"

#include <GL/gl.h>

#include "toolkit/font.h"
#include "toolkit/panel.h"
#include "common/strings.h"
#include "toolkit/tga.h"
#include "toolkit/view.h"
#include "toolkit/glutwindow.h"

// ---- Module state ------------------------------------------------------------

// An offset that comes this close to 0 snaps to rest.
static const float FlySnapPixels = 3.0f;

// ---- Drawing -----------------------------------------------------------------

void vantuDrawPanels(VantuPanel* first) {
    for (VantuPanel* panel = first; panel; panel = panel->next) vantuDrawPanel(panel);
}

void vantuDrawPanel(VantuPanel* panel) {
    if (!panel || !panel->visible) return;
    // vantuDrawWidget reads this offset for each widget, so it must be set before the list is
    // drawn. It is put back to 0 afterwards so that the scroll does not shift widgets drawn
    // outside this panel.
    vantuSetDrawOffset(panel->scrollX, panel->scrollY);
    vantuDrawWidgetList(panel->widgets);
    vantuSetDrawOffset(0, 0);
}

void vantuDrawWidgetList(VantuWidget* first) {
    // Steps the whole list before the first widget is drawn, so this frame already shows the new
    // positions.
    vantuAnimateWidgets(first);
    for (VantuWidget* widget = first; widget; widget = widget->next) vantuDrawWidget(widget);
}

// Pixel projection with the origin at the window's top-left corner: quads are given with y down;
// labels with y negated, as the font layer places text at (x, -y).
static void loadPixelProjection(float width, float height, bool label) {
    // The sign of h flips the y axis. At height 600 a quad at y = 0 maps to (0 - 300) x (-1/300) =
    // 1, the top edge, and label text at -600 maps to (-600 + 300) / 300 = -1, the bottom edge.
    float h = label ? height : -height;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScalef(2.0f / width, 2.0f / h, 1.0f);
    glTranslatef(-width / 2.0f, h / 2.0f, 0.0f);
    // The scene's projection is overwritten and not restored, so vantuApplyProjection has to run
    // again before more of the scene is drawn.
    glMatrixMode(GL_MODELVIEW);
}

static void drawPicture(const VantuWidget* widget, float px, float py) {
    // A texture of 0 turns texturing off, which leaves a plain white quad with the widget's alpha.
    vantuBindTexture((int)(widget->state != 0 ? widget->texture2 : widget->texture));
    // Must come after the bind, which turns blending off for RGB images. Without this a
    // half-transparent RGB picture would be drawn opaque.
    if (widget->alpha < 1.0f) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    float right = px + (float)widget->width, bottom = py + (float)widget->height;
    // The texture is modulated by this colour: white leaves its colours as they are, and the
    // widget's alpha scales the image's own.
    glColor4f(1.0f, 1.0f, 1.0f, widget->alpha);
    // The image's first row (t = 0) runs along the top edge.
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(px, py, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(px, bottom, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(right, py, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(right, bottom, 0.0f);
    glEnd();
}

static void drawLabel(const VantuWidget* widget, float px, float py) {
    vantuSelectFont(widget->fontSlot);
    vantuSetTextPosition(px, py, 0.0f);
    vantuSetTextAlignment(widget->alignment);
    if (widget->text) vantuDrawText(widget->text);
    if (!widget->cursor) return;
    float width = 0.0f, height = 0.0f;
    vantuMeasureText(widget->text, &width, &height);
    // Finds the end of the text, where the cursor goes. For text 80 wide at px = 100, the cursor
    // is placed at 182 when left-aligned, 142 when centred and 102 when right-aligned, each
    // including the gap of 2.
    float shift = width;
    if (widget->alignment == VantuAlignRight) shift = 0.0f;
    if (widget->alignment == VantuAlignCenter) shift = width / 2.0f;
    vantuSetTextPosition(px + shift + 2.0f, py, 0.0f);
    vantuDrawText("|");
}

void vantuDrawWidget(VantuWidget* widget) {
    if (!widget || !widget->visible) return;
    const VantuView* view = vantuGetView();
    // A minimised window has no pixels to map to.
    if (view->viewWidth < 1 || view->viewHeight < 1) return;

    float px = (float)widget->x + widget->flyOffsetX;
    float py = (float)widget->y + widget->flyOffsetY;
    // Scrolling applies to widgets in the layout, and others keep their place. The offset is
    // subtracted: a scroll of 40 draws a widget at y = 100 at 60.
    if (widget->inLayout) {
        int drawOffsetX = 0, drawOffsetY = 0;
        vantuGetDrawOffset(&drawOffsetX, &drawOffsetY);
        px -= (float)drawOffsetX;
        py -= (float)drawOffsetY;
    }

    glDisable(GL_BLEND);
    // With lighting on, the quad's colour would come from the lights and the material. It is not
    // turned back on here.
    glDisable(GL_LIGHTING);
    bool label = widget->kind == VantuWidgetLabel;
    loadPixelProjection((float)view->viewWidth, (float)view->viewHeight, label);
    // The modelview matrix carries the view rotation from frame to frame, so it is saved around
    // the pixel drawing. loadPixelProjection has just made it the current matrix.
    glPushMatrix();
    glLoadIdentity();
    if (label) {
        drawLabel(widget, px, py);
    } else {
        drawPicture(widget, px, py);
    }
    glPopMatrix();
}

// ---- Fly-in ------------------------------------------------------------------

float vantuWidgetElapsedAt(VantuWidget* widget, float nowMs) {
    if (!widget) return 0.0f;
    // A step time of 0 means that the animation has not started, so the first step counts no time
    // and does not jump.
    float elapsed = widget->lastStepMs == 0.0f ? 0.0f : nowMs - widget->lastStepMs;
    widget->lastStepMs = nowMs;
    return elapsed;
}

float vantuWidgetElapsed(VantuWidget* widget) {
    return vantuWidgetElapsedAt(widget, (float)vantuTime());
}

// Shrinks one offset by rate x dt of itself; within 3 pixels of 0 it comes to rest.
static float flyStep(float offset, float rate, float dt) {
    if (offset == 0.0f) return offset;
    // The step is proportional to what is left, so the glide slows down near the end. An offset of
    // 100 at rate 0.5 and dt 0.16 becomes 92, while 3.1 becomes 2.85 and snaps to 0.
    offset = offset - offset * rate * dt;
    if (offset > -FlySnapPixels && offset < FlySnapPixels) offset = 0.0f;
    return offset;
}

void vantuAnimateWidgetsAt(VantuWidget* first, float nowMs) {
    for (VantuWidget* widget = first; widget; widget = widget->next) {
        // Converts to units of 100 ms, so 16 ms is 0.16. The time is taken once for both axes, as
        // a second call would find the step time already updated and return 0.
        float dt = vantuWidgetElapsedAt(widget, nowMs) * 0.01f;
        widget->flyOffsetX = flyStep(widget->flyOffsetX, widget->flyRate, dt);
        widget->flyOffsetY = flyStep(widget->flyOffsetY, widget->flyRate, dt);
    }
}

void vantuAnimateWidgets(VantuWidget* first) {
    // Reads the clock once, so the widgets of a list all step to the same moment.
    if (first) vantuAnimateWidgetsAt(first, (float)vantuTime());
}

VantuWidget* vantuScatterWidget(VantuWidget* widget) {
    if (!widget) return widget;
    const VantuView* view = vantuGetView();
    float w = (float)view->viewWidth, h = (float)view->viewHeight;
    // In an 800-pixel view, a widget 100 wide gets an offset between -800 and 700 from its resting
    // place.
    widget->flyOffsetX = vantuRandom(-w, w - (float)widget->width);
    widget->flyOffsetY = vantuRandom(-h, h - (float)widget->height);
    widget->flyRate = vantuRandom(0.5f, 0.9f);
    // Restarts the timing, so the next step leaves the offset at its full size and does not count
    // the time since an earlier animation.
    widget->lastStepMs = 0.0f;
    return widget;
}

VantuWidget* vantuSetWidgetOffset(VantuWidget* widget, float offsetX, float offsetY, float rate) {
    if (!widget) return widget;
    // An offset of less than 3 pixels is dropped by the first step, even though no time has
    // passed. A larger one stays where it is if rate is 0.
    widget->flyOffsetX = offsetX;
    widget->flyOffsetY = offsetY;
    widget->flyRate = rate;
    widget->lastStepMs = 0.0f;
    return widget;
}

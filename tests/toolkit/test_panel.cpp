// Panels and widgets without a display: creation, layout, scrolling, lookups, hit testing, pressing,
// deletion. Widgets here have no images (texture 0), so nothing touches GL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/panel.h"
#include "toolkit/tga.h"
#include "toolkit/view.h"
#include "toolkit/widgetdraw.h"
#include "toolkit/window.h"

namespace {

// The toolkit keeps its view and its panel list in global state, so the fixture sets that state
// before a test and clears it after. Layout and scrolling clamp to the 1024 x 768 window set here,
// and the expected numbers below are worked out from that size.
struct Panels : ::testing::Test {
    void SetUp() override {
        vantuGetView()->viewWidth = 1024;
        vantuGetView()->viewHeight = 768;
        pressed().clear();
    }
    // Frees the panels with the widgets linked into them. A widget made for no panel is not
    // reached from here, so a test that leaves one loose frees it itself.
    void TearDown() override { vantuDeleteAllPanels(); }

    // Widget callbacks are plain function pointers that receive a name and nothing else, so the
    // record of presses has to live in static storage. It outlasts a test, which is why SetUp
    // clears it.
    static std::vector<std::string>& pressed() {
        static std::vector<std::string> names;
        return names;
    }
    // Stores a copy of the name, so the list stays valid after the widget that was pressed is
    // deleted.
    static void record(const char* name) { pressed().push_back(name); }

    // With a null panel the widget is left loose: the caller adds it to a panel later or frees it.
    // Depth comes last here so that it can default, while vantuNewImage takes it before the size.
    static VantuWidget* image(VantuPanel* panel, const char* name, int x, int y, int w, int h,
                              int depth = 100) {
        return vantuNewImage(panel, name, x, y, depth, w, h, nullptr);
    }
};

// A widget's rectangle and its two layout flags, in the order the case tables list them. The
// scroll test uses just the rectangle.
struct Box {
    int x, y, w, h, visible, inLayout;
};

}  // namespace

// ---- Creation ------------------------------------------------------------------

TEST_F(Panels, NewPanelAppendsOrReturnsTheExistingOne) {
    // A panel needs a name: without one nothing is made.
    EXPECT_EQ(vantuNewPanel(nullptr, 0, 0, 1, 10, 10), nullptr);
    VantuPanel* a = vantuNewPanel("a", 5, 6, 7, 8, 9);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->visible, 1);
    EXPECT_EQ(a->margin, 10);
    EXPECT_EQ(a->x, 5);
    EXPECT_EQ(a->y, 6);
    EXPECT_EQ(a->depth, 7);
    EXPECT_EQ(a->width, 8);
    EXPECT_EQ(a->height, 9);
    // Adding the widget lays the panel out, which replaces the rectangle given at creation: x
    // becomes 100 and the width 100 + 20 + margin 10 - 100 = 30.
    image(a, "w", 100, 100, 20, 20);
    VantuPanel* b = vantuNewPanel("b", 0, 0, 2000, 1, 1);
    EXPECT_EQ(b->depth, 2000);  // the panel's depth is not clamped
    // For a name already in the list the other arguments are ignored: x stays 100 and the widget
    // stays linked.
    EXPECT_EQ(vantuNewPanel("a", 0, 0, 0, 0, 0), a);
    EXPECT_EQ(a->x, 100);
    EXPECT_EQ(a->width, 30);
    ASSERT_NE(a->widgets, nullptr);
    EXPECT_STREQ(a->widgets->name, "w");
    // New panels go to the end of the list. Hit testing and lookups by name both depend on this
    // order.
    EXPECT_EQ(vantuGetPanels(), a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, nullptr);
}

TEST_F(Panels, ConstructorsSetTheirKindsFields) {
    VantuPanel* p = vantuNewPanel("p", 0, 0, 1, 0, 0);
    // The depth 5000 is over the limit and is stored as 1000. The arguments run x, y, depth,
    // width, height.
    VantuWidget* img = vantuNewImage(p, "img", 1, 2, 5000, 3, 4, nullptr);
    VantuWidget* btn = vantuNewButton(p, "btn", 0, 0, 7, 1, 1, nullptr, nullptr, record);
    VantuWidget* radio = vantuNewRadioButton(p, "grp", "radio", 0, 0, 7, 1, 1, nullptr, nullptr, record, 5);
    VantuWidget* toggle = vantuNewToggleButton(p, "toggle", 0, 0, 7, 1, 1, nullptr, nullptr, record, 1);
    VantuWidget* label = vantuNewLabel(p, "label", 0, 0, 7, 1, 1, "hello", 3, 2);
    VantuWidget* field = vantuNewTextField(p, "field", 0, 0, 7, 1, 1, nullptr, 0, 1);
    ASSERT_TRUE(img && btn && radio && toggle && label && field);
    // A widget without a name is refused, as a panel is.
    EXPECT_EQ(vantuNewImage(p, nullptr, 0, 0, 0, 1, 1, nullptr), nullptr);

    EXPECT_EQ(img->kind, VantuWidgetImage);
    EXPECT_EQ(img->depth, 1000);
    EXPECT_EQ(img->callback, nullptr);
    EXPECT_EQ(img->alpha, 1.0f);
    EXPECT_EQ(img->visible, 1);
    EXPECT_EQ(img->inLayout, 1);
    EXPECT_EQ(btn->kind, VantuWidgetButton);
    EXPECT_EQ(btn->callback, &record);
    EXPECT_EQ(btn->group, nullptr);
    EXPECT_EQ(radio->kind, VantuWidgetRadio);
    EXPECT_STREQ(radio->group, "grp");
    EXPECT_EQ(radio->state, 5);  // taken unchanged
    EXPECT_EQ(toggle->state, 1);
    EXPECT_EQ(label->kind, VantuWidgetLabel);
    EXPECT_STREQ(vantuGetWidgetText(label), "hello");
    EXPECT_EQ(label->fontSlot, 3);
    EXPECT_EQ(label->alignment, 2);
    // The cursor flag tells the two text kinds apart here: a label has none, a text field takes it
    // from its last argument.
    EXPECT_EQ(label->cursor, 0);
    EXPECT_EQ(field->cursor, 1);
    EXPECT_EQ(vantuGetWidgetText(field), nullptr);

    // A failed image open leaves texture 0 and records why.
    EXPECT_EQ(img->texture, 0u);
    EXPECT_STREQ(vantuGetErrorLine(0), "Error in vantuOpenTGA (no name) ");

    // A widget for no panel belongs to none.
    VantuWidget* loose = vantuNewButton(nullptr, "loose", 0, 0, 1, 1, 1, nullptr, nullptr, record);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(vantuFindWidget("loose"), nullptr);
    // Freed by hand, since no panel owns it and TearDown would not find it.
    EXPECT_EQ(vantuFreeWidget(loose), 1);
}

TEST_F(Panels, SettersAndText) {
    VantuPanel* p = vantuNewPanel("p", 0, 0, 1, 0, 0);
    VantuWidget* w = vantuNewLabel(p, "w", 10, 20, 30, 1, 1, "one", 0, 0);
    // Setters return the handle they were given, so the checks below can read the changed field
    // straight from the call.
    EXPECT_EQ(vantuSetWidgetVisible(w, 0), w);
    EXPECT_EQ(w->visible, 0);
    EXPECT_EQ(vantuSetWidgetAlpha(w, 0.25f)->alpha, 0.25f);
    EXPECT_EQ(vantuSetWidgetFiresOnPress(w, 1)->firesOnPress, 1);
    EXPECT_EQ(vantuSetWidgetInLayout(w, 0)->inLayout, 0);
    // A move stores the depth as given, unlike the constructor, which clamps 5000 to 1000. The hit
    // tests use this to place a widget deeper than 1000.
    vantuSetWidgetPosition(w, 7, 8, 5000);
    int x = 0, y = 0, depth = 0;
    EXPECT_EQ(vantuGetWidgetPosition(w, &x, &y, &depth), 1);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    EXPECT_EQ(depth, 5000);
    // One missing output pointer is enough for the answer 0.
    EXPECT_EQ(vantuGetWidgetPosition(w, &x, nullptr, &depth), 0);
    EXPECT_EQ(vantuGetWidgetPosition(nullptr, &x, &y, &depth), 0);

    // The argument points into the text being replaced, so the setter has to copy it before it
    // releases the old one.
    vantuSetWidgetText(w, vantuGetWidgetText(w));  // its own text
    EXPECT_STREQ(vantuGetWidgetText(w), "one");
    vantuSetWidgetText(w, nullptr);
    EXPECT_EQ(vantuGetWidgetText(w), nullptr);
    vantuSetWidgetText(w, "two");
    EXPECT_STREQ(vantuGetWidgetText(w), "two");

    // A negative margin leaves the panel at 10, while 0 is a real value and is stored.
    vantuSetPanelMargin(p, -1);
    EXPECT_EQ(p->margin, 10);
    vantuSetPanelMargin(p, 0);
    EXPECT_EQ(p->margin, 0);
    EXPECT_EQ(vantuSetPanelVisible(p, 0), p);
    EXPECT_EQ(p->visible, 0);

    // NULL handles are ignored.
    EXPECT_EQ(vantuSetWidgetVisible(nullptr, 1), nullptr);
    vantuSetWidgetPosition(nullptr, 1, 2, 3);
    vantuSetWidgetText(nullptr, "x");
    vantuSetWidgetInvisibleColor(nullptr, 1, 0, 1);
    EXPECT_EQ(vantuGetWidgetText(nullptr), nullptr);
    EXPECT_EQ(vantuSetPanelVisible(nullptr, 1), nullptr);
    vantuSetPanelMargin(nullptr, 3);
    vantuAddWidget(nullptr, nullptr);
    vantuLayoutPanel(nullptr);
}

// ---- Layout --------------------------------------------------------------------

TEST_F(Panels, LayoutFromVisibleInLayoutWidgets) {
    // One panel's widgets and margin with the bounds the layout must give. The content maxima are
    // kept unclamped, as scrolling needs to know how far the content runs past the panel.
    struct Case {
        const char* what;
        std::vector<Box> boxes;
        int margin;
        int x, y, width, height, contentMaxX, contentMaxY;
    };
    // x and y are the smallest left and top, starting from the window's size. The width is the
    // largest right plus the margin minus x, the height the largest bottom minus y without a
    // margin, both cut to the window. For the first row: 300 + 10 - 10 = 300 wide and 70 - 20 = 50
    // high, with contentMaxX 310. In the last row y stays 768, so the height is 910 - 768 = 142.
    const std::vector<Case> cases = {
        {"two widgets in a row", {{10, 20, 100, 50, 1, 1}, {200, 20, 100, 50, 1, 1}}, 10, 10, 20, 300, 50, 310, 70},
        {"wider than the window", {{10, 20, 100, 50, 1, 1}, {1400, 20, 100, 50, 1, 1}}, 10, 10, 20, 1024, 50, 1510, 70},
        {"taller than the window", {{0, 0, 100, 1000, 1, 1}}, 10, 0, 0, 110, 768, 110, 1000},
        {"hidden and out-of-layout widgets do not count",
         {{10, 20, 100, 50, 1, 1}, {600, 600, 100, 100, 0, 1}, {0, 0, 900, 900, 1, 0}}, 10, 10, 20, 110, 50, 120, 70},
        {"margin 0", {{10, 20, 100, 50, 1, 1}}, 0, 10, 20, 100, 50, 110, 70},
        {"no widget counts: a negative size", {{10, 20, 100, 50, 0, 1}}, 10, 1024, 768, 10 - 1024, -768, 0, 0},
        {"wholly below the window: y stays at its height", {{10, 900, 10, 10, 1, 1}}, 10, 10, 768, 20, 142, 30, 910},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's text doubles as the panel's name. It must differ from case to case, or the
        // call would return an earlier case's panel with its widgets.
        VantuPanel* p = vantuNewPanel(c.what, 0, 0, 1, 5, 5);
        vantuSetPanelMargin(p, c.margin);
        int n = 0;
        for (const Box& b : c.boxes) {
            // Made loose so that both flags are set before vantuAddWidget lays the panel out.
            // Hiding a widget that is already in the panel would leave the old bounds standing.
            VantuWidget* w = image(nullptr, ("w" + std::to_string(n++)).c_str(), b.x, b.y, b.w, b.h);
            vantuSetWidgetVisible(w, b.visible);
            vantuSetWidgetInLayout(w, b.inLayout);
            vantuAddWidget(p, w);
        }
        EXPECT_EQ(p->x, c.x);
        EXPECT_EQ(p->y, c.y);
        EXPECT_EQ(p->width, c.width);
        EXPECT_EQ(p->height, c.height);
        EXPECT_EQ(p->contentMaxX, c.contentMaxX);
        EXPECT_EQ(p->contentMaxY, c.contentMaxY);
    }
}

TEST_F(Panels, ShowingOrMovingDoesNotLayOutAgain) {
    VantuPanel* p = vantuNewPanel("p", 0, 0, 1, 0, 0);
    VantuWidget* a = image(p, "a", 10, 10, 10, 10);
    image(p, "b", 100, 10, 10, 10);
    // The bounds still count this widget after it is hidden and moved: x 10 and width 110 + 10 -
    // 10 = 110.
    vantuSetWidgetVisible(a, 0);
    vantuSetWidgetPosition(a, 500, 500, 1);
    EXPECT_EQ(p->x, 10);
    EXPECT_EQ(p->width, 110);
    // An explicit layout sees the widget at 100 alone, which gives x 100 and width 110 + 10 - 100
    // = 20.
    vantuLayoutPanel(p);
    EXPECT_EQ(p->x, 100);
    EXPECT_EQ(p->width, 20);
}

// ---- Scrolling -----------------------------------------------------------------

TEST_F(Panels, ScrollStaysWithinTheContentLimits) {
    // A scroll by (dx, dy) with the answer and the position expected after it. The answer tells
    // whether the panel can scroll at all, not whether it moved: (0, 0) on wide content answers 1.
    struct Step {
        int dx, dy;
        int answer, scrollX, scrollY;
    };
    struct Case {
        const char* what;
        std::vector<Box> boxes;
        std::vector<Step> steps;
    };
    // The content's right end includes the margin of 10: 1500 + 10 = 1510, less the panel's 1024,
    // gives 486. Each axis has its own limit, so wide content that fits in height answers 1 to (0,
    // 30) but keeps scrollY 0. In the last case the content ends at 610, which is past the width
    // of 110 but level with the right edge at 500 + 110, so there is nothing to scroll to.
    const std::vector<Case> cases = {
        {"content fits: cannot scroll", {{10, 20, 100, 50, 1, 1}, {200, 20, 100, 50, 1, 1}},
         {{0, 0, 0, 0, 0}, {50, 50, 0, 0, 0}}},
        // Content 1510 wide in a panel clamped to 1024: limitX = 486.
        {"wide content", {{0, 20, 100, 50, 1, 1}, {1400, 20, 100, 50, 1, 1}},
         {{0, 0, 1, 0, 0}, {100, 0, 1, 100, 0}, {10000, 0, 1, 486, 0}, {-500, 0, 1, 0, 0}, {0, 30, 1, 0, 0}}},
        // A panel starting at x 100: the right end of the content still reaches the window's edge.
        {"wide content right of 0", {{100, 0, 100, 50, 1, 1}, {1400, 0, 100, 50, 1, 1}},
         {{10000, 0, 1, 486, 0}}},
        // Content 1000 high in a panel clamped to 768: limitY = 232.
        {"tall content", {{0, 0, 100, 1000, 1, 1}}, {{0, 100, 1, 0, 100}, {0, 1000, 1, 0, 232}, {0, -300, 1, 0, 0}}},
        // Content ends right of the panel's width but not of its right edge.
        {"content past the width only", {{500, 0, 100, 50, 1, 1}}, {{100, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VantuPanel* p = vantuNewPanel(c.what, 0, 0, 1, 5, 5);
        int n = 0;
        for (const Box& b : c.boxes) image(p, ("w" + std::to_string(n++)).c_str(), b.x, b.y, b.w, b.h);
        // The steps run on one panel and add up: from 486 a step of -500 would reach -14 and is
        // held at 0.
        for (const Step& s : c.steps) {
            SCOPED_TRACE(std::to_string(s.dx) + "," + std::to_string(s.dy));
            EXPECT_EQ(vantuScrollPanel(p, s.dx, s.dy), s.answer);
            EXPECT_EQ(p->scrollX, s.scrollX);
            EXPECT_EQ(p->scrollY, s.scrollY);
        }
    }
    EXPECT_EQ(vantuScrollPanel(nullptr, 1, 1), 0);
}

TEST_F(Panels, LayoutPanelsResetsTheScroll) {
    VantuPanel* p = vantuNewPanel("p", 0, 0, 1, 0, 0);
    // Far larger than the window on both axes, so that 40 and 50 lie within the limits and are
    // stored unclamped.
    image(p, "a", 0, 0, 2000, 2000);
    vantuScrollPanel(p, 40, 50);
    EXPECT_EQ(p->scrollX, 40);
    EXPECT_EQ(p->scrollY, 50);
    vantuLayoutPanels();
    EXPECT_EQ(p->scrollX, 0);
    EXPECT_EQ(p->scrollY, 0);
}

// ---- Lookups -------------------------------------------------------------------

TEST_F(Panels, LookupsAreExactAndFirstInListOrder) {
    VantuPanel* a = vantuNewPanel("a", 0, 0, 1, 0, 0);
    VantuPanel* b = vantuNewPanel("b", 0, 0, 1, 0, 0);
    // The same widget name in two panels: the search over all panels stops at the first, and
    // naming the panel is the way to reach the second.
    VantuWidget* inA = image(a, "same", 0, 0, 1, 1);
    VantuWidget* inB = image(b, "same", 0, 0, 1, 1);
    VantuWidget* other = image(b, "other", 0, 0, 1, 1);
    EXPECT_EQ(vantuFindPanel("b"), b);
    EXPECT_EQ(vantuFindPanel("B"), nullptr);
    EXPECT_EQ(vantuFindPanel(nullptr), nullptr);
    EXPECT_EQ(vantuFindWidget("same"), inA);
    EXPECT_EQ(vantuFindWidget("Same"), nullptr);
    EXPECT_EQ(vantuFindWidget(nullptr), nullptr);
    EXPECT_EQ(vantuFindPanelWidget("same", "b"), inB);
    EXPECT_EQ(vantuFindPanelWidget("other", "b"), other);
    EXPECT_EQ(vantuFindPanelWidget("other", "a"), nullptr);
    // An unknown panel gives null and does not fall back to a search of all panels.
    EXPECT_EQ(vantuFindPanelWidget("same", "c"), nullptr);
    EXPECT_EQ(vantuFindPanelWidget(nullptr, "a"), nullptr);
}

// ---- Hit testing ---------------------------------------------------------------

TEST_F(Panels, PanelAtLowestDepthTiesToTheLater) {
    // a and b share depth 50 and overlap from 50 to 100, while c lies over a's corner with the
    // lower depth 10.
    VantuPanel* a = vantuNewPanel("a", 0, 0, 50, 100, 100);
    VantuPanel* b = vantuNewPanel("b", 50, 50, 50, 100, 100);
    VantuPanel* c = vantuNewPanel("c", 0, 0, 10, 20, 20);
    // Depth 1001 is too deep to be hit: the query (325, 325) lies inside this panel and still
    // expects nothing.
    VantuPanel* deep = vantuNewPanel("deep", 300, 300, 1001, 50, 50);
    VantuPanel* hidden = vantuNewPanel("hidden", 200, 0, 1, 50, 50);
    vantuSetPanelVisible(hidden, 0);
    struct Query {
        int x, y;
        VantuPanel* expected;
    };
    // Edges count as inside: (20, 20) still hits c, which is 20 wide from 0, and (21, 21) falls
    // through to a. At (75, 75) a and b tie on depth and the later one, b, wins.
    const Query queries[] = {
        {0, 0, c},          {20, 20, c},     {21, 21, a},      {75, 75, b},   {100, 100, b},
        {150, 150, b},      {151, 150, nullptr}, {25, 75, a},  {325, 325, nullptr}, {225, 25, nullptr},
        {-1, 0, nullptr},
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(std::to_string(q.x) + "," + std::to_string(q.y));
        EXPECT_EQ(vantuPanelAt(vantuGetPanels(), q.x, q.y), q.expected);
    }
    (void)deep;

    // A panel with a rectangle but no widgets is hit there; its first widget gives it new bounds.
    VantuPanel* rect = vantuNewPanel("rect", 500, 500, 1, 100, 100);
    EXPECT_EQ(vantuPanelAt(vantuGetPanels(), 550, 550), rect);
    // The layout drops the rectangle given at creation and takes the widget's, so the hit moves
    // from 550 to 705.
    image(rect, "w", 700, 700, 10, 10);
    EXPECT_EQ(vantuPanelAt(vantuGetPanels(), 550, 550), nullptr);
    EXPECT_EQ(vantuPanelAt(vantuGetPanels(), 705, 705), rect);
}

TEST_F(Panels, WidgetAtDepthsTiesScrollAndFlyIn) {
    VantuPanel* a = vantuNewPanel("a", 0, 0, 1, 0, 0);
    VantuPanel* b = vantuNewPanel("b", 0, 0, 1, 0, 0);
    VantuWidget* a1 = image(a, "a1", 0, 0, 100, 100, 100);
    VantuWidget* a2 = image(a, "a2", 50, 0, 100, 100, 100);    // same depth, later in the panel
    VantuWidget* b1 = image(b, "b1", 120, 0, 100, 100, 100);   // same depth, later panel
    VantuWidget* low = image(a, "low", 0, 200, 100, 100, 5);
    // Lower depth comes before list order: at (50, 250) the widget at depth 5 wins over this one
    // at 6, although this one's panel is later.
    VantuWidget* high = image(b, "high", 0, 200, 100, 100, 6);  // later but deeper
    VantuWidget* clamped = image(a, "clamped", 400, 0, 10, 10, 5000);
    VantuWidget* moved = image(a, "moved", 500, 0, 10, 10, 1);
    // The constructor would have clamped 1001 to 1000, which can still be hit, as the widget at
    // 400 shows. Moving the widget is how it gets past the limit.
    vantuSetWidgetPosition(moved, 500, 0, 1001);
    VantuWidget* hidden = image(b, "hidden", 600, 0, 10, 10, 1);
    vantuSetWidgetVisible(hidden, 0);
    VantuWidget* flying = image(b, "flying", 700, 0, 10, 10, 1);
    // An offset in progress does not shift the hit rectangle: (705, 5) finds the widget at its own
    // position and (805, 105) finds nothing.
    vantuSetWidgetOffset(flying, 100, 100, 0.5f);
    // Outside its panel's rectangle after a move: still found.
    vantuSetWidgetPosition(b1, 120, 400, 100);

    EXPECT_EQ(clamped->depth, 1000);
    EXPECT_EQ(high->depth, 6);
    struct Query {
        int x, y;
        VantuWidget* expected;
    };
    // a1 covers 0 to 100 and a2 50 to 150, edges included, so (60, 50) and (100, 100) are ties
    // that go to a2. b1 has moved down to y 400, which leaves (151, 50) empty.
    const Query queries[] = {
        {10, 10, a1},     {0, 0, a1},      {100, 100, a2},  {60, 50, a2},   {150, 50, a2},
        {151, 50, nullptr}, {130, 450, b1}, {50, 250, low},  {405, 5, clamped}, {505, 5, nullptr},
        {605, 5, nullptr}, {705, 5, flying}, {805, 105, nullptr},
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(std::to_string(q.x) + "," + std::to_string(q.y));
        EXPECT_EQ(vantuWidgetAt(vantuGetPanels(), q.x, q.y), q.expected);
    }
    // The hit test leaves the draw offset at rest.
    int dx = -1, dy = -1;
    // Both variables start at -1, so the zeros show that the call wrote them.
    vantuGetDrawOffset(&dx, &dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);

    // A hidden panel's widgets are not hit.
    vantuSetPanelVisible(a, 0);
    EXPECT_EQ(vantuWidgetAt(vantuGetPanels(), 10, 10), nullptr);
    // With the widget at depth 5 hidden along with its panel, the deeper one beneath it is found.
    EXPECT_EQ(vantuWidgetAt(vantuGetPanels(), 50, 250), high);
}

TEST_F(Panels, ScrolledPanelIsHitWhereItIsDrawn) {
    // Widgets of a scrolled panel sit at (x - scrollX, y - scrollY), in the layout or not.
    VantuPanel* p = vantuNewPanel("p", 0, 0, 1, 0, 0);
    VantuWidget* top = image(p, "top", 0, 0, 100, 100);
    VantuWidget* far = image(p, "far", 1900, 1400, 100, 100);
    VantuWidget* pinned = image(nullptr, "pinned", 300, 300, 50, 50);
    vantuSetWidgetInLayout(pinned, 0);
    vantuAddWidget(p, pinned);
    // Both amounts lie within the limits, 2000 + 10 - 1024 = 986 across and 1500 - 768 = 732 down,
    // so neither is cut.
    ASSERT_EQ(vantuScrollPanel(p, 900, 700), 1);
    ASSERT_EQ(p->scrollX, 900);
    ASSERT_EQ(p->scrollY, 700);
    EXPECT_EQ(vantuWidgetAt(vantuGetPanels(), 50, 50), nullptr);
    // The widget at (1900, 1400) is now hit from (1000, 700) to (1100, 800).
    EXPECT_EQ(vantuWidgetAt(vantuGetPanels(), 1050, 750), far);
    EXPECT_EQ(vantuWidgetAt(vantuGetPanels(), 310, 310), nullptr);
    // Back to a scroll of (10, 10). The pinned widget then starts at 290, so 295 hits it, and the
    // top one ends at 90, so 95 misses and 85 hits.
    vantuScrollPanel(p, -890, -690);
    EXPECT_EQ(vantuWidgetAt(vantuGetPanels(), 295, 295), pinned);
    EXPECT_EQ(vantuWidgetAt(vantuGetPanels(), 95, 95), nullptr);
    EXPECT_EQ(vantuWidgetAt(vantuGetPanels(), 85, 85), top);
}

TEST_F(Panels, WidgetHitUpdatesBest) {
    // Loose, because vantuWidgetHit works on a single widget and needs no panel. It is freed at
    // the end of the test.
    VantuWidget* w = image(nullptr, "w", 10, 10, 10, 10, 40);
    // The depth to beat, passed in and out: a hit lowers it to the widget's own depth, so a walk
    // over many widgets ends with the nearest. Equal depth hits too, which is how a later widget
    // wins a tie.
    int best = 50;
    EXPECT_EQ(vantuWidgetHit(w, 15, 15, nullptr), 0);
    EXPECT_EQ(vantuWidgetHit(nullptr, 15, 15, &best), 0);
    EXPECT_EQ(vantuWidgetHit(w, 15, 15, &best), 1);
    EXPECT_EQ(best, 40);
    EXPECT_EQ(vantuWidgetHit(w, 15, 15, &best), 1);  // equal depth still hits
    best = 39;
    EXPECT_EQ(vantuWidgetHit(w, 15, 15, &best), 0);
    EXPECT_EQ(best, 39);
    best = 1000;
    // The draw offset is subtracted from the widget's position: the rectangle 10 to 20 is hit from
    // 5 to 15, so 5 hits and 16 misses.
    vantuSetDrawOffset(5, 5);
    EXPECT_EQ(vantuWidgetHit(w, 5, 5, &best), 1);
    EXPECT_EQ(vantuWidgetHit(w, 16, 16, &best), 0);
    // The offset is global, so leaving it set would shift the hit tests that follow.
    vantuSetDrawOffset(0, 0);
    vantuFreeWidget(w);
}

// ---- Pressing ------------------------------------------------------------------

TEST_F(Panels, PressingRadioGroupsTogglesAndButtons) {
    // Group texts are compared by content, not by address.
    static const char groupA[] = "diff";
    // A second array rather than a repeated literal, since equal literals may share one address
    // and would then also pass a comparison of pointers.
    static const char groupB[] = "diff";
    VantuPanel* p = vantuNewPanel("p", 0, 0, 1, 0, 0);
    VantuPanel* q = vantuNewPanel("q", 0, 0, 1, 0, 0);
    VantuWidget* r1 = vantuNewRadioButton(p, groupA, "r1", 0, 0, 1, 1, 1, nullptr, nullptr, record, 1);
    // In another panel than r1 but in the same group: checking one of them must clear the other
    // across panels.
    VantuWidget* r2 = vantuNewRadioButton(q, groupB, "r2", 0, 0, 1, 1, 1, nullptr, nullptr, record, 0);
    VantuWidget* other = vantuNewRadioButton(q, "other", "r3", 0, 0, 1, 1, 1, nullptr, nullptr, record, 1);
    // With no callback its presses change the state but add no name to the record, so eight
    // answered presses leave six names.
    VantuWidget* loner = vantuNewRadioButton(q, nullptr, "loner", 0, 0, 1, 1, 1, nullptr, nullptr, nullptr, 0);
    VantuWidget* toggle = vantuNewToggleButton(q, "toggle", 0, 0, 1, 1, 1, nullptr, nullptr, record, 0);
    VantuWidget* button = vantuNewButton(q, "button", 0, 0, 1, 1, 1, nullptr, nullptr, record);
    vantuSetWidgetVisible(button, 0);  // hidden widgets can be pressed by name

    // The name to press, the answer, and the states of all six widgets after it. The steps build
    // on each other, and columns that stay the same show that a press left the other widgets
    // alone.
    struct Step {
        const char* press;
        int answer;
        int r1, r2, r3, loner, toggle, button;
    };
    const Step steps[] = {
        {"r2", 1, 0, 1, 1, 0, 0, 0},
        {"r2", 1, 0, 1, 1, 0, 0, 0},  // a checked radio stays checked
        {"r1", 1, 1, 0, 1, 0, 0, 0},
        {"loner", 1, 1, 0, 1, 1, 0, 0},
        {"loner", 1, 1, 0, 1, 0, 0, 0},  // no group: it flips
        {"toggle", 1, 1, 0, 1, 0, 1, 0},
        {"toggle", 1, 1, 0, 1, 0, 0, 0},
        {"button", 1, 1, 0, 1, 0, 0, 0},
        {"nothing", 0, 1, 0, 1, 0, 0, 0},
        {nullptr, 0, 1, 0, 1, 0, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.press ? s.press : "(null)");
        EXPECT_EQ(vantuPressWidget(s.press), s.answer);
        EXPECT_EQ(r1->state, s.r1);
        EXPECT_EQ(r2->state, s.r2);
        EXPECT_EQ(other->state, s.r3);
        EXPECT_EQ(loner->state, s.loner);
        EXPECT_EQ(toggle->state, s.toggle);
        EXPECT_EQ(button->state, s.button);
        // The lookup by name has to agree with the state field.
        EXPECT_EQ(vantuIsWidgetChecked("r1"), s.r1);
        EXPECT_EQ(vantuIsWidgetChecked("toggle"), s.toggle);
    }
    // Every press with a callback called it with the widget's own name; "nothing" called nothing.
    EXPECT_EQ(pressed(), (std::vector<std::string>{"r2", "r2", "r1", "toggle", "toggle", "button"}));
    EXPECT_EQ(vantuIsWidgetChecked("nothing"), 0);
    EXPECT_EQ(vantuIsWidgetChecked(nullptr), 0);
    vantuClearRadioGroup(nullptr);
    // Clears every radio of the named group without checking another, and leaves the group "diff"
    // as it was.
    vantuClearRadioGroup("other");
    EXPECT_EQ(other->state, 0);
    EXPECT_EQ(r1->state, 1);
}

TEST_F(Panels, PressByNamePressesTheFirstInPanelOrder) {
    VantuPanel* p = vantuNewPanel("p", 0, 0, 1, 0, 0);
    VantuPanel* q = vantuNewPanel("q", 0, 0, 1, 0, 0);
    // Names need not be unique. These toggles have no callback, so the state alone shows which one
    // was pressed.
    VantuWidget* first = vantuNewToggleButton(p, "t", 0, 0, 1, 1, 1, nullptr, nullptr, nullptr, 0);
    VantuWidget* second = vantuNewToggleButton(q, "t", 0, 0, 1, 1, 1, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(vantuPressWidget("t"), 1);
    EXPECT_EQ(first->state, 1);
    EXPECT_EQ(second->state, 0);
}

// Deletes its own panel first and reads its argument after, as a callback that rebuilds its bar
// and then uses the pressed name does (the sanitizer run catches a name freed with the panel).
static void deleteOwnPanel(const char* name) {
    vantuDeletePanel("self");
    Panels::pressed().push_back(name);
}

TEST_F(Panels, CallbackMayDeleteItsOwnPanel) {
    VantuPanel* p = vantuNewPanel("self", 0, 0, 1, 0, 0);
    vantuNewButton(p, "quit", 0, 0, 1, 10, 10, nullptr, nullptr, deleteOwnPanel);
    // The callback frees the button during this call, so vantuPressWidget must not read the widget
    // afterwards and must still answer 1.
    EXPECT_EQ(vantuPressWidget("quit"), 1);
    EXPECT_EQ(vantuFindPanel("self"), nullptr);
    EXPECT_EQ(pressed(), (std::vector<std::string>{"quit"}));
}

// ---- Deletion ------------------------------------------------------------------

TEST_F(Panels, DeletePanelUnlinksTheNamedOne) {
    // Three panels, so that the deletions cover a middle one, the head of the list, and the last
    // one left.
    VantuPanel* a = vantuNewPanel("a", 0, 0, 1, 0, 0);
    VantuPanel* b = vantuNewPanel("b", 0, 0, 1, 0, 0);
    VantuPanel* c = vantuNewPanel("c", 0, 0, 1, 0, 0);
    image(b, "w", 0, 0, 1, 1);
    vantuNewLabel(b, "l", 0, 0, 1, 1, 1, "text", 0, 0);
    EXPECT_EQ(vantuDeletePanel("b"), 1);
    EXPECT_EQ(a->next, c);
    // The panel's widgets go with it and can no longer be found by name.
    EXPECT_EQ(vantuFindWidget("w"), nullptr);
    EXPECT_EQ(vantuDeletePanel("b"), 0);
    EXPECT_EQ(vantuDeletePanel(nullptr), 0);
    EXPECT_EQ(vantuDeletePanel("a"), 1);
    EXPECT_EQ(vantuGetPanels(), c);
    EXPECT_EQ(vantuDeletePanel("c"), 1);
    EXPECT_EQ(vantuGetPanels(), nullptr);
    EXPECT_EQ(vantuFreeWidget(nullptr), 0);
    EXPECT_EQ(vantuFreeWidgetList(nullptr), 0);
}

namespace {
// The event handler is a plain function, so what it sees is kept at file level. The fixture does
// not clear this list; the test that uses it does.
std::vector<int> gEvents;
void recordEvent(VantuEvent* event) { gEvents.push_back(event->type); }
}  // namespace

TEST_F(Panels, DeletingTheGrabbedPanelEndsTheGrab) {
    // Press on a scrollable panel, delete it while the button is held, then drag: the drag must
    // reach the application as a plain Drag, never scroll the deleted panel.
    vantuSetEventHandler(recordEvent);
    gEvents.clear();
    VantuPanel* p = vantuNewPanel("strip", 0, 0, 1, 0, 0);
    // The content ends at 3000 + 10, far past the window's 1024, so the panel can scroll and a
    // press on it grabs it for dragging.
    image(p, "wide", 0, 0, 3000, 100);
    VantuRawInput press{0, 1, 0, 50, 50};
    vantuHandleInput(&press);
    EXPECT_EQ(vantuDeletePanel("strip"), 1);
    VantuRawInput move{0, 0, 0, 20, 50};
    vantuHandleInput(&move);
    // The same input again, with no change of position, is still delivered as a Drag.
    vantuHandleInput(&move);
    ASSERT_EQ(gEvents.size(), 3u);
    EXPECT_EQ(gEvents[0], VantuEventButton);
    EXPECT_EQ(gEvents[1], VantuEventDrag);
    EXPECT_EQ(gEvents[2], VantuEventDrag);
}

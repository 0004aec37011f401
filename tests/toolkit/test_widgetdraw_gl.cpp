// Drawn widgets read back from the back buffer before any swap: position, the image's first row on
// top, alpha, scroll (agreeing with the hit test), keyed pixels, checked images, labels, and a view
// with no height.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "glwindow.h"
#include "testutil.h"
#include "tools/tgabytes.h"
#include "toolkit/font.h"
#include "toolkit/panel.h"
#include "toolkit/tga.h"
#include "toolkit/view.h"
#include "toolkit/widgetdraw.h"

namespace {

struct Rgb {
    int r, g, b;
};

// A 24-bit TGA whose image rows (top first) are given.
std::string makeTGA(int width, const std::vector<std::vector<Rgb>>& rowsTopFirst) {
    return tgaBytes24(width, (int)rowsTopFirst.size(), [&](int row, int column) {
        const Rgb& p = rowsTopFirst[row][column];
        return (unsigned)(p.r << 16 | p.g << 8 | p.b);
    });
}

const Rgb Black{0, 0, 0}, Red{255, 0, 0}, Green{0, 255, 0}, Blue{0, 0, 255},
    White{255, 255, 255}, Magenta{255, 0, 255}, Yellow{255, 255, 0};

struct Drawing : ::testing::Test {
    std::string dir = testTempDir();
    int W = 0, H = 0;

    void SetUp() override {
        // One toolkit window for the process, whether the tests run one per process or all together.
        static bool windowMade = false;
        if (!windowMade) {
            glTestOpenWindow(320, 240);
            windowMade = true;
        }
        W = glutGet(GLUT_WINDOW_WIDTH);
        H = glutGet(GLUT_WINDOW_HEIGHT);
        vantuGetView()->viewWidth = W;
        vantuGetView()->viewHeight = H;
        glViewport(0, 0, W, H);
        // The state the toolkit's start-up leaves, again for each test.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_LIGHTING);
        clear(Black);
    }
    void TearDown() override { vantuDeleteAllPanels(); }

    static void clear(Rgb c) {
        glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    std::string file(const std::string& name, int width, const std::vector<std::vector<Rgb>>& rows) {
        std::string path = dir + "/" + name;
        EXPECT_TRUE(testWriteFile(path, makeTGA(width, rows)));
        return path;
    }

    // The back buffer's pixel at window pixel (x, y), y from the top.
    Rgb pixel(int x, int y) const {
        unsigned char p[4] = {0, 0, 0, 0};
        glFinish();
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, H - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }

    // Whether any pixel of the rectangle (top-left x, y; size w x h) is brighter than 100.
    bool anyLit(int x, int y, int w, int h) const {
        std::vector<unsigned char> p((size_t)w * h * 4);
        glFinish();
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, H - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        for (size_t i = 0; i < p.size(); i += 4)
            if (p[i] > 100 || p[i + 1] > 100 || p[i + 2] > 100) return true;
        return false;
    }
};

::testing::AssertionResult near(Rgb got, Rgb want, int tolerance = 8) {
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b
                                         << "), want (" << want.r << ", " << want.g << ", "
                                         << want.b << ")";
}

}  // namespace

TEST_F(Drawing, ImageSitsAtItsPlaceWithItsFirstRowOnTop) {
    VantuPanel* p = vantuNewPanel("p", 0, 0, 1, 0, 0);
    std::string quad = file("quad.tga", 2, {{Red, Green}, {Blue, White}});
    vantuNewButton(p, "b", 40, 30, 1, 80, 60, quad.c_str(), nullptr, nullptr);
    // The scene's accumulated rotation on the modelview survives the widget drawing.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(30.0f, 0, 0, 1);
    GLfloat before[16], after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    vantuDrawPanels(vantuGetPanels());
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(after[i], before[i]);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));

    // Texel centres lie at a quarter and three quarters of the quad.
    EXPECT_TRUE(near(pixel(60, 45), Red));
    EXPECT_TRUE(near(pixel(100, 45), Green));
    EXPECT_TRUE(near(pixel(60, 75), Blue));
    EXPECT_TRUE(near(pixel(100, 75), White));
    // Just outside every edge.
    EXPECT_TRUE(near(pixel(37, 60), Black));
    EXPECT_TRUE(near(pixel(123, 60), Black));
    EXPECT_TRUE(near(pixel(80, 27), Black));
    EXPECT_TRUE(near(pixel(80, 93), Black));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(Drawing, FlyingWidgetIsDrawnAtItsOffset) {
    VantuPanel* p = vantuNewPanel("p", 0, 0, 1, 0, 0);
    std::string white = file("white.tga", 1, {{White}});
    VantuWidget* w = vantuNewImage(p, "w", 10, 10, 1, 20, 20, white.c_str());
    vantuSetWidgetOffset(w, 100.0f, 50.0f, 0.0f);  // rate 0: stays put
    vantuDrawPanels(vantuGetPanels());
    EXPECT_TRUE(near(pixel(20, 20), Black));
    EXPECT_TRUE(near(pixel(120, 70), White));
}

TEST_F(Drawing, AlphaBlendsOverWhatIsBehind) {
    clear({51, 51, 51});
    VantuPanel* p = vantuNewPanel("p", 0, 0, 1, 0, 0);
    std::string white = file("white.tga", 1, {{White}});
    VantuWidget* half = vantuNewImage(p, "half", 10, 10, 1, 40, 40, white.c_str());
    vantuSetWidgetAlpha(half, 0.5f);
    VantuWidget* opaque = vantuNewImage(p, "opaque", 100, 10, 1, 40, 40, white.c_str());
    (void)opaque;
    vantuDrawPanels(vantuGetPanels());
    EXPECT_TRUE(near(pixel(30, 30), {153, 153, 153}));
    EXPECT_TRUE(near(pixel(120, 30), White));
    EXPECT_TRUE(near(pixel(70, 30), {51, 51, 51}));
}

TEST_F(Drawing, ScrolledContentIsDrawnWhereItIsHit) {
    // Content below the window: scrolling down by its limit brings its bottom to the window's edge.
    VantuPanel* p = vantuNewPanel("p", 0, 0, 1, 0, 0);
    std::string red = file("red.tga", 1, {{Red}}), green = file("green.tga", 1, {{Green}}),
                blue = file("blue.tga", 1, {{Blue}});
    VantuWidget* top = vantuNewImage(p, "top", 0, 0, 1, 40, 40, red.c_str());
    VantuWidget* below = vantuNewImage(p, "below", 0, H + 100, 1, 40, 40, green.c_str());
    VantuWidget* pinned = vantuNewImage(nullptr, "pinned", 100, 100, 1, 30, 30, blue.c_str());
    vantuSetWidgetInLayout(pinned, 0);
    vantuAddWidget(p, pinned);
    ASSERT_EQ(vantuScrollPanel(p, 0, 10000), 1);
    ASSERT_EQ(p->scrollY, 140);

    vantuDrawPanels(vantuGetPanels());
    EXPECT_TRUE(near(pixel(20, H - 20), Green));
    EXPECT_TRUE(near(pixel(20, H - 45), Black));
    EXPECT_TRUE(near(pixel(20, 20), Black));
    EXPECT_TRUE(near(pixel(115, 115), Blue));  // out of the layout: drawn where it is
    EXPECT_EQ(vantuWidgetAt(vantuGetPanels(), 20, H - 20), below);
    EXPECT_EQ(vantuWidgetAt(vantuGetPanels(), 20, 20), nullptr);

    // Back to the top: the first widget returns to its place, drawn and hit alike.
    vantuScrollPanel(p, 0, -10000);
    clear(Black);
    vantuDrawPanels(vantuGetPanels());
    EXPECT_TRUE(near(pixel(20, 20), Red));
    EXPECT_EQ(vantuWidgetAt(vantuGetPanels(), 20, 20), top);
}

TEST_F(Drawing, KeyedPixelsShowWhatIsBehind) {
    clear(Blue);
    VantuPanel* p = vantuNewPanel("p", 0, 0, 1, 0, 0);
    std::string keyed = file("keyed.tga", 2, {{Magenta, Yellow}});
    VantuWidget* w = vantuNewButton(p, "w", 20, 20, 1, 80, 40, keyed.c_str(), nullptr, nullptr);
    vantuSetWidgetInvisibleColor(w, 1.0f, 0.0f, 1.0f);
    vantuDrawPanels(vantuGetPanels());
    EXPECT_TRUE(near(pixel(40, 40), Blue));
    EXPECT_TRUE(near(pixel(80, 40), Yellow));
}

TEST_F(Drawing, CheckedToggleShowsItsSecondImageAButtonNever) {
    VantuPanel* p = vantuNewPanel("p", 0, 0, 1, 0, 0);
    std::string red = file("red.tga", 1, {{Red}}), green = file("green.tga", 1, {{Green}});
    vantuNewToggleButton(p, "t", 0, 0, 1, 40, 40, red.c_str(), green.c_str(), nullptr, 1);
    vantuNewButton(p, "b", 60, 0, 1, 40, 40, red.c_str(), green.c_str(), nullptr);
    vantuDrawPanels(vantuGetPanels());
    EXPECT_TRUE(near(pixel(20, 20), Green));
    EXPECT_TRUE(near(pixel(80, 20), Red));
    vantuPressWidget("t");
    vantuPressWidget("b");
    clear(Black);
    vantuDrawPanels(vantuGetPanels());
    EXPECT_TRUE(near(pixel(20, 20), Red));
    EXPECT_TRUE(near(pixel(80, 20), Red));
}

TEST_F(Drawing, HiddenWidgetsAndPanelsDrawNothing) {
    std::string white = file("white.tga", 1, {{White}});
    VantuPanel* p = vantuNewPanel("p", 0, 0, 1, 0, 0);
    VantuPanel* q = vantuNewPanel("q", 0, 0, 1, 0, 0);
    vantuSetWidgetVisible(vantuNewImage(p, "a", 0, 0, 1, 40, 40, white.c_str()), 0);
    vantuNewImage(q, "b", 100, 0, 1, 40, 40, white.c_str());
    vantuSetPanelVisible(q, 0);
    vantuDrawPanels(vantuGetPanels());
    EXPECT_FALSE(anyLit(0, 0, 160, 60));
}

TEST_F(Drawing, LabelTextAndCursorBar) {
    vantuInitFonts();
    ASSERT_EQ(vantuFontGetSlot(0)->loaded, 1) << "no font found";
    VantuPanel* p = vantuNewPanel("p", 0, 0, 1, 0, 0);
    vantuNewLabel(p, "hello", 40, 100, 1, 0, 0, "HH", 0, VantuAlignLeft);
    vantuNewTextField(p, "empty", 200, 100, 1, 0, 0, nullptr, 0, VantuAlignLeft);
    vantuDrawPanels(vantuGetPanels());
    // Glyphs stand on the baseline at y 100, right of x 40.
    EXPECT_TRUE(anyLit(40, 70, 60, 30));
    EXPECT_FALSE(anyLit(0, 60, 36, 60));
    EXPECT_FALSE(anyLit(40, 110, 100, 40));
    // An empty text field draws its bar just after its position.
    EXPECT_TRUE(anyLit(200, 70, 16, 30));
    EXPECT_FALSE(anyLit(150, 60, 48, 60));
    EXPECT_FALSE(anyLit(222, 60, 60, 60));
}

TEST_F(Drawing, ViewWithNoHeightDrawsNothing) {
    std::string white = file("white.tga", 1, {{White}});
    VantuPanel* p = vantuNewPanel("p", 0, 0, 1, 0, 0);
    vantuNewImage(p, "a", 0, 0, 1, 40, 40, white.c_str());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    vantuGetView()->viewHeight = 0;
    vantuDrawPanels(vantuGetPanels());
    vantuGetView()->viewHeight = H;
    vantuGetView()->viewWidth = 0;
    vantuDrawPanels(vantuGetPanels());
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    for (int i = 0; i < 16; i++) EXPECT_TRUE(std::isfinite(projection[i]));
    EXPECT_FLOAT_EQ(projection[5], 1.0f);
    EXPECT_FALSE(anyLit(0, 0, 80, 80));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

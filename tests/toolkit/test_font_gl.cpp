// Text drawn through the font layer and read back (under Xvfb): alignment at any scale, the
// baseline, and Latin-1 bytes above 127.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "glwindow.h"
#include "toolkit/font.h"

namespace {

const int W = 640, H = 480;

struct Ink {
    int left = W, right = -1, top = H, bottom = -1;  // window pixels, y down; right/bottom inclusive
    bool any() const { return right >= 0; }
};

class FontGl : public ::testing::Test {
protected:
    void SetUp() override { glTestOpenWindow(W, H); }

    // The pixel projection of the label drawing: the font layer draws at (x, -y).
    static void beginText() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glScalef(2.0f / W, 2.0f / H, 1);
        glTranslatef(-W / 2.0f, H / 2.0f, 0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Draws text in slot 1 at (x, y) with that alignment and scale; answers the bright pixels' box.
    static Ink draw(const char* text, float x, float y, int alignment, float scale) {
        beginText();
        EXPECT_EQ(1, vantuFontSetScale(1, scale, scale, 1));
        EXPECT_EQ(1, vantuSelectFont(1));
        vantuSetTextAlignment(alignment);
        vantuSetTextPosition(x, y, 0);
        vantuDrawText(text);
        glFinish();
        std::vector<unsigned char> pixels(W * H * 3);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        Ink ink;
        for (int row = 0; row < H; row++) {
            for (int col = 0; col < W; col++) {
                if (pixels[(row * W + col) * 3] < 128) continue;
                int y = H - 1 - row;
                if (col < ink.left) ink.left = col;
                if (col > ink.right) ink.right = col;
                if (y < ink.top) ink.top = y;
                if (y > ink.bottom) ink.bottom = y;
            }
        }
        return ink;
    }
};

}  // namespace

TEST_F(FontGl, AlignedTextEndsAtOrCentresOnItsPositionAtAnyScale) {
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        ASSERT_EQ(1, vantuFontSetScale(1, scale, scale, 1));
        ASSERT_EQ(1, vantuSelectFont(1));
        float width = 0, height = 0;
        ASSERT_EQ(1, vantuMeasureText("Hello", &width, &height));
        ASSERT_GT(width, 40 * scale);
        const float slack = 4 * scale;  // the first glyph's side bearing, and antialiasing

        Ink right = draw("Hello", 500, 200, VantuAlignRight, scale);
        ASSERT_TRUE(right.any());
        EXPECT_NEAR(500, right.right, slack);
        EXPECT_NEAR(500 - width, right.left, slack);

        Ink centre = draw("Hello", 320, 200, VantuAlignCenter, scale);
        ASSERT_TRUE(centre.any());
        EXPECT_NEAR(320, (centre.left + centre.right) / 2.0, slack);

        Ink left = draw("Hello", 100, 200, VantuAlignLeft, scale);
        ASSERT_TRUE(left.any());
        EXPECT_NEAR(100, left.left, slack);
        EXPECT_NEAR(100 + width, left.right, slack);
        // Drawn upward from the baseline: no descender in "Hello".
        EXPECT_NEAR(200, left.bottom, 2);
        EXPECT_NEAR(200 - height, left.top, slack);

        Ink unaligned = draw("Hello", 100, 200, 0, scale);
        EXPECT_EQ(left.left, unaligned.left);
        EXPECT_EQ(left.right, unaligned.right);
    }
}

TEST_F(FontGl, LatinOneBytesAboveAsciiAreDrawnAsThemselves) {
    Ink plain = draw("e", 100, 200, VantuAlignLeft, 1);
    Ink accented = draw("\xE9", 100, 200, VantuAlignLeft, 1);  // e with acute accent
    ASSERT_TRUE(plain.any());
    ASSERT_TRUE(accented.any());
    // The same letter body, with the accent above it.
    EXPECT_NEAR(plain.left, accented.left, 2);
    EXPECT_NEAR(plain.right, accented.right, 2);
    EXPECT_NEAR(plain.bottom, accented.bottom, 1);
    EXPECT_LT(accented.top, plain.top - 4);

    // Several accented bytes measure like their letters, not like one replacement glyph.
    float wideWidth = 0, wideHeight = 0, asciiWidth = 0, asciiHeight = 0;
    ASSERT_EQ(1, vantuMeasureText("\xE9t\xE9", &wideWidth, &wideHeight));
    ASSERT_EQ(1, vantuMeasureText("ete", &asciiWidth, &asciiHeight));
    EXPECT_NEAR(asciiWidth, wideWidth, 2);
}

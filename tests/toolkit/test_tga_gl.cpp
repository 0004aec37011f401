// Image table and GL textures under a real GL context: upload read back, keyed copies, binding
// state, closing, and widgets closing their textures.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "glwindow.h"
#include "testutil.h"
#include "tools/tgabytes.h"
#include "toolkit/panel.h"
#include "toolkit/tga.h"
#include "toolkit/view.h"

namespace {

struct Rgb {
    unsigned char r, g, b;
};

// A 24-bit TGA whose image rows (top first) are given.
std::string makeTGA(int width, const std::vector<std::vector<Rgb>>& rowsTopFirst) {
    // The callback gets row 0 for the top row and packs a pixel as 0xRRGGBB, so Magenta {255, 0,
    // 255} becomes 0xFF00FF. Each row must hold at least width pixels, because the lookup is not
    // bounds-checked.
    return tgaBytes24(width, (int)rowsTopFirst.size(), [&](int row, int column) {
        const Rgb& p = rowsTopFirst[row][column];
        return (unsigned)(p.r << 16 | p.g << 8 | p.b);
    });
}

// googletest builds a new fixture object for each test, but the GL context, the view and the image
// table belong to the process and carry over between tests.
struct Textures : ::testing::Test {
    std::string dir = testTempDir();

    void SetUp() override {
        // One toolkit window for the process, whether the tests run one per process or all together.
        static bool windowMade = false;
        // The flag is static because SetUp runs before each test on a new object; a member would
        // start false each time and open another window.
        if (!windowMade) {
            glTestOpenWindow(64, 64);
            windowMade = true;
        }
        vantuGetView()->viewWidth = 64;
        vantuGetView()->viewHeight = 64;
    }
    void TearDown() override { vantuDeleteAllPanels(); }

    std::string file(const std::string& name, int width, const std::vector<std::vector<Rgb>>& rows) {
        std::string path = dir + "/" + name;
        // EXPECT is used here because the ASSERT macros return without a value and do not compile
        // in a function that returns a string.
        EXPECT_TRUE(testWriteFile(path, makeTGA(width, rows)));
        return path;
    }

    // The texture's level 0 as RGBA bytes.
    static std::vector<unsigned char> readBack(uint32_t texture, int width, int height) {
        // The 0xEE fill makes bytes that GL never wrote show up, since no expected pixel contains
        // 238. The cast makes the product size_t before it can overflow int.
        std::vector<unsigned char> out((size_t)width * height * 4, 0xEE);
        // The texture stays bound on return, and callers may query its parameters straight
        // afterwards.
        glBindTexture(GL_TEXTURE_2D, texture);
        // Rows must come back without padding to match a buffer of width * height * 4 bytes. An
        // alignment of 8 left by other code would stretch a 5-pixel row from 20 to 24 bytes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Asking for RGBA works for both kinds of image: GL fills in alpha 255 for a texture that
        // stores only RGB.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    }
};

const Rgb Red{255, 0, 0}, Green{0, 255, 0}, Blue{0, 0, 255}, White{255, 255, 255},
    Magenta{255, 0, 255};

}  // namespace

TEST_F(Textures, OpenUploadsTheTopRowFirstAsRGB) {
    uint32_t t = vantuOpenTGA(file("a.tga", 2, {{Red, Green}, {Blue, White}}).c_str());
    ASSERT_GT(t, 0u);
    const VantuImage* image = vantuFindImage((int)t);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->texture, t);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->hasAlpha, 0);
    // The file's top row has to be the first row in texture memory, so texture coordinate t = 0 is
    // the top of the picture.
    EXPECT_EQ(readBack(t, 2, 2), (std::vector<unsigned char>{255, 0, 0, 255, 0, 255, 0, 255,  //
                                                             0, 0, 255, 255, 255, 255, 255, 255}));
    GLint internal = 0, minFilter = 0, magFilter = 0;
    // These queries act on the bound texture, which is t because readBack has just bound it.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    EXPECT_EQ(internal, GL_RGB);
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(Textures, SameFileTwiceGivesIndependentImages) {
    std::string path = file("b.tga", 1, {{Blue}});
    uint32_t first = vantuOpenTGA(path.c_str());
    uint32_t second = vantuOpenTGA(path.c_str());
    ASSERT_GT(first, 0u);
    ASSERT_GT(second, 0u);
    // Opening the same path must not hand out a shared texture, or closing the first image would
    // take the second one with it.
    EXPECT_NE(first, second);
    EXPECT_EQ(vantuCloseTGA((int)first), 1);
    EXPECT_EQ(vantuFindImage((int)first), nullptr);
    // This has to be checked before another texture is made, because GL may give a deleted name
    // out again.
    EXPECT_FALSE(glIsTexture(first));
    EXPECT_EQ(vantuCloseTGA((int)first), 0);
    EXPECT_STREQ(vantuGetErrorLine(0), "Error in vantuCloseTGA (cannot find image)");
    EXPECT_EQ(vantuBindTexture((int)second), 1);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((uint32_t)bound, second);
    EXPECT_EQ(readBack(second, 1, 1), (std::vector<unsigned char>{0, 0, 255, 255}));
}

TEST_F(Textures, KeyedCopyMakesExactlyThatColourTransparent) {
    // The first two differ from the key by one step in one channel, so any tolerance in the
    // comparison would make them transparent as well. The grey is for the second keying, where 0.5
    // * 255 = 127.5 has to become 127, not 128.
    const Rgb almost1{254, 0, 255}, almost2{255, 0, 254}, grey{127, 127, 127};
    uint32_t source = vantuOpenTGA(file("k.tga", 5, {{Magenta, almost1, almost2, White, grey}}).c_str());
    ASSERT_GT(source, 0u);
    uint32_t keyed = vantuSetInvisibleColorTGA((int)source, 1.0f, 0.0f, 1.0f);
    ASSERT_GT(keyed, 0u);
    EXPECT_NE(keyed, source);
    const VantuImage* copy = vantuFindImage((int)keyed);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->hasAlpha, 1);
    EXPECT_EQ(copy->width, 5);
    EXPECT_EQ(readBack(keyed, 5, 1), (std::vector<unsigned char>{255, 0, 255, 0, 254, 0, 255, 255,
                                                                 255, 0, 254, 255, 255, 255, 255, 255,
                                                                 127, 127, 127, 255}));
    // The source stays an RGB image.
    EXPECT_EQ(vantuFindImage((int)source)->hasAlpha, 0);
    // Index 3 is the alpha of the magenta pixel, the one that would read 0 if keying had changed
    // the source in place.
    EXPECT_EQ(readBack(source, 5, 1)[3], 255);

    // Keying the RGBA copy again reads it four bytes a pixel; 0.5 keys 127.
    uint32_t again = vantuSetInvisibleColorTGA((int)keyed, 0.5f, 0.5f, 0.5f);
    ASSERT_GT(again, 0u);
    // Alpha is worked out afresh from the colour: the magenta pixel, transparent in the copy being
    // read, is opaque again, and only the grey one gets 0.
    EXPECT_EQ(readBack(again, 5, 1), (std::vector<unsigned char>{255, 0, 255, 255, 254, 0, 255, 255,
                                                                 255, 0, 254, 255, 255, 255, 255, 255,
                                                                 127, 127, 127, 0}));
    GLint internal = 0;
    glBindTexture(GL_TEXTURE_2D, again);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    EXPECT_EQ(internal, GL_RGBA);
}

TEST_F(Textures, BindingSetsTexturingAndBlending) {
    uint32_t rgb = vantuOpenTGA(file("c.tga", 1, {{Red}}).c_str());
    // Black matches nothing in a red image, so the copy has no transparent pixel. Blending below
    // therefore has to follow from the image having an alpha channel, not from its contents.
    uint32_t rgba = vantuSetInvisibleColorTGA((int)rgb, 0, 0, 0);
    ASSERT_GT(rgba, 0u);
    GLint bound = 0, src = 0, dst = 0;

    // Blending is switched on first so that the check below proves that binding an RGB image turns
    // it off.
    glEnable(GL_BLEND);
    EXPECT_EQ(vantuBindTexture((int)rgb), 1);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((uint32_t)bound, rgb);

    EXPECT_EQ(vantuBindTexture((int)rgba), 1);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((uint32_t)bound, rgba);

    // Zero is a valid argument that turns texturing off and reports success, while a negative one
    // is refused with an error line.
    EXPECT_EQ(vantuBindTexture(0), 1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(vantuBindTexture(-1), 0);
    EXPECT_STREQ(vantuGetErrorLine(0), "Error in vantuBindTexture (bad input)");
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(Textures, DeletingAPanelClosesEachTextureOnce) {
    std::string red = file("red.tga", 1, {{Red}}), green = file("green.tga", 1, {{Green}});
    VantuPanel* p = vantuNewPanel("p", 0, 0, 1, 0, 0);
    VantuWidget* two = vantuNewToggleButton(p, "two", 0, 0, 1, 8, 8, red.c_str(), green.c_str(), nullptr, 0);
    VantuWidget* one = vantuNewButton(p, "one", 10, 0, 1, 8, 8, red.c_str(), nullptr, nullptr);
    ASSERT_GT(two->texture, 0u);
    ASSERT_GT(two->texture2, 0u);
    EXPECT_NE(two->texture, two->texture2);
    // With a single file, both fields hold the same name, so closing them one after the other
    // without comparing would close it twice.
    EXPECT_EQ(one->texture2, one->texture);
    // The names are copied out because the widgets go away with their panel.
    std::vector<uint32_t> names = {two->texture, two->texture2, one->texture};
    vantuReportError("marker");
    EXPECT_EQ(vantuDeletePanel("p"), 1);
    for (uint32_t t : names) {
        EXPECT_FALSE(glIsTexture(t)) << t;
        EXPECT_EQ(vantuFindImage((int)t), nullptr);
    }
    // Nothing was closed twice.
    EXPECT_STREQ(vantuGetErrorLine(0), "marker");
}

TEST_F(Textures, WidgetInvisibleColourReplacesAndClosesItsTextures) {
    std::string red = file("red.tga", 1, {{Red}}), green = file("green.tga", 1, {{Green}});
    VantuPanel* p = vantuNewPanel("p", 0, 0, 1, 0, 0);
    VantuWidget* shared = vantuNewButton(p, "shared", 0, 0, 1, 8, 8, red.c_str(), nullptr, nullptr);
    VantuWidget* pair = vantuNewToggleButton(p, "pair", 0, 0, 1, 8, 8, red.c_str(), green.c_str(), nullptr, 0);
    uint32_t oldShared = shared->texture, oldA = pair->texture, oldB = pair->texture2;
    vantuReportError("marker");

    vantuSetWidgetInvisibleColor(shared, 1, 0, 0);
    EXPECT_NE(shared->texture, oldShared);
    EXPECT_EQ(shared->texture2, shared->texture);  // one copy serves both
    EXPECT_EQ(vantuFindImage((int)oldShared), nullptr);
    EXPECT_EQ(readBack(shared->texture, 1, 1), (std::vector<unsigned char>{255, 0, 0, 0}));

    // Only the green texture has a matching pixel, yet both are replaced by copies; the red one
    // merely gains an opaque alpha.
    vantuSetWidgetInvisibleColor(pair, 0, 1, 0);
    EXPECT_NE(pair->texture, pair->texture2);
    EXPECT_EQ(vantuFindImage((int)oldA), nullptr);
    EXPECT_EQ(vantuFindImage((int)oldB), nullptr);
    EXPECT_EQ(readBack(pair->texture, 1, 1), (std::vector<unsigned char>{255, 0, 0, 255}));
    EXPECT_EQ(readBack(pair->texture2, 1, 1), (std::vector<unsigned char>{0, 255, 0, 0}));
    EXPECT_STREQ(vantuGetErrorLine(0), "marker");
}

// The toolkit's images hold at most VantuImagePixelBudget pixels together. An image that would go
// beyond it is refused from its header, before its pixels are read (a sparse 16384 x 16384 file
// would take 1.5 GB to read), and counts as unreadable; what is held is given back on close.
TEST_F(Textures, AnImageBeyondThePixelBudgetIsRefusedFromItsHeader) {
    // Images left open by earlier tests in this process would count against the budget, and the
    // checks below need to start from zero pixels held.
    vantuResetTGA();
    std::string header(18, '\0');
    header[2] = 2;
    // Width and height are little-endian 16-bit values, and this is the high byte: 0x40 * 256 =
    // 16384.
    header[13] = 0x40;  // 16384 wide
    header[15] = 0x40;  // 16384 high
    header[16] = 24;
    const std::string headerOnly = dir + "/header.tga", sparse = dir + "/sparse.tga";
    ASSERT_TRUE(testWriteFile(headerOnly, header));
    ASSERT_TRUE(testWriteFile(sparse, header));
    // The short file shows that the size is judged before missing pixel data is noticed. This one
    // has its full length, so a loader that read it first would succeed and show up in the memory
    // peak.
    std::filesystem::resize_file(sparse, 18 + (uintmax_t)16384 * 16384 * 3);
    for (const std::string& path : {headerOnly, sparse}) {
        SCOPED_TRACE(path);
        long long peakBefore = testPeakResidentKiB(true);
        std::string name = path;
        EXPECT_EQ(vantuOpenTGA(&name[0]), 0u);
        EXPECT_STREQ(vantuGetErrorLine(0), ("TGA image too large: " + path).c_str());
        // A negative reading skips the memory check. The limit is 256 MiB, well under the 768 MiB
        // of pixel data in the file.
        if (peakBefore >= 0) {
            EXPECT_LT(testPeakResidentKiB(false) - peakBefore, 256 * 1024);
        }
    }
    // 8192 x 8192 is the whole budget: it fits only while nothing else is held.
    EXPECT_EQ(vantuImageFitsBudget(8192, 8192, nullptr), 1);
    std::string small = file("small.tga", 2, {{{1, 2, 3}, {4, 5, 6}}, {{7, 8, 9}, {10, 11, 12}}});
    uint32_t texture = vantuOpenTGA(&small[0]);
    ASSERT_NE(texture, 0u);
    // 4 pixels held: what is left is the budget less 4, which 4 x 16777215 fills exactly.
    EXPECT_EQ(vantuImageFitsBudget(8192, 8192, nullptr), 0);
    // 4 * 16777215 = 67108860, and the 4 pixels held bring it to 67108864, which is 8192 * 8192. A
    // total equal to the budget must be accepted.
    EXPECT_EQ(vantuImageFitsBudget(4, 16777215, nullptr), 1);
    uint32_t keyed = vantuSetInvisibleColorTGA((int)texture, 0, 0, 0);
    ASSERT_NE(keyed, 0u);
    EXPECT_EQ(vantuImageFitsBudget(4, 16777215, nullptr), 0);  // the keyed copy's 4 pixels too
    EXPECT_EQ(vantuCloseTGA((int)keyed), 1);
    EXPECT_EQ(vantuCloseTGA((int)texture), 1);
    // The whole budget fits again only if both closes gave back their 4 pixels.
    EXPECT_EQ(vantuImageFitsBudget(8192, 8192, nullptr), 1);
    std::filesystem::remove_all(dir);
}

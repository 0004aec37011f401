// The TGA reader on files the tests write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "testutil.h"
#include "common/tgaread.h"

// In the sanitizer build any allocation above 64 MB aborts this test binary: a reader that
// allocated for the size a header claims, before checking that the file holds those pixels, fails
// the "claimed by a tiny file" cases instead of answering NULL.
extern "C" __attribute__((used)) const char* __asan_default_options() {
    // The widest good image in these tests, 16384 x 1, needs 16384 * 3 = 49152 bytes of RGB, far
    // under this limit, while 16384 x 16384 would need about 805 million.
    return "max_allocation_size_mb=64";
}

namespace {

struct Pixel {
    unsigned char r, g, b, a;
};

// A TGA file: 18-byte header, image ID, then the stored rows as given (first stored row first),
// each pixel B G R (A), then extra bytes.
std::string makeTGA(int width, int height, int depth, const std::vector<Pixel>& stored,
                    const std::string& id = "", int type = 2, const std::string& extra = "") {
    // Header fields not set below stay zero.
    std::string bytes(18, '\0');
    // The ID length has a single byte in the header, so an ID over 255 bytes would wrap and no
    // longer match what is appended.
    bytes[0] = (char)id.size();
    bytes[2] = (char)type;
    // Sides are stored low byte first: 16385 (0x4001) becomes 0x01, 0x40. Values from 0x8000 up
    // have the top bit set, which is how the failure cases build sides that read as negative in 16
    // signed bits.
    bytes[12] = (char)(width & 0xFF);
    bytes[13] = (char)((width >> 8) & 0xFF);
    bytes[14] = (char)(height & 0xFF);
    bytes[15] = (char)((height >> 8) & 0xFF);
    bytes[16] = (char)depth;
    bytes += id;
    // The pixel count comes from the list, not from width * height, so a caller can build a header
    // that claims more pixels than the file holds.
    for (const Pixel& p : stored) {
        bytes += (char)p.b;
        bytes += (char)p.g;
        bytes += (char)p.r;
        if (depth == 32) bytes += (char)p.a;
    }
    return bytes + extra;
}

// The alpha values are non-zero and differ from the color values, so an alpha byte leaking into
// the RGB output changes the comparison.
const Pixel Red{255, 0, 0, 10}, Green{0, 255, 0, 20}, Blue{0, 0, 255, 30},
    White{255, 255, 255, 40};

struct Reader : ::testing::Test {
    std::string dir = testTempDir();

    std::string write(const std::string& name, const std::string& bytes) {
        std::string path = dir + "/" + name;
        // An ASSERT macro can't be used here because it returns without a value, and this function
        // returns a string.
        EXPECT_TRUE(testWriteFile(path, bytes));
        return path;
    }
};

std::vector<unsigned char> rgb(const VantuTGAImage* image) {
    // The cast comes first so that the whole product is computed in size_t rather than int.
    size_t n = (size_t)image->width * image->height * 3;
    return std::vector<unsigned char>(image->pixels, image->pixels + n);
}

void release(VantuTGAImage* image) {
    if (!image) return;
    // The pixels are a separate allocation reached through the image, so they must be freed before
    // it.
    free(image->pixels);
    free(image);
}

}  // namespace

// ---- Pixels come out RGB, last stored row first ----------------------------------

struct GoodCase {
    const char* what;
    int width, height, depth;
    std::vector<Pixel> stored;
    std::string id, extra;
    std::vector<unsigned char> expected;
};

TEST_F(Reader, ConvertsStoredRowsToTopFirstRGB) {
    // In the first case the stored rows are Blue Green, then Red White; the output starts with the
    // last one, giving Red White Blue Green.
    const std::vector<GoodCase> cases = {
        {"2x2 24-bit: rows reversed, BGR becomes RGB", 2, 2, 24, {Blue, Green, Red, White}, "", "",
         {255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0}},
        {"32-bit: alpha dropped", 2, 1, 32, {Red, Blue}, "", "", {255, 0, 0, 0, 0, 255}},
        {"image ID of 5 bytes with a line feed is skipped", 1, 1, 24, {Green}, "ab\ncd", "",
         {0, 255, 0}},
        {"1x3: three rows reversed", 1, 3, 24, {Red, Green, Blue}, "", "",
         {0, 0, 255, 0, 255, 0, 255, 0, 0}},
        {"bytes after the pixel data are not read", 1, 1, 32, {White}, "", "TRUEVISION-XFILE.",
         {255, 255, 255}},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = write("good.tga", makeTGA(c.width, c.height, c.depth, c.stored, c.id, 2, c.extra));
        const char* message = nullptr;
        VantuTGAImage* image = vantuReadTGA(path.c_str(), &message);
        // This must stop the test on NULL, since the lines below dereference the image.
        ASSERT_NE(image, nullptr) << (message ? message : "");
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_EQ(rgb(image), c.expected);
        release(image);
    }
}

TEST_F(Reader, PathTakesBackslashesAndAnyLetterCase) {
    std::string bytes = makeTGA(1, 1, 24, {Blue});
    // The name on disk differs in case from the one requested below, so on a case-sensitive file
    // system opening the path as given would not find it.
    ASSERT_TRUE(testWriteFile(dir + "/Button.TGA", bytes));
    std::string backslashed = dir + "\\button.tga";
    VantuTGAImage* image = vantuReadTGA(backslashed.c_str(), nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(rgb(image), (std::vector<unsigned char>{0, 0, 255}));
    release(image);
    // The caller's text is left as it was.
    EXPECT_EQ(backslashed, dir + "\\button.tga");
}

// ---- Failures ------------------------------------------------------------------

struct BadCase {
    const char* what;
    std::string bytes;
    // Holds one %s, which the test fills with the path of the file it wrote.
    const char* format;
};

TEST_F(Reader, FailuresGiveTheirMessage) {
    std::vector<Pixel> four(4, Red);
    std::string full32 = makeTGA(2, 2, 32, four);
    // Each file is built to isolate its failure. The 16-bit one carries its full 2 * 2 * 2 = 8
    // bytes, so only the depth is wrong; the one patched to 32 bits holds 12 bytes where 16 are
    // needed. The 16385-wide one has all its pixels, so size alone must reject it. For 32767 x
    // 32767 at 4 bytes a pixel the total is 4294705156, which overflows a signed 32-bit int.
    const std::vector<BadCase> cases = {
        {"header cut short", std::string(10, '\0'), "TGA read failed: %s"},
        {"RLE file (type 10)", makeTGA(2, 2, 24, four, "", 10), "TGA file is not type 2 (true color, uncompressed): %s"},
        {"16-bit pixels", makeTGA(2, 2, 16, {}) + std::string(8, '\0'), "TGA image is not 24 or 32 bits per pixel: %s"},
        {"32-bit file holding only 3 bytes a pixel", makeTGA(2, 2, 24, four).replace(16, 1, 1, (char)32),
         "TGA read failed: %s"},
        {"pixel data cut by one byte", full32.substr(0, full32.size() - 1), "TGA read failed: %s"},
        {"image ID longer than the file", makeTGA(1, 1, 24, {}).replace(0, 1, 1, (char)200), "TGA read failed: %s"},
        {"width 0", makeTGA(0, 2, 24, four), "TGA read failed: %s"},
        {"height 0", makeTGA(2, 0, 24, four), "TGA read failed: %s"},
        {"negative width (0xFFFF)", makeTGA(0xFFFF, 1, 24, four), "TGA read failed: %s"},
        {"negative height (0x8000)", makeTGA(1, 0x8000, 24, four), "TGA read failed: %s"},
        {"side above 16384", makeTGA(16385, 1, 24, std::vector<Pixel>(16385, Red)), "TGA read failed: %s"},
        {"16384 x 16384 claimed by a tiny file", makeTGA(16384, 16384, 32, four), "TGA read failed: %s"},
        {"32767 x 32767 claimed by a tiny file", makeTGA(32767, 32767, 32, four), "TGA read failed: %s"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = write("bad.tga", c.bytes);
        // Reset for each case, so a non-null message afterwards was set by this call.
        const char* message = nullptr;
        EXPECT_EQ(vantuReadTGA(path.c_str(), &message), nullptr);
        ASSERT_NE(message, nullptr);
        char expected[1100];
        snprintf(expected, sizeof expected, c.format, path.c_str());
        EXPECT_STREQ(message, expected);
    }
}

TEST_F(Reader, MissingFileAndMessageBuffer) {
    std::string path = dir + "/missing.tga";
    const char* first = nullptr;
    EXPECT_EQ(vantuReadTGA(path.c_str(), &first), nullptr);
    ASSERT_NE(first, nullptr);
    // Checked before the next failure, which replaces this text.
    EXPECT_EQ(std::string(first), "cannot open TGA file: " + path);
    // The message lives in one buffer that the next failure overwrites.
    const char* second = nullptr;
    EXPECT_EQ(vantuReadTGA(write("short.tga", "x").c_str(), &second), nullptr);
    // Compares the two pointers, not their text; the next line then reads the second message
    // through the first pointer.
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::string(first), "TGA read failed: " + dir + "/short.tga");
    // A folder is not a TGA file.
    EXPECT_EQ(vantuReadTGA(dir.c_str(), nullptr), nullptr);
}

TEST_F(Reader, LargestSideReadsWhenTheFileHoldsItsPixels) {
    std::vector<Pixel> row(16384, Green);
    // One pixel that differs from the rest marks the start of the row, so the two ends can be told
    // apart.
    row[0] = Red;
    std::string path = write("wide.tga", makeTGA(16384, 1, 24, row));
    VantuTGAImage* image = vantuReadTGA(path.c_str(), nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 16384);
    EXPECT_EQ(image->pixels[0], 255);
    // Index 49150 is the green byte of the last pixel, showing that the row was converted to its
    // end.
    EXPECT_EQ(image->pixels[3 * 16383 + 1], 255);
    release(image);
}

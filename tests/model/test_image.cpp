// Layer images and the texture-image cache: sharing and release, keyed, alpha-mapped, normal-map
// and cube-face pixels, planar coordinates, and the failures that must give back what they took.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "helper_tga.h"
#include "model/build.h"
#include "model/image.h"
#include "model/lifecycle.h"
#include "model/model.h"
#include "model/query.h"
#include "testutil.h"

namespace {

// A model in folder dir with layer "body" holding one quad over (0,0,0)-(2,4,0).
Model* makeModel(const std::string& dir) {
    // The path decides where textures are found: "white.tga" set on this model is cached as dir +
    // "/white.tga", which is the path the tests give to references(). Two models made with the
    // same dir therefore meet in the same cache entries.
    Model* model = modelCreate((dir + "/part.mod").c_str(), nullptr, nullptr);
    // EXPECT is used because an ASSERT macro needs a function returning void. A failure here is
    // recorded, but the lines below still run with the model that came back.
    EXPECT_TRUE(model);
    EXPECT_EQ(modelAddLayer(model, "body", 1, 1, 1, 0, 0, 1), 1);
    modelAddPoint(model, 1, 0, 0, 0);
    modelAddPoint(model, 2, 2, 0, 0);
    modelAddPoint(model, 3, 0, 4, 0);
    modelAddPoint(model, 4, 2, 4, 0);
    // These corners fix numbers that later tests count on: four points give four projected uvs,
    // and the x and y ranges 0 to 2 and 0 to 4 are the box that planar coordinates are measured
    // in.
    const int32_t ids[4] = {1, 2, 3, 4};
    EXPECT_GT(modelAddPolygon(model, "body", 4, ids, 0), 0);
    return model;
}

// Null means either that the layer is unknown or that the slot has no record. Many callers
// dereference the answer directly, so they must have put something on the slot first. A failed
// modelSetImage can still leave a record, as the missing texture and the failing cube maps below
// show.
ModelImage* slotOf(Model* model, int slot, const char* layer = "body") {
    ModelLayer* l = modelFindLayer(model, layer);
    return l ? static_cast<ModelImage*>(vantuTableFind(&l->images, (VantuKey)slot)) : nullptr;
}

// A path that is not in the cache answers 0, so a test can ask for the count after the last holder
// has gone without testing for null.
int references(const std::string& path) {
    ModelCachedImage* entry = modelImageCacheFind(path.c_str());
    return entry ? entry->references : 0;
}

// Reads one pixel as 0xRRGGBB from rows packed without padding. Pass bytes = 4 for the rgba
// copies, where the alpha byte is skipped: with width 4, row 0 and column 3 the pixel starts at
// byte 12. Leaving it at 3 there would read across pixel borders.
unsigned rgbAt(const unsigned char* pixels, int width, int row, int column, int bytes = 3) {
    const unsigned char* p = pixels + ((size_t)row * width + column) * bytes;
    return (unsigned)p[0] << 16 | (unsigned)p[1] << 8 | p[2];
}

// A pixel pattern that tells every place apart.
unsigned placePixel(int row, int column) { return (unsigned)(row * 16 + column) << 8 | 0x10000; }

// Writes a fresh white.tga, 4 x 2, before each test of the fixture. The cache is shared by the
// models, so a test frees every model it makes; one left open would keep its entries and upset the
// checks that modelImageCacheCount() is 0.
class ImageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = testTempDir();
        ASSERT_TRUE(modelTestWrite(dir, "white.tga", modelTestTGAColour(4, 2, 0xFFFFFF)));
    }
    std::string dir;
};

}  // namespace

// Two models use one file on different slots and with different types. Sharing depends on the path
// alone, so the reference count reaches 2 and both slots point at the same pixels.
TEST_F(ImageTest, CacheSharesOneEntryAndFreesItWithTheLastHolder) {
    Model* a = makeModel(dir);
    Model* b = makeModel(dir);
    ASSERT_EQ(modelSetImage(a, "body", 1, "white.tga", ModelImageTypeSmooth, 1, 2, 1.0f), 1);
    ASSERT_EQ(modelSetImage(b, "body", 2, "white.tga", ModelImageTypeDecal, 1, 2, 1.0f), 1);
    std::string path = dir + "/white.tga";
    EXPECT_EQ(references(path), 2);
    EXPECT_EQ(slotOf(a, 1)->mainTexture.pixels, slotOf(b, 2)->mainTexture.pixels);
    EXPECT_EQ(slotOf(a, 1)->mainTexture.width, 4);
    EXPECT_EQ(slotOf(a, 1)->mainTexture.height, 2);
    // Both separators name one entry.
    std::string backslashed = path;
    // The path holds at least the slash before white.tga, so the changed string really differs
    // from the original.
    for (char& c : backslashed)
        if (c == '/') c = '\\';
    EXPECT_EQ(modelImageCacheFind(backslashed.c_str()), modelImageCacheFind(path.c_str()));

    // The models are freed one at a time to show both steps: the count goes from 2 to 1 with the
    // entry still there, and the second release removes the entry itself.
    modelFree(a);
    EXPECT_EQ(references(path), 1);
    modelFree(b);
    EXPECT_EQ(modelImageCacheFind(path.c_str()), nullptr);

    // Once freed, the next use reads the file again.
    ASSERT_TRUE(modelTestWrite(dir, "white.tga", modelTestTGAColour(4, 2, 0x102030)));
    // The file now holds another colour than the white read before, so 0x102030 can only come from
    // a new read. Pixels kept under the old path would still be white.
    int w = 0, h = 0;
    unsigned char* pixels = modelImageCacheAcquire(path.c_str(), &w, &h);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(rgbAt(pixels, w, 0, 0), 0x102030u);
    // The acquire above took the one reference, so the first release answers 1. The second finds
    // nothing to give back and answers 0.
    EXPECT_EQ(modelImageCacheRelease(path.c_str()), 1);
    EXPECT_EQ(modelImageCacheRelease(path.c_str()), 0);
}

TEST_F(ImageTest, ReplacingOrFailingATextureGivesBackOnlyWhatItHeld) {
    Model* holder = makeModel(dir);
    Model* model = makeModel(dir);
    std::string path = dir + "/white.tga";
    ASSERT_EQ(modelSetImage(holder, "body", 1, "white.tga", ModelImageTypeSmooth, 0, 0, 1.0f), 1);
    ASSERT_EQ(modelSetImage(model, "body", 1, "white.tga", ModelImageTypeSmooth, 0, 0, 1.0f), 1);
    EXPECT_EQ(references(path), 2);

    // The slot gives up white.tga, then fails on the missing file with the reader's message.
    EXPECT_EQ(modelSetImage(model, "body", 1, "missing.tga", ModelImageTypeSmooth, 0, 0, 1.0f), 0);
    ASSERT_TRUE(modelLastError());
    EXPECT_NE(std::strstr(modelLastError(), "cannot open TGA file"), nullptr);
    // The slot keeps its record and the name that failed, although it holds no reference for it.
    // Freeing the model must tell such a record from one that owns a cache entry.
    EXPECT_STREQ(slotOf(model, 1)->mainTexture.fileName, "missing.tga");
    EXPECT_EQ(references(path), 1);
    // Closing the failed model must not release the other holder's reference.
    modelFree(model);
    EXPECT_EQ(references(path), 1);
    modelFree(holder);
    EXPECT_EQ(references(path), 0);
}

TEST_F(ImageTest, RefusesBadArguments) {
    Model* model = makeModel(dir);
    // One character more than ModelNameMax, the shortest name that has to be refused for its
    // length.
    std::string longName(ModelNameMax + 1, 'a');
    struct {
        const char* layer;
        int slot;
        const char* name;
        int type;
    } cases[] = {
        {"body", 0, "white.tga", ModelImageTypeSmooth},  // slot below 1
        {"body", 1, "white.tga", 10},                    // type out of range
        {"body", 1, "", ModelImageTypeSmooth},           // empty name
        {"body", 1, nullptr, ModelImageTypeSmooth},      // no name
        {"body", 1, longName.c_str(), ModelImageTypeSmooth},  // does not fit the field
    };
    for (const auto& c : cases) EXPECT_EQ(modelSetImage(model, c.layer, c.slot, c.name, c.type, 0, 0, 1.0f), 0);
    // The refused calls leave no record behind, in contrast to a missing file, which is found out
    // only after the slot has been given its new name.
    EXPECT_EQ(modelImageCount(model, "body"), 0);
    EXPECT_EQ(modelSetImage(model, "nolayer", 1, "white.tga", ModelImageTypeSmooth, 0, 0, 1.0f), 0);
    EXPECT_STREQ(modelLastError(), "layer does not exist");
    modelFree(model);
}

TEST_F(ImageTest, InvisibleColourKeysExactlyTheKeyColour) {
    // Row 0: white, (127,127,127), (128,128,128), magenta.
    ASSERT_TRUE(modelTestWrite(dir, "keys.tga", modelTestTGA(4, 1, [](int, int c) {
        // The two greys differ by one step per channel, so they show both the rounding of the key
        // and that neighbouring colours are not keyed along with it.
        const unsigned colours[4] = {0xFFFFFF, 0x7F7F7F, 0x808080, 0xFF00FF};
        return colours[c];
    })));
    struct {
        float r, g, b;
        unsigned char alpha[4];
    } cases[] = {
        {1.0f, 1.0f, 1.0f, {0, 255, 255, 255}},
        {0.5f, 0.5f, 0.5f, {255, 0, 255, 255}},  // 0.5 keys 127, not 128
        {1.0f, 0.0f, 1.0f, {255, 255, 255, 0}},
        {0.0f, 0.0f, 0.0f, {255, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        Model* model = makeModel(dir);
        // The key is given while the slot has no texture yet, so it has to be remembered and
        // applied when the image arrives. The opposite order is covered by
        // KeyingAfterTexturesKeysMainAndMirror.
        ASSERT_EQ(modelSetInvisibleColor(model, "body", 1, c.r, c.g, c.b), 1);
        ASSERT_EQ(modelSetImage(model, "body", 1, "keys.tga", ModelImageTypeSmooth, 0, 0, 1.0f), 1);
        ModelImage* image = slotOf(model, 1);
        ASSERT_TRUE(image->mainTexture.rgba);
        // The alpha is the fourth byte of a pixel, so pixel i has it at i * 4 + 3: bytes 3, 7, 11
        // and 15 for the four pixels of the row.
        for (int i = 0; i < 4; i++) EXPECT_EQ(image->mainTexture.rgba[i * 4 + 3], c.alpha[i]) << i;
        // Keying changes the alpha and leaves the colour. Magenta stays 0xFF00FF even in the case
        // where it is the key and its alpha is 0.
        EXPECT_EQ(rgbAt(image->mainTexture.rgba, 4, 0, 3, 4), 0xFF00FFu);
        // This holds for the black key too, which matches no pixel of the file: setting a key
        // makes the layer transparent whether or not a pixel is keyed.
        EXPECT_EQ(modelFindLayer(model, "body")->transparent, 1);
        modelFree(model);
    }
}

TEST_F(ImageTest, InvisibleColourOutsideZeroToOneIsRefused) {
    Model* model = makeModel(dir);
    // NAN compares false with both bounds, so a check written as "below 0 or above 1" would let it
    // through. It has to be refused like the values just outside the range.
    const float bad[] = {-0.01f, 1.01f, NAN};
    for (float v : bad) {
        // Clearing the message first proves that the text checked below comes from this call and
        // not from the previous round.
        modelSetError(nullptr);
        EXPECT_EQ(modelSetInvisibleColor(model, "body", 1, 0.5f, v, 0.5f), 0);
        EXPECT_STREQ(modelLastError(), "invisible color out of range (should be 0.0 to 1.0)");
    }
    EXPECT_EQ(modelImageCount(model, "body"), 0);
    EXPECT_EQ(modelFindLayer(model, "body")->transparent, 0);
    // Both ends of the range are valid, so the limits are inclusive.
    EXPECT_EQ(modelSetInvisibleColor(model, "body", 1, 0.0f, 1.0f, 0.0f), 1);
    modelFree(model);
}

TEST_F(ImageTest, KeyingAfterTexturesKeysMainAndMirror) {
    ASSERT_TRUE(modelTestWrite(dir, "mirror.tga", modelTestTGAColour(4, 2, 0xFFFFFF)));
    Model* model = makeModel(dir);
    ASSERT_EQ(modelSetImage(model, "body", 1, "white.tga", ModelImageTypeSmooth, 0, 0, 1.0f), 1);
    // Without a key or an alpha texture there is no rgba copy, just the shared pixels.
    EXPECT_EQ(slotOf(model, 1)->mainTexture.rgba, nullptr);
    // The key arrives between the textures: the main one is already loaded and the mirror one
    // comes later. Both must end up with a keyed copy, so neither order may be missed.
    ASSERT_EQ(modelSetInvisibleColor(model, "body", 1, 1, 1, 1), 1);
    ASSERT_EQ(modelSetImage(model, "body", 1, "mirror.tga", ModelImageTypeMirror, 0, 0, 1.0f), 1);
    ModelImage* image = slotOf(model, 1);
    ASSERT_TRUE(image->mainTexture.rgba);
    ASSERT_TRUE(image->mirrorTexture.rgba);
    EXPECT_EQ(image->mainTexture.rgba[3], 0);
    EXPECT_EQ(image->mirrorTexture.rgba[3], 0);
    EXPECT_EQ(image->type, ModelImageTypeSmooth);  // the mirror word leaves the type
    modelFree(model);
    EXPECT_EQ(modelImageCacheCount(), 0);
}

TEST_F(ImageTest, AlphaTextureGivesTheMainTextureItsGreyLevel) {
    ASSERT_TRUE(modelTestWrite(dir, "colour.tga", modelTestTGAColour(2, 1, 0x204060)));
    // Column 0 is white and column 1 has the unequal channels 10, 11 and 13, so taking a single
    // channel as the grey level would give a different result from taking their mean.
    ASSERT_TRUE(modelTestWrite(dir, "grey.tga", modelTestTGA(2, 1, [](int, int c) { return c ? 0x0A0B0Du : 0xFFFFFFu; })));
    ASSERT_TRUE(modelTestWrite(dir, "big.tga", modelTestTGAColour(3, 1, 0xFFFFFF)));
    Model* model = makeModel(dir);
    ASSERT_EQ(modelSetImage(model, "body", 1, "colour.tga", ModelImageTypeSmooth, 0, 0, 1.0f), 1);
    ASSERT_EQ(modelSetImage(model, "body", 1, "grey.tga", ModelImageTypeAlpha, 0, 0, 1.0f), 1);
    ModelImage* image = slotOf(model, 1);
    EXPECT_EQ(image->keying, ModelImageKeyingAlphaMap);
    ASSERT_TRUE(image->mainTexture.rgba);
    // The colour still comes from colour.tga; the alpha texture supplies nothing but byte 3 of
    // each pixel.
    EXPECT_EQ(rgbAt(image->mainTexture.rgba, 2, 0, 1, 4), 0x204060u);
    EXPECT_EQ(image->mainTexture.rgba[3], 255);
    // Byte 7 is the alpha of the second pixel. The mean is cut to a whole number: 34 / 3 gives 11.
    EXPECT_EQ(image->mainTexture.rgba[7], (10 + 11 + 13) / 3);

    // An alpha texture of another size leaves no copy; the layer is transparent all the same.
    Model* other = makeModel(dir);
    ASSERT_EQ(modelSetImage(other, "body", 1, "colour.tga", ModelImageTypeSmooth, 0, 0, 1.0f), 1);
    ASSERT_EQ(modelSetImage(other, "body", 1, "big.tga", ModelImageTypeAlpha, 0, 0, 1.0f), 1);
    EXPECT_EQ(slotOf(other, 1)->mainTexture.rgba, nullptr);
    EXPECT_EQ(modelFindLayer(other, "body")->transparent, 1);
    modelFree(model);
    modelFree(other);
}

TEST_F(ImageTest, NormalMapIsSharedAndReadsNeighboursInsideTheImage) {
    // Heights (red) of a 3 x 2 image: row 0: 0 255 0; row 1: 255 0 255.
    ASSERT_TRUE(modelTestWrite(dir, "bump.tga", modelTestTGA(3, 2, [](int r, int c) {
        return ((r + c) % 2 ? 0xFF0000u : 0u);
    })));
    ASSERT_TRUE(modelTestWrite(dir, "flat.tga", modelTestTGAColour(3, 3, 0x606060)));
    Model* a = makeModel(dir);
    Model* b = makeModel(dir);
    ASSERT_EQ(modelSetImage(a, "body", 1, "flat.tga", ModelImageTypeNormal, 0, 0, 1.0f), 1);
    // For a normal image the slot's pixels are the normal map, with four bytes per pixel where the
    // colour pixels have three. On equal heights both slopes are 0 and the scale is 1, so a pixel
    // is 128, 128 and 128 + 127 = 255.
    const unsigned char* flat = slotOf(a, 1)->mainTexture.pixels;
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(flat[i * 4 + 0], 128);
        EXPECT_EQ(flat[i * 4 + 1], 128);
        EXPECT_EQ(flat[i * 4 + 2], 255);
        EXPECT_EQ(flat[i * 4 + 3], 255);
    }
    ASSERT_EQ(modelSetImage(a, "body", 2, "bump.tga", ModelImageTypeNormal, 0, 0, 1.0f), 1);
    ASSERT_EQ(modelSetImage(b, "body", 1, "bump.tga", ModelImageTypeNormal, 0, 0, 1.0f), 1);
    const unsigned char* map = slotOf(a, 2)->mainTexture.pixels;
    // The map belongs to the cache entry, not to the model. Both slots point at the same
    // normalMap, and it has to live until the second model lets go.
    EXPECT_EQ(map, slotOf(b, 1)->mainTexture.pixels);
    EXPECT_EQ(map, modelImageCacheFind((dir + "/bump.tga").c_str())->normalMap);
    EXPECT_EQ(references(dir + "/bump.tga"), 2);

    // Expected pixel from the heights of itself, its right and its lower-right neighbour.
    auto expected = [](float here, float right, float diagonal, unsigned char* out) {
        // Heights 0 to 255 are scaled to about 0 to 1. For the case at (0, 0), with heights 0, 255
        // and 0, dx is -1, dy is 0 and s is about 0.7071, so the pixel becomes 128, 128 + 89 = 217
        // and 217.
        float dx = (here - right) * 0.003921569f, dy = (here - diagonal) * 0.003921569f;
        float s = (float)(1.0 / std::sqrt((double)(dx * dx + dy * dy + 1.0f)));
        out[0] = (unsigned char)(128 + (int)(127.0f * (dy * s)));
        // The cast to int cuts toward zero and is done before 128 is added. For the case at (1,
        // 0), with heights 255, 0 and 0, -dx * s * 127 is about -73.3, which gives 128 - 73 = 55.
        // Adding 128 first would give 54.
        out[1] = (unsigned char)(128 + (int)(127.0f * (-dx * s)));
        out[2] = (unsigned char)(128 + (int)(127.0f * s));
    };
    // (row, column) -> heights (here, right, lower right), clamped to the image's edge.
    struct {
        int row, column;
        float here, right, diagonal;
    } cases[] = {
        {0, 0, 0, 255, 0},      // inside
        {0, 2, 0, 0, 255},      // last column: right is itself, lower right is the pixel below
        {1, 0, 255, 0, 0},      // last row: lower right is the right neighbour
        {1, 2, 255, 255, 255},  // last pixel: every neighbour is itself
    };
    for (const auto& c : cases) {
        unsigned char want[3];
        expected(c.here, c.right, c.diagonal, want);
        // The image is 3 pixels wide and the map has 4 bytes per pixel, so (1, 2) starts at byte
        // (3 + 2) * 4 = 20.
        const unsigned char* got = map + (c.row * 3 + c.column) * 4;
        EXPECT_EQ(got[0], want[0]) << c.row << "," << c.column;
        EXPECT_EQ(got[1], want[1]) << c.row << "," << c.column;
        EXPECT_EQ(got[2], want[2]) << c.row << "," << c.column;
        EXPECT_EQ(got[3], 255);
    }
    modelFree(a);
    modelFree(b);
    EXPECT_EQ(modelImageCacheCount(), 0);
}

// The refusal must work in both orders, because either the key or the normal image can reach the
// slot first.
TEST_F(ImageTest, NormalImagesAreNeitherKeyedNorAlphaMapped) {
    ASSERT_TRUE(modelTestWrite(dir, "bump.tga", modelTestTGAColour(2, 2, 0x808080)));
    // Invisible colour first, then a normal image on the slot.
    Model* a = makeModel(dir);
    ASSERT_EQ(modelSetInvisibleColor(a, "body", 1, 1, 1, 1), 1);
    EXPECT_EQ(modelSetImage(a, "body", 1, "bump.tga", ModelImageTypeNormal, 0, 0, 1.0f), 0);
    // A normal image first, then an invisible colour or an alpha texture on it.
    Model* b = makeModel(dir);
    ASSERT_EQ(modelSetImage(b, "body", 1, "bump.tga", ModelImageTypeNormal, 0, 0, 1.0f), 1);
    EXPECT_EQ(modelSetInvisibleColor(b, "body", 1, 1, 1, 1), 0);
    EXPECT_EQ(modelSetImage(b, "body", 1, "white.tga", ModelImageTypeAlpha, 0, 0, 1.0f), 0);
    // The refused calls leave the normal image as it was: no rgba copy and no keying mode set. The
    // alpha texture also leaves no entry for white.tga in the cache, so no reference is lost.
    EXPECT_EQ(slotOf(b, 1)->mainTexture.rgba, nullptr);
    EXPECT_EQ(slotOf(b, 1)->keying, ModelImageKeyingNone);
    EXPECT_EQ(modelImageCacheFind((dir + "/white.tga").c_str()), nullptr);
    modelFree(a);
    modelFree(b);
    EXPECT_EQ(modelImageCacheCount(), 0);
}

namespace {

// The order matters: the position is the index into mainTexture.faces as well as the number
// written into the blue byte, and the word is the end of the file name.
const char* const Faces[6] = {"right", "left", "back", "front", "top", "bottom"};

// Writes the six faces sky_<face>.tga of size x size; face f's pixel carries f in its blue byte.
void writeCube(const std::string& dir, const char* name, int width, int height, int missing = -1) {
    // Being static, the variable can be read inside the lambda without a capture. The lambda's
    // value follows the loop, so each file gets the number of its own face.
    static int face;
    for (face = 0; face < 6; face++) {
        // The default of -1 equals no face number, so then all six files are written.
        if (face == missing) continue;
        std::string file = std::string(name) + "_" + Faces[face] + ".tga";
        // A failing ASSERT leaves writeCube alone. The calling test goes on, and would then fail
        // on the faces that were not written.
        ASSERT_TRUE(modelTestWrite(dir, file, modelTestTGA(width, height, [](int r, int c) {
            // placePixel leaves the blue byte at 0, so the face number fits there without
            // disturbing the row and column held in the green byte.
            return placePixel(r, c) | (unsigned)face;
        })));
    }
}

// The (row, column) a face's pixel (i, j) was turned to, for the turns a cube map gives its faces.
void turned(int face, int n, int i, int j, int* row, int* column) {
    // Gives the place after the turn for a place before it. With n = 8, pixel (1, 2) of the right
    // face goes to row 8 - 1 - 2 = 5, column 1, which is what ImageRotate expects for the pair (5,
    // 1).
    switch (face) {
    case 0: *row = n - 1 - j; *column = i; break;          // right (5, 1)
    case 1: *row = j; *column = n - 1 - i; break;          // left (2, 4)
    case 2: case 5: *row = n - 1 - i; *column = n - 1 - j; break;  // back, bottom (4, 5)
    default: *row = i; *column = j; break;                 // front, top as read
    }
}

}  // namespace

TEST_F(ImageTest, CubeMapTurnsItsFacesOnceWhenRead) {
    // The smallest size the tests show being turned; SmallCubeFacesStayAsRead uses 7 and expects
    // the faces untouched. Going below 8 here would break the expected places.
    const int n = 8;
    writeCube(dir, "sky", n, n);
    Model* a = makeModel(dir);
    Model* b = makeModel(dir);
    // The strengths differ on purpose: they belong to the slot's record and must not keep the two
    // models from sharing the faces.
    ASSERT_EQ(modelSetImage(a, "body", 1, "sky", ModelImageTypeCubemap, 0, 0, 0.5f), 1);
    ASSERT_EQ(modelSetImage(b, "body", 1, "sky", ModelImageTypeCubemap, 0, 0, 1.0f), 1);
    ModelImage* image = slotOf(b, 1);
    EXPECT_EQ(image->type, ModelImageTypeCubemap);
    // A cube map fills the six face pointers instead of the single pixels pointer, so code that
    // reads pixels has to look at the type first.
    EXPECT_EQ(image->mainTexture.pixels, nullptr);
    EXPECT_EQ(image->mainTexture.width, n);
    EXPECT_EQ(image->mainTexture.height, n);
    for (int face = 0; face < 6; face++) {
        const unsigned char* pixels = image->mainTexture.faces[face];
        ASSERT_TRUE(pixels);
        EXPECT_EQ(pixels, slotOf(a, 1)->mainTexture.faces[face]);
        // The second model shares the faces: they were turned once, by the first.
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) {
                int row = 0, column = 0;
                turned(face, n, i, j, &row, &column);
                // Checking all 64 places catches a second turn by the second model. Turned twice,
                // the back and bottom faces would be back as read, and the right and left ones
                // upside down.
                ASSERT_EQ(rgbAt(pixels, n, row, column), placePixel(i, j) | (unsigned)face)
                    << Faces[face] << " " << i << "," << j;
            }
        // Each face file is a cache entry of its own with one reference per model, so a cube map
        // takes six references, not one.
        EXPECT_EQ(references(dir + "/sky_" + Faces[face] + ".tga"), 2);
    }
    modelFree(a);
    modelFree(b);
    EXPECT_EQ(modelImageCacheCount(), 0);
}

TEST_F(ImageTest, SmallCubeFacesStayAsRead) {
    writeCube(dir, "small", 7, 7);
    Model* model = makeModel(dir);
    ASSERT_EQ(modelSetImage(model, "body", 1, "small", ModelImageTypeCubemap, 0, 0, 1.0f), 1);
    // Place (0, 1) shows a turn if there was one: on the right face, with n = 7, it would then
    // hold the pixel read from (1, 6).
    for (int face = 0; face < 6; face++)
        EXPECT_EQ(rgbAt(slotOf(model, 1)->mainTexture.faces[face], 7, 0, 1), placePixel(0, 1) | (unsigned)face);
    modelFree(model);
}

TEST_F(ImageTest, FailingCubeMapHoldsNoFace) {
    writeCube(dir, "holes", 8, 8, 4);  // no top face
    writeCube(dir, "oblong", 8, 16);   // faces not square
    writeCube(dir, "mixed", 8, 8);
    // Overwrites one good face, so five faces are 8 x 8 and the bottom one is square but of
    // another size. Being square is not enough; the sizes must agree as well.
    ASSERT_TRUE(modelTestWrite(dir, "mixed_bottom.tga", modelTestTGAColour(16, 16, 0)));
    // Another holder of the right face of "holes": its reference must survive the failure.
    Model* holder = makeModel(dir);
    // A cube map's face is cached under the same path as a plain image of that file, so this
    // smooth image and the right face of "holes" share one entry.
    ASSERT_EQ(modelSetImage(holder, "body", 1, "holes_right.tga", ModelImageTypeSmooth, 0, 0, 1.0f), 1);
    const char* names[] = {"holes", "oblong", "mixed"};
    for (const char* name : names) {
        Model* model = makeModel(dir);
        EXPECT_EQ(modelSetImage(model, "body", 1, name, ModelImageTypeCubemap, 0, 0, 1.0f), 0) << name;
        // The record exists after the failure, so its face pointers have to be null; otherwise
        // freeing the model would give back references a second time.
        for (unsigned char* face : slotOf(model, 1)->mainTexture.faces) EXPECT_EQ(face, nullptr);
        // Counted both before and after modelFree: a face kept by mistake would show as 2 here,
        // and one released twice would show as 0 after the free.
        EXPECT_EQ(references(dir + "/holes_right.tga"), 1) << name;
        modelFree(model);
        EXPECT_EQ(references(dir + "/holes_right.tga"), 1) << name;
    }
    // The one entry left is holes_right.tga of the holder. The other faces that were read for the
    // three failed maps have been given back.
    EXPECT_EQ(modelImageCacheCount(), 1);
    modelFree(holder);
    EXPECT_EQ(modelImageCacheCount(), 0);
}

TEST(ImageRotate, FacesTurnByAxisPairs) {
    const int n = 8;
    // Pixel (1, 2) lies off both diagonals and the middle lines, so the eight ways to turn or
    // mirror a square send it to eight different places. The cases cover all eight, counting the
    // one that leaves the face alone, so a mixed-up turn cannot pass.
    struct {
        int from, to;
        int row, column;  // where pixel (1, 2) goes
    } cases[] = {
        {1, 5, n - 2, 2}, {2, 1, 2, 1}, {2, 4, 2, n - 2}, {4, 2, 1, n - 3},
        {4, 5, n - 2, n - 3}, {5, 1, n - 3, 1}, {5, 4, n - 3, n - 2},
        {1, 2, 1, 2},  // a pair not listed leaves the face
    };
    for (const auto& c : cases) {
        // The turn works in place and returns the same pointer, so the face is filled again for
        // each case.
        unsigned char face[n * n * 3];
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) {
                unsigned rgb = placePixel(i, j);
                unsigned char* p = face + (i * n + j) * 3;
                p[0] = (unsigned char)(rgb >> 16);
                p[1] = (unsigned char)(rgb >> 8);
                p[2] = (unsigned char)rgb;
            }
        EXPECT_EQ(modelImageRotateFace(face, n, n, c.from, c.to), face);
        EXPECT_EQ(rgbAt(face, n, c.row, c.column), placePixel(1, 2)) << c.from << "->" << c.to;
    }
    // A null face comes back as null instead of being read.
    EXPECT_EQ(modelImageRotateFace(nullptr, n, n, 1, 5), nullptr);
}

TEST(ImagePlanar, CoordinatesFollowTheAxisCodes) {
    // The box holds the lowest x, y, z and then the highest. Along x, 0.5 lies at 0.5 / 2 = 0.25.
    // The Y and Z codes run the other way: y = 1 lies at 1 / 4, so ModelAxisY gives 0.75 and
    // ModelAxisNegY 0.25.
    const float box[6] = {0, 0, -1, 2, 4, 1};
    // A box without extent must not lead to a division by zero. The place counts as 0 there, so
    // ModelAxisY, which runs backwards, gives 1 and ModelAxisNegY gives 0.
    const float flat[6] = {0, 0, 0, 2, 0, 0};  // no extent in y and z
    struct {
        const float* box;
        float x, y, z;
        int code;
        float want;
    } cases[] = {
        {box, 0.5f, 1, 0, ModelAxisX, 0.25f},    {box, 0.5f, 1, 0, ModelAxisNegX, 0.75f},
        {box, 0.5f, 1, 0, ModelAxisY, 0.75f},    {box, 0.5f, 1, 0, ModelAxisNegY, 0.25f},
        {box, 0.5f, 1, 0.5f, ModelAxisZ, 0.25f}, {box, 0.5f, 1, 0.5f, ModelAxisNegZ, 0.75f},
        {box, 0.5f, 1, 0, 0, 0.0f},              {box, 0.5f, 1, 0, 7, 0.0f},
        {flat, 1, 0, 0, ModelAxisY, 1.0f},       {flat, 1, 0, 0, ModelAxisNegY, 0.0f},
        {nullptr, 1, 1, 1, ModelAxisX, 0.0f},
    };
    for (const auto& c : cases) {
        // Starting at -1 shows that 0.0 is really written for an unknown code or a null box, and
        // not just left over.
        float u = -1, v = -1;
        geomPlanarUV(c.x, c.y, c.z, c.box, c.code, ModelAxisX, &u, &v);
        EXPECT_FLOAT_EQ(u, c.want) << c.code;
    }
}

TEST_F(ImageTest, PlanarProjectionRunsOverThePolygonsThatExist) {
    Model* model = makeModel(dir);
    ASSERT_EQ(modelSetUV(model, "body", 1, 2, 0.9f, 0.9f), 1);  // parked: slot 1 has no record yet
    ASSERT_EQ(modelSetImage(model, "body", 1, "white.tga", ModelImageTypeSmooth, ModelAxisX, ModelAxisY, 1.0f), 1);
    ModelImage* image = slotOf(model, 1);
    // One uv for each corner of the quad; point 2 has not been stored twice, although it had a
    // parked uv.
    EXPECT_EQ(vantuTableCount(&image->uvs), 4);
    // The projection overwrote the parked uv of point 2 at (2, 0, 0) in the box (0,0)-(2,4).
    ModelUv* uv = static_cast<ModelUv*>(vantuTableFind(&image->uvs, 2));
    ASSERT_TRUE(uv);
    // Point 2 has x = 2 of 2, so u is 1, and y = 0 with the Y code running backwards, so v is 1 -
    // 0 / 4 = 1. A surviving parked uv would show 0.9 for both.
    EXPECT_FLOAT_EQ(uv->u, 1.0f);
    EXPECT_FLOAT_EQ(uv->v, 1.0f);
    uv = static_cast<ModelUv*>(vantuTableFind(&image->uvs, 3));
    EXPECT_FLOAT_EQ(uv->u, 0.0f);
    EXPECT_FLOAT_EQ(uv->v, 0.0f);
    // A uv given after the image replaces the projected one.
    ASSERT_EQ(modelSetUV(model, "body", 1, 3, 0.5f, 0.25f), 1);
    uv = static_cast<ModelUv*>(vantuTableFind(&image->uvs, 3));
    EXPECT_FLOAT_EQ(uv->u, 0.5f);
    EXPECT_FLOAT_EQ(uv->v, 0.25f);
    modelFree(model);
}

TEST_F(ImageTest, ParkedUvsGoToTheNextRecordMadeUnlessDiscarded) {
    Model* model = modelCreate((dir + "/part.mod").c_str(), nullptr, nullptr);
    modelAddLayer(model, "body", 1, 1, 1, 0, 0, 1);
    modelAddPoint(model, 7, 1, 1, 1);
    // Parked for slot 3 but picked up by slot 2 below: what is parked goes to the next record
    // made, whatever slot was named.
    ASSERT_EQ(modelSetUV(model, "body", 3, 7, 0.5f, 0.5f), 1);
    // Without polygons nothing is projected, so the record keeps the parked uv.
    ASSERT_EQ(modelSetImage(model, "body", 2, "white.tga", ModelImageTypeSmooth, 0, 0, 1.0f), 1);
    EXPECT_TRUE(vantuTableFind(&slotOf(model, 2)->uvs, 7));

    ASSERT_EQ(modelSetUV(model, "body", 5, 7, 0.5f, 0.5f), 1);
    // Parked uvs outlive the call that gave them, so they must be dropped when no record will
    // follow. Without this call the uv parked for slot 5 would land on slot 4.
    modelImageDiscardPendingUvs();
    ASSERT_EQ(modelSetImage(model, "body", 4, "white.tga", ModelImageTypeSmooth, 0, 0, 1.0f), 1);
    EXPECT_EQ(vantuTableCount(&slotOf(model, 4)->uvs), 0);

    EXPECT_EQ(modelSetUV(model, "nolayer", 1, 7, 0, 0), 0);
    EXPECT_STREQ(modelLastError(), "cannot find layer for uvee");
    EXPECT_EQ(modelSetUV(model, "body", 1, 99, 0, 0), 0);
    EXPECT_STREQ(modelLastError(), "uvee point not found in model");
    modelFree(model);
}

// modelSetUVTo on the layer the caller holds answers as modelSetUV by its name: parked while the
// slot has no record, stored in the record's table once it has one, the same messages.
TEST_F(ImageTest, UvOnAHeldLayerAnswersAsByName) {
    // Without polygons nothing is projected, so the record keeps what was parked.
    Model* model = modelCreate((dir + "/part.mod").c_str(), nullptr, nullptr);
    modelAddLayer(model, "body", 1, 1, 1, 0, 0, 1);
    for (int32_t id = 1; id <= 4; id++) modelAddPoint(model, id, (float)id, 0, 0);
    ModelLayer* body = modelFindLayer(model, "body");
    ASSERT_EQ(modelSetUVTo(model, body, 1, 2, 0.9f, 0.8f), 1);  // parked: slot 1 has no record yet
    ASSERT_EQ(modelSetImage(model, "body", 1, "white.tga", ModelImageTypeSmooth, 0, 0, 1.0f), 1);
    body = modelFindLayer(model, "body");
    const ModelUv* parked = (const ModelUv*)vantuTableFind(&slotOf(model, 1)->uvs, 2);
    ASSERT_NE(parked, nullptr);
    EXPECT_FLOAT_EQ(parked->u, 0.9f);
    // Slot 1 has its record now, so this uv and the one set by name on the next line go straight
    // into the same table. Point ids 3 and 4 keep the two results apart.
    ASSERT_EQ(modelSetUVTo(model, body, 1, 3, 0.5f, 0.25f), 1);
    ASSERT_EQ(modelSetUV(model, "body", 1, 4, 0.75f, 0.5f), 1);
    for (int32_t id : {3, 4}) {
        const ModelUv* uv = (const ModelUv*)vantuTableFind(&slotOf(model, 1)->uvs, id);
        ASSERT_NE(uv, nullptr) << id;
        EXPECT_EQ(uv->pointId, id);
    }
    EXPECT_FLOAT_EQ(((const ModelUv*)vantuTableFind(&slotOf(model, 1)->uvs, 3))->v, 0.25f);

    struct Case {
        ModelLayer* layer;
        int32_t point;
        const char* message;
    } cases[] = {{nullptr, 1, "cannot find layer for uvee"}, {body, 99, "uvee point not found in model"}};
    for (const Case& k : cases) {
        modelSetError(nullptr);
        EXPECT_EQ(modelSetUVTo(model, k.layer, 1, k.point, 0, 0), 0);
        EXPECT_STREQ(modelLastError(), k.message);
    }
    // A null model gives the message for a missing layer, even though the layer passed in is a
    // real one.
    EXPECT_EQ(modelSetUVTo(nullptr, body, 1, 1, 0, 0), 0);
    EXPECT_STREQ(modelLastError(), "cannot find layer for uvee");
    modelFree(model);
}

TEST_F(ImageTest, ImageInfoAndCountAnswerWithoutMessages) {
    Model* model = makeModel(dir);
    ASSERT_EQ(modelSetImage(model, "body", 2, "white.tga", ModelImageTypeReflect, 0, 0, 0.3f), 1);
    // The 9s cannot be mistaken for the default 0, so the checks below prove that the call writes
    // u and v even for a slot without a record.
    int type = 0, u = 9, v = 9;
    float strength = 0;
    modelSetError(nullptr);
    // A null name tells that the slot is empty, yet the outputs are filled with defaults: decal
    // type, no axis codes and strength 1. A caller may use them without testing the name first.
    EXPECT_EQ(modelImageInfo(model, "body", 1, &type, &u, &v, &strength), nullptr);
    EXPECT_EQ(type, ModelImageTypeDecal);
    EXPECT_EQ(u, 0);
    EXPECT_EQ(v, 0);
    EXPECT_FLOAT_EQ(strength, 1.0f);
    EXPECT_STREQ(modelImageInfo(model, "body", 2, &type, &u, &v, &strength), "white.tga");
    EXPECT_EQ(type, ModelImageTypeReflect);
    EXPECT_FLOAT_EQ(strength, 0.3f);
    EXPECT_EQ(modelImageCount(model, "body"), 1);
    EXPECT_EQ(modelImageCount(model, "nolayer"), 0);
    // The error was cleared before the queries, so null shows that neither the empty slot nor the
    // unknown layer counts as an error.
    EXPECT_EQ(modelLastError(), nullptr);
    modelFree(model);
}

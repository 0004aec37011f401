// Bad data never hangs, floods memory, runs slower than linear or leaves the tree's folder:
// special files named by a model, names reaching outside, the memory a tree may take, the slow
// paths, the id sequences and boxes near the float range.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "helper_tga.h"
#include "model/build.h"
#include "model/image.h"
#include "common/table.h"
#include "model/load.h"
#include "model/model.h"
#include "model/query.h"
#include "platform/platform.h"
#include "testutil.h"
#include "watchdog.h"

namespace {

const char Quad[] =
    "points\n1 0 0 0\n2 2 0 0\n3 0 4 0\n4 2 4 0\n"
    "layer body 1 1 1 double\ntriangles\n1 1 2 3 4\n";

ModelImage* slotOf(Model* model, int slot, const char* layer = "body") {
    ModelLayer* l = modelFindLayer(model, layer);
    return l ? static_cast<ModelImage*>(vantuTableFind(&l->images, (VantuKey)slot)) : nullptr;
}

// The work count(work) takes for n items and for 4n, as testGrowsLinearly weighs it.
bool linear(const char* what, int n, long long (*count)(), const std::function<void(int)>& work) {
    long long before = count();
    work(n);
    long long small = count() - before;
    before = count();
    work(4 * n);
    return testGrowsLinearly(what, n, small, count() - before);
}

class LimitsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = testTempDir();
        modelIdsReset();
    }
    // The tests that end an id sequence leave it ended: the next test starts them again.
    void TearDown() override {
        modelIdsReset();
    }
    void write(const std::string& name, const std::string& text) { ASSERT_TRUE(modelTestWrite(dir, name, text)); }
    Model* load(const std::string& name) { return modelLoad((dir + "/" + name).c_str(), 0, nullptr); }
    std::string error() { return modelLastError() ? modelLastError() : ""; }
    std::string dir;
};

}  // namespace

// ---- Hangs -------------------------------------------------------------------

TEST_F(LimitsTest, TexturesAndChildrenNamingFifosOrDevicesFailWithoutWaiting) {
    ASSERT_EQ(mkfifo((dir + "/pipe.tga").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir + "/pipe.mod").c_str(), 0600), 0);
    for (const char* face : {"_right", "_left", "_back", "_front", "_top", "_bottom"})
        ASSERT_EQ(mkfifo((dir + "/sky" + face + ".tga").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir + "/zero.tga");
    std::filesystem::create_symlink("/dev/zero", dir + "/zero.mod");
    const std::string lines[] = {
        "image 1 pipe.tga smooth x y\n", "image pipe.tga x y\n",  "mirrorimage pipe.tga\n",
        "reflect pipe.tga 0.5\n",         "image 1 sky cubemap\n", "image 1 zero.tga smooth x y\n",
    };
    for (const std::string& line : lines) {
        write("part.mod", std::string(Quad) + line);
        int result = testWithinSeconds(testWaitMs / 1000, [&]() {
            Model* model = load("part.mod");
            bool refused = !model && std::strstr(error().c_str(), "cannot open TGA file");
            modelFree(model);
            return refused && modelImageCacheCount() == 0 ? 0 : 1;
        });
        EXPECT_EQ(result, 0) << line;
    }
    // A child that is a FIFO or a device is dropped like a missing one.
    write("car.mod", std::string(Quad) + "child pipe 0 0 0 1 1 1 0 0 0\nchild zero 0 0 0 1 1 1 0 0 0\n");
    int result = testWithinSeconds(testWaitMs / 1000, [&]() {
        Model* car = load("car.mod");
        bool dropped = car && vantuTableCount(&car->children) == 0;
        modelFree(car);
        return dropped ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
}

// ---- Names that leave the folder ---------------------------------------------

TEST_F(LimitsTest, NamesThatLeaveTheTreesFolderAreRefused) {
    std::string outside = dir + "/outside";
    std::string kit = dir + "/kit";
    std::filesystem::create_directories(outside);
    std::filesystem::create_directories(kit + "/sub");
    ASSERT_TRUE(modelTestWrite(outside, "secret.mod", "points\n1 9 9 9\n"));
    ASSERT_TRUE(modelTestWrite(outside, "secret.tga", modelTestTGAColour(2, 2, 0xFF0000)));
    ASSERT_TRUE(modelTestWrite(kit + "/sub", "inner.mod", "points\n1 1 1 1\n"));
    ASSERT_TRUE(modelTestWrite(kit + "/sub", "inner.tga", modelTestTGAColour(2, 2, 0x00FF00)));

    // Children: outside names are dropped as missing ones are (no message); below the folder is fine.
    const std::string children[] = {"../outside/secret", "..\\outside\\secret", "sub/../../outside/secret",
                                    outside + "/secret"};
    for (const std::string& child : children) {
        ASSERT_TRUE(modelTestWrite(kit, "car.mod", std::string(Quad) + "child " + child + " 0 0 0 1 1 1 0 0 0\n"));
        Model* car = modelLoad((kit + "/car.mod").c_str(), 0, nullptr);
        ASSERT_TRUE(car) << child;
        EXPECT_EQ(vantuTableCount(&car->children), 0) << child;
        EXPECT_EQ(modelLastError(), nullptr) << child;
        modelFree(car);
    }
    ASSERT_TRUE(modelTestWrite(kit, "car.mod", std::string(Quad) + "child sub/inner 0 0 0 1 1 1 0 0 0\n"));
    Model* car = modelLoad((kit + "/car.mod").c_str(), 0, nullptr);
    ASSERT_TRUE(car);
    EXPECT_EQ(vantuTableCount(&car->children), 1);
    modelFree(car);

    // Images, mirror images, reflections and cube faces: the image's failure message.
    const std::string images[] = {"image 1 ../outside/secret.tga smooth x y", "image ..\\outside\\secret.tga x y",
                                  "mirrorimage ../outside/secret.tga", "reflect ../outside/secret.tga 0.5",
                                  "image 1 ../outside/sky cubemap", "image 1 " + outside + "/secret.tga smooth x y"};
    for (const std::string& line : images) {
        ASSERT_TRUE(modelTestWrite(kit, "part.mod", std::string(Quad) + line + "\n"));
        Model* model = modelLoad((kit + "/part.mod").c_str(), 0, nullptr);
        EXPECT_EQ(model, nullptr) << line;
        EXPECT_NE(error().find("cannot open TGA file: "), std::string::npos) << line;
        modelFree(model);
        EXPECT_EQ(modelImageCacheCount(), 0) << line;
    }
    ASSERT_TRUE(modelTestWrite(kit, "part.mod", std::string(Quad) + "image 1 sub/inner.tga smooth x y\n"));
    Model* model = modelLoad((kit + "/part.mod").c_str(), 0, nullptr);
    ASSERT_TRUE(model);
    EXPECT_TRUE(slotOf(model, 1)->mainTexture.pixels);
    modelFree(model);
}

// ---- Memory ------------------------------------------------------------------

namespace {

// A layer of n quads over 2n + 2 points, followed by `images` appended image lines.
std::string floodOfImages(int quads, int images) {
    std::string text = "points\n";
    for (int i = 0; i <= quads; i++)
        text += std::to_string(2 * i + 1) + " " + std::to_string(i) + " 0 0\n" + std::to_string(2 * i + 2) + " " +
                std::to_string(i) + " 1 0\n";
    text += "layer body 1 1 1 double\ntriangles\n";
    for (int i = 0; i < quads; i++)
        text += "1 " + std::to_string(2 * i + 1) + " " + std::to_string(2 * i + 2) + " " + std::to_string(2 * i + 3) +
                " " + std::to_string(2 * i + 4) + "\n";
    const char* axes[] = {"x y", "x z", "y x"};
    for (int i = 0; i < images; i++) text += std::string("image white.tga ") + axes[i % 3] + "\n";
    return text;
}

}  // namespace

TEST_F(LimitsTest, AppendedImagesShareTheirPlanarCoordinates) {
    ASSERT_TRUE(modelTestWrite(dir, "white.tga", modelTestTGAColour(2, 2, 0xFFFFFF)));
    write("part.mod", floodOfImages(4, 7));
    Model* model = load("part.mod");
    ASSERT_TRUE(model) << error();
    ASSERT_EQ(modelImageCount(model, "body"), 7);
    // Slots of one axis pair hold one table; the coordinates are the ones a projection gives.
    for (int slot = 1; slot <= 7; slot++) {
        ModelImage* image = slotOf(model, slot);
        ModelImage* first = slotOf(model, (slot - 1) % 3 + 1);
        EXPECT_EQ(image->uvs.storage, first->uvs.storage) << slot;
        EXPECT_EQ(vantuTableCount(&image->uvs), 10) << slot;
    }
    EXPECT_NE(slotOf(model, 1)->uvs.storage, slotOf(model, 2)->uvs.storage);
    const ModelUv* uv = static_cast<const ModelUv*>(vantuTableFind(&slotOf(model, 4)->uvs, 10));
    ASSERT_TRUE(uv);
    EXPECT_FLOAT_EQ(uv->u, 1.0f);  // point 10 at (4, 1, 0) in the box (0, 0)-(4, 1)
    EXPECT_FLOAT_EQ(uv->v, 0.0f);
    // A uv line for one slot changes that slot alone.
    ASSERT_EQ(modelSetUV(model, "body", 4, 10, 0.25f, 0.75f), 1);
    EXPECT_NE(slotOf(model, 4)->uvs.storage, slotOf(model, 1)->uvs.storage);
    uv = static_cast<const ModelUv*>(vantuTableFind(&slotOf(model, 1)->uvs, 10));
    EXPECT_FLOAT_EQ(uv->u, 1.0f);
    uv = static_cast<const ModelUv*>(vantuTableFind(&slotOf(model, 4)->uvs, 10));
    EXPECT_FLOAT_EQ(uv->u, 0.25f);
    modelFree(model);
    EXPECT_EQ(modelImageCacheCount(), 0);

    // Points times image lines no longer: the slots of one axis pair project once between them.
    EXPECT_TRUE(linear("points projected for n quads and n image lines", 300, modelImagePointsProjected, [&](int n) {
        write("flood.mod", floodOfImages(n, n));
        Model* flood = load("flood.mod");
        EXPECT_TRUE(flood);
        modelFree(flood);
    }));
}

TEST_F(LimitsTest, KeyedCopiesAndSpellingsOfOneFileShareTheirPixels) {
    ASSERT_TRUE(modelTestWrite(dir, "tex.tga", modelTestTGAColour(8, 8, 0xFFFFFF)));
    std::filesystem::create_directories(dir + "/Sub");
    ASSERT_TRUE(modelTestWrite(dir + "/Sub", "grey.tga", modelTestTGAColour(8, 8, 0x808080)));
    write("part.mod", std::string(Quad) +
                          "image 1 tex.tga smooth x y\ninvisible 1 1 1 1\n"
                          "image 2 ./TEX.TGA smooth x y\ninvisible 1 1 1 2\n"
                          "image 3 .\\tex.tga smooth x y\ninvisible 0 0 0 3\n"
                          "image 4 sub/GREY.tga smooth x y\nimage 4 SUB\\grey.TGA alpha\n"
                          "image 5 Sub/./grey.tga smooth x y\nimage 5 sub/grey.tga alpha\n");
    Model* model = load("part.mod");
    ASSERT_TRUE(model) << error();
    EXPECT_EQ(modelImageCacheCount(), 2);  // one entry a file, whatever its spelling
    EXPECT_EQ(slotOf(model, 1)->mainTexture.pixels, slotOf(model, 3)->mainTexture.pixels);
    // Keyed the same way: one copy; keyed another way: its own.
    ASSERT_TRUE(slotOf(model, 1)->mainTexture.rgba);
    EXPECT_EQ(slotOf(model, 1)->mainTexture.rgba, slotOf(model, 2)->mainTexture.rgba);
    EXPECT_NE(slotOf(model, 1)->mainTexture.rgba, slotOf(model, 3)->mainTexture.rgba);
    EXPECT_EQ(slotOf(model, 1)->mainTexture.rgba[3], 0);
    EXPECT_EQ(slotOf(model, 3)->mainTexture.rgba[3], 255);
    ASSERT_TRUE(slotOf(model, 4)->mainTexture.rgba);
    EXPECT_EQ(slotOf(model, 4)->mainTexture.rgba, slotOf(model, 5)->mainTexture.rgba);
    EXPECT_EQ(slotOf(model, 4)->mainTexture.rgba[3], 128);
    // Another model keying the same file the same way shares the copy too, and freeing one
    // holder leaves it to the others.
    Model* other = load("part.mod");
    ASSERT_TRUE(other);
    EXPECT_EQ(slotOf(other, 1)->mainTexture.rgba, slotOf(model, 1)->mainTexture.rgba);
    modelFree(model);
    EXPECT_EQ(slotOf(other, 2)->mainTexture.rgba[3], 0);
    modelFree(other);
    EXPECT_EQ(modelImageCacheCount(), 0);
}

TEST_F(LimitsTest, ATreeOverTheLoadBudgetFailsAndFreesWhatItRead) {
    // A 16-way fan-out three deep over a leaf of 3,000 points: 12 million points in all.
    std::string leaf = "points\n";
    for (int i = 1; i <= 3000; i++) leaf += std::to_string(i) + " 1 2 3\n";
    write("leaf.mod", leaf);
    for (int level = 0; level < 3; level++) {
        std::string text;
        std::string below = level == 2 ? "leaf" : "fan" + std::to_string(level + 1);
        for (int k = 0; k < 16; k++) text += "child " + below + " 0 0 0 1 1 1 0 0 0\n";
        write("fan" + std::to_string(level) + ".mod", text);
    }
    ASSERT_TRUE(modelTestWrite(dir, "tex.tga", modelTestTGAColour(4, 4, 0x123456)));
    write("leaf.mod", "layer l 1 1 1 double\nimage 1 tex.tga smooth x y\n" + leaf);
    Model* tree = load("fan0.mod");
    EXPECT_EQ(tree, nullptr);
    EXPECT_EQ(error().rfind("model tree too large: " + dir + "/fan0.mod", 0), 0u) << error();
    EXPECT_EQ(modelImageCacheCount(), 0);
    // A tree within the budget (one branch of it) loads, and the next load starts from zero.
    Model* branch = load("fan2.mod");
    ASSERT_TRUE(branch) << error();
    EXPECT_EQ(vantuTableCount(&branch->children), 16);
    modelFree(branch);
    EXPECT_EQ(modelImageCacheCount(), 0);
}

// Layers, joints and shaders are charged to the budget at their size: a tree naming one small model
// of 400 of them 3,840 times (1.5 million records, 2 GB unbounded) fails as a whole, and one branch
// of it (240 times fewer) loads.
TEST_F(LimitsTest, ATreeOfManySmallModelsOfLayersJointsOrShadersIsBounded) {
    struct Case {
        const char* what;
        std::string (*line)(int i);
    } cases[] = {
        {"layers", [](int i) { return "layer l" + std::to_string(i) + " 1 1 1 double\n"; }},
        {"joints", [](int i) { return "joint j" + std::to_string(i) + " 0 0 0 world\n"; }},
        {"shaders", [](int i) { return "shader pixel p" + std::to_string(i) + "\n"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string leaf = "layer base 1 1 1 double\n";
        for (int i = 0; i < 400; i++) leaf += c.line(i);
        write("leaf.mod", leaf);
        // 1 + 15 + 240 + 3,840 models: as many as one load may make.
        for (int level = 0; level < 3; level++) {
            std::string text;
            std::string below = level == 2 ? "leaf" : "fan" + std::to_string(level + 1);
            for (int k = 0; k < (level == 0 ? 15 : 16); k++) text += "child " + below + " 0 0 0 1 1 1 0 0 0\n";
            write("fan" + std::to_string(level) + ".mod", text);
        }
        EXPECT_EQ(load("fan0.mod"), nullptr);
        EXPECT_EQ(error().rfind("model tree too large: " + dir + "/fan0.mod", 0), 0u) << error();
        Model* branch = load("fan2.mod");
        ASSERT_TRUE(branch) << error();
        modelFree(branch);
    }
}

// A texture over the pixel budget is refused from its header: neither a sparse 16384 x 16384 file
// (its pixels a few KB on disk) nor one that holds only the header is read further.
TEST_F(LimitsTest, ATextureOverThePixelBudgetIsRefusedFromItsHeader) {
    std::string header(18, '\0');
    header[2] = 2;
    header[12] = 0, header[13] = 0x40;  // 16384 wide
    header[14] = 0, header[15] = 0x40;  // 16384 high
    header[16] = 24;
    ASSERT_TRUE(modelTestWrite(dir, "header.tga", header));
    ASSERT_TRUE(modelTestWrite(dir, "sparse.tga", header));
    std::filesystem::resize_file(dir + "/sparse.tga", 18 + (uintmax_t)16384 * 16384 * 3);
    for (const char* name : {"header.tga", "sparse.tga"}) {
        SCOPED_TRACE(name);
        write("big.mod", std::string("points\n1 0 0 0\nlayer l 1 1 1 double\nimage 1 ") + name + " smooth x y\n");
        long long peakBefore = testPeakResidentKiB(true);
        EXPECT_EQ(load("big.mod"), nullptr);
        // Reading the pixels would take 1.5 GB: the load stays far below that.
        if (peakBefore >= 0) {
            EXPECT_LT(testPeakResidentKiB(false) - peakBefore, 256 * 1024);
        }
        EXPECT_EQ(error().rfind("model tree too large: " + dir + "/big.mod", 0), 0u) << error();
        EXPECT_EQ(modelImageCacheCount(), 0);
    }
}

// ---- Slow paths --------------------------------------------------------------

TEST_F(LimitsTest, MissingChildrenCostOneListingOfTheirFolder) {
    EXPECT_TRUE(linear("folder names read for n missing children", 400, platformFolderNamesRead, [&](int n) {
        std::string folder = dir + "/n" + std::to_string(n);
        if (!std::filesystem::exists(folder)) {
            std::filesystem::create_directories(folder);
            for (int i = 0; i < n; i++) ASSERT_TRUE(modelTestWrite(folder, "file" + std::to_string(i) + ".txt", ""));
            std::string text = Quad;
            for (int i = 0; i < n; i++) text += "child Missing" + std::to_string(i) + " 0 0 0 1 1 1 0 0 0\n";
            ASSERT_TRUE(modelTestWrite(folder, "car.mod", text));
        }
        Model* car = modelLoad((folder + "/car.mod").c_str(), 0, nullptr);
        ASSERT_TRUE(car);
        EXPECT_EQ(vantuTableCount(&car->children), 0);
        modelFree(car);
    }));
}

TEST_F(LimitsTest, FreeingAModelOfManyLayersIsOnePass) {
    EXPECT_TRUE(linear("table slots walked to build and free n layers", 6000, vantuTableSlotsWalked, [&](int n) {
        Model* model = modelCreate((dir + "/m.mod").c_str(), nullptr, nullptr);
        modelAddPoint(model, 1, 0, 0, 0);
        modelAddPoint(model, 2, 1, 0, 0);
        modelAddPoint(model, 3, 0, 1, 0);
        const int32_t ids[3] = {1, 2, 3};
        for (int i = 0; i < n; i++) {
            std::string name = "l" + std::to_string(i);
            modelAddLayer(model, name.c_str(), 1, 1, 1, 0, 0, 1);
            modelAddPolygon(model, name.c_str(), 3, ids, 0);
        }
        modelFree(model);
    }));
}

TEST_F(LimitsTest, MovingAPointInsideTheBoxDoesNotRecomputeIt) {
    // Alternating moves of a used point (inside the box, or on its edge) and new polygons.
    auto build = [&](int n, float low, float high) {
        Model* model = modelCreate((dir + "/m.mod").c_str(), nullptr, nullptr);
        modelAddLayer(model, "body", 1, 1, 1, 0, 0, 1);
        modelAddPoint(model, 1, -1, -1, -1);
        modelAddPoint(model, 2, 1, 1, 1);
        modelAddPoint(model, 3, 0, 0, 0);
        const int32_t ids[3] = {1, 2, 3};
        for (int i = 0; i < n; i++) {
            modelAddPoint(model, 3, (i % 2) ? high : low, 0.25f, 0);
            modelAddPolygon(model, "body", 3, ids, 0);
        }
        modelSettleLayerBoxes(model);
        return model;
    };
    // Inside the box a move computes nothing again.
    long long before = modelQueryBoundsPoints();
    modelFree(build(3000, -0.5f, 0.5f));
    EXPECT_EQ(modelQueryBoundsPoints(), before);
    // On the box's edge (point 3 makes x's maximum each time), the box is computed once in all.
    EXPECT_TRUE(linear("points of box computations for n edge moves", 3000, modelQueryBoundsPoints,
                       [&](int n) {
                           Model* model = build(n, 2.0f, 1.5f);
                           const float* box = modelFindLayer(model, "body")->box;
                           EXPECT_FLOAT_EQ(box[3], (n % 2) ? 2.0f : 1.5f);
                           modelFree(model);
                       }));
    // The box read after a file is the one over its last positions, however the moves ran.
    std::string text = "points\n1 -1 -1 -1\n2 1 1 1\n3 0 0 0\nlayer body 1 1 1 double\ntriangles\n";
    for (int i = 0; i < 50; i++) text += "points\n3 " + std::to_string(2 + i % 3) + " 0 0\ntriangles\n0 1 2 3\n";
    text += "points\n3 9 0 0\n";  // after the last polygon: the box keeps the position it had then
    write("moves.mod", text);
    Model* moves = load("moves.mod");
    ASSERT_TRUE(moves) << error();
    const float want[6] = {-1, -1, -1, 3, 1, 1};
    for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(modelFindLayer(moves, "body")->box[i], want[i]) << i;
    EXPECT_FLOAT_EQ(modelFindLayer(moves, "body")->centre[0], 1.0f);
    modelFree(moves);

    // The box stays the one a full computation gives, for every kind of move.
    struct {
        const char* what;
        int id;
        float x, y, z;
        float want[6];
    } cases[] = {
        {"inside", 3, 0.5f, 0.5f, 0.5f, {-1, -1, -1, 1, 1, 1}},
        {"outward", 3, 3, 0, 0, {-1, -1, -1, 3, 1, 1}},
        {"boundary inward", 2, 0.5f, 0.5f, 0.5f, {-1, -1, -1, 0.5f, 0.5f, 0.5f}},
        {"unused point", 9, 50, 50, 50, {-1, -1, -1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        Model* model = build(3, -0.5f, 0.5f);
        modelAddPoint(model, 9, 0, 0, 0);
        modelAddPoint(model, c.id, c.x, c.y, c.z);
        ModelLayer* layer = modelFindLayer(model, "body");
        float before[6];
        std::memcpy(before, layer->box, sizeof before);
        // The box changes only with the next primitive, as it always has.
        const float unmoved[6] = {-1, -1, -1, 1, 1, 1};
        for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(before[i], unmoved[i]) << c.what;
        const int32_t ids[3] = {1, 2, 3};
        modelAddPolygon(model, "body", 3, ids, 0);
        modelSettleLayerBoxes(model);
        for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(layer->box[i], c.want[i]) << c.what << " " << i;
        ASSERT_EQ(modelLayerBounds(model, "body"), 1);
        for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(layer->box[i], c.want[i]) << c.what << " full " << i;
        modelFree(model);
    }
}

TEST_F(LimitsTest, CacheLookupsAndReleasesDoNotWalkTheCache) {
    std::string tga = modelTestTGAColour(1, 1, 0x102030);
    for (int i = 0; i < 8000; i++) ASSERT_TRUE(modelTestWrite(dir, "t" + std::to_string(i) + ".tga", tga));
    EXPECT_TRUE(linear("table slots walked for n cache entries", 2000, vantuTableSlotsWalked, [&](int n) {
        std::vector<unsigned char*> held;
        for (int i = 0; i < n; i++) {
            int w = 0, h = 0;
            held.push_back(modelImageCacheAcquire((dir + "/t" + std::to_string(i) + ".tga").c_str(), &w, &h));
        }
        for (int i = 0; i < n; i++) EXPECT_TRUE(modelImageCacheFind((dir + "/t" + std::to_string(i) + ".tga").c_str()));
        for (unsigned char* pixels : held) EXPECT_EQ(modelImageCacheReleasePixels(pixels), 1);
    }));
    EXPECT_EQ(modelImageCacheCount(), 0);
}

// ---- Id sequences ------------------------------------------------------------

TEST_F(LimitsTest, IdSequencesEndAtTheLargestIntWithAMessage) {
    Model* model = modelCreate((dir + "/m.mod").c_str(), nullptr, nullptr);
    ASSERT_TRUE(model);
    modelAddLayer(model, "body", 1, 1, 1, 0, 0, 1);
    for (int id = 1; id <= 3; id++) modelAddPoint(model, id, (float)id, 0, 0);
    const int32_t ids[3] = {1, 2, 3};
    const float v3[3] = {0, 0, 0}, one[3] = {1, 1, 1}, rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    modelIdsSetNext(ModelSequencePrimitives, INT32_MAX);
    EXPECT_EQ(modelAddPolygon(model, "body", 3, ids, 0), INT32_MAX);
    EXPECT_EQ(modelAddLine(model, "body", 3, ids, 0), 0);
    EXPECT_STREQ(modelLastError(), "polygon and line ids used up");
    EXPECT_EQ(vantuTableCount(&modelFindLayer(model, "body")->lines), 0);

    modelIdsSetNext(ModelSequenceChildren, INT32_MAX);
    EXPECT_EQ(modelAddChild(model, nullptr, "kid", v3, one, rotation, nullptr, 1.0f), INT32_MAX);
    EXPECT_EQ(modelAddChild(model, nullptr, "kid", v3, one, rotation, nullptr, 1.0f), 0);
    EXPECT_STREQ(modelLastError(), "child link keys used up");

    modelIdsSetNext(ModelSequenceColliders, INT32_MAX);
    EXPECT_EQ(modelAddCollide(model, "c", ModelColliderKindBox, v3, one, rotation, 1, 0, 0, 1), INT32_MAX);
    EXPECT_EQ(modelAddCollide(model, "c", ModelColliderKindBox, v3, one, rotation, 1, 0, 0, 1), 0);
    EXPECT_STREQ(modelLastError(), "collision shape keys used up");

    modelIdsSetNext(ModelSequenceModels, INT32_MAX);
    Model* last = modelCreate((dir + "/last.mod").c_str(), nullptr, nullptr);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->id, INT32_MAX);
    modelSetError(nullptr);
    EXPECT_EQ(modelCreate((dir + "/none.mod").c_str(), nullptr, nullptr), nullptr);
    EXPECT_STREQ(modelLastError(), "model ids used up");
    modelFree(last);
    modelFree(model);
}

TEST_F(LimitsTest, AFileReadAfterTheIdsEndedFailsWithTheirMessage) {
    write("part.mod", std::string(Quad) + "1 1 2 3 4\n1 1 2 3 4\n");
    modelIdsSetNext(ModelSequencePrimitives, INT32_MAX);
    EXPECT_EQ(load("part.mod"), nullptr);
    EXPECT_EQ(error().rfind("polygon and line ids used up (file: ", 0), 0u) << error();
    modelIdsReset();

    write("kid.mod", Quad);
    write("car.mod", std::string(Quad) + "child kid 0 0 0 1 1 1 0 0 0\n");
    modelIdsSetNext(ModelSequenceChildren, INT32_MAX);
    Model* car = load("car.mod");
    ASSERT_TRUE(car);
    modelFree(car);
    EXPECT_EQ(load("car.mod"), nullptr);
    EXPECT_EQ(error().rfind("child link keys used up (file: ", 0), 0u) << error();
    modelIdsReset();

    modelIdsSetNext(ModelSequenceModels, INT32_MAX);
    car = load("car.mod");  // the top model takes the last id; its child finds none
    ASSERT_TRUE(car);
    EXPECT_EQ(vantuTableCount(&car->children), 0);
    EXPECT_EQ(error(), "model ids used up");
    modelFree(car);
}

// ---- Boxes -------------------------------------------------------------------

TEST_F(LimitsTest, BoxesNearTheFloatRangeStayFinite) {
    const std::string big = "340000000000000000000000000000000000000.0";
    write("leaf.mod", "points\n1 " + big + " " + big + " " + big + "\n2 -" + big + " -" + big + " -" + big + "\n");
    // Rotation rows that add huge values of both signs, and a large scale.
    write("tree.mod", "child leaf 0 0 0 1 1 0 -1 1 0 0 1 1 2 2 2\nchild leaf " + big + " 0 0 1 0 0 0 1 0 0 0 1 " + big +
                          " 1 1\n");
    Model* tree = load("tree.mod");
    ASSERT_TRUE(tree) << error();
    ASSERT_EQ(vantuTableCount(&tree->children), 2);
    float box[6], size[3];
    modelBoxUnder(box, tree, nullptr);
    modelSize(size, tree, nullptr);
    for (int i = 0; i < 6; i++) {
        EXPECT_TRUE(std::isfinite(tree->box[i])) << i;
        EXPECT_TRUE(std::isfinite(box[i])) << i;
    }
    for (int i = 0; i < 3; i++) {
        EXPECT_TRUE(std::isfinite(size[i])) << i;
        EXPECT_LE(box[i], box[i + 3]) << i;
    }
    EXPECT_EQ(box[3], FLT_MAX);  // clamped, not infinite
    modelFree(tree);
}

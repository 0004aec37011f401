// Model loading: child models from the same folder, their boxes, dropped children, every form of
// a model that contains itself, the depth and count bounds, and file paths.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "helper_tga.h"
#include "model/image.h"
#include "model/load.h"
#include "model/model.h"
#include "model/query.h"
#include "testutil.h"

namespace {

// Two opposite corners give a box from -1 to 1 on each axis. The tests rely on both facts: a box
// shifted by a child's placement, and a point count of 2 after a child was dropped.
const char Cube[] = "points\n1 -1 -1 -1\n2 1 1 1\n";

// The nine numbers after the name are placement, scale and rotation, three each. With x = 10 the
// cube's box of -1 to 1 becomes 9 to 11 on x.
std::string childLine(const std::string& name, float x = 0) {
    return "child " + name + " " + std::to_string(x) + " 0 0 1 1 1 0 0 0\n";
}

int childCount(const Model* model) { return vantuTableCount(&model->children); }

// Callers assert the child count first, so that entry 0 exists when it is read.
ModelChild* firstChild(Model* model) { return static_cast<ModelChild*>(vantuTableAt(&model->children, 0, 1)); }

// Models in the tree, the top one included.
int treeSize(Model* model) {
    // The model itself counts, so a model without children gives 1 and the recursion needs no
    // other end.
    int n = 1;
    for (int i = 0; i < childCount(model); i++)
        n += treeSize(static_cast<ModelChild*>(vantuTableAt(&model->children, i, 1))->model);
    return n;
}

// Counts links and not models: a model without children has depth 0, and a -> b -> c has depth 2
// where treeSize gives 3. That makes the result directly comparable with modelLoadMaxDepth.
int treeDepth(Model* model) {
    int deepest = 0;
    for (int i = 0; i < childCount(model); i++) {
        int d = 1 + treeDepth(static_cast<ModelChild*>(vantuTableAt(&model->children, i, 1))->model);
        if (d > deepest) deepest = d;
    }
    return deepest;
}

// The name is the text of the child line, with its letter case and any "./" kept, so the message
// tells which link was dropped.
std::string loopMessage(const std::string& name) { return "Child in child endless loop: " + name; }

class LoadTest : public ::testing::Test {
  protected:
    void SetUp() override { dir = testTempDir(); }
    // ASSERT_TRUE returns from this helper alone. After a failed write the test is marked as
    // failed but still runs on to its own checks.
    void write(const std::string& name, const std::string& text) { ASSERT_TRUE(modelTestWrite(dir, name, text)); }
    // The caller owns the returned tree and releases it with one modelFree on the top model. The
    // result is null when the file is not found or is rejected.
    Model* load(const std::string& name) { return modelLoad((dir + "/" + name).c_str(), 0, nullptr); }
    std::string dir;
};

}  // namespace

TEST_F(LoadTest, ChildComesFromTheSameFolderAndWidensTheBox) {
    write("wheel.mod", Cube);
    write("car.mod", childLine("wheel", 10));
    Model* car = load("car.mod");
    ASSERT_TRUE(car);
    EXPECT_EQ(modelLastError(), nullptr);
    ASSERT_EQ(childCount(car), 1);
    Model* wheel = firstChild(car)->model;
    ASSERT_TRUE(wheel);
    EXPECT_STREQ(wheel->baseName, "wheel");
    EXPECT_EQ(modelParent(wheel), car);
    // Ids grow with each creation, so this shows that the parent's record was made before its
    // child's.
    EXPECT_GT(wheel->id, car->id);
    EXPECT_EQ(std::string(wheel->folder), dir + "/");
    // An assembly without points of its own takes its children's box, not the origin.
    const float want[6] = {9, -1, -1, 11, 1, 1};
    for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(car->box[i], want[i]) << i;
    modelFree(car);

    // With points of its own, the union.
    write("truck.mod", std::string("points\n1 0 5 0\n") + childLine("wheel", 10));
    Model* truck = load("truck.mod");
    ASSERT_TRUE(truck);
    // The own point (0, 5, 0) supplies the minimum x of 0 and the maximum y of 5; the wheel at x =
    // 10 supplies the other extremes, such as 11 = 10 + 1.
    const float union_[6] = {0, -1, -1, 11, 5, 1};
    for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(truck->box[i], union_[i]) << i;
    modelFree(truck);
}

TEST_F(LoadTest, MissingFilesAndRejectedChildren) {
    std::string missing = dir + "/nothing.mod";
    EXPECT_EQ(modelLoad(missing.c_str(), 0, nullptr), nullptr);
    EXPECT_EQ(std::string(modelLastError()), "could not find: " + missing);

    write("wheel.mod", Cube);
    // The point has its id and two coordinates, one too few, which is what makes the reader reject
    // the file.
    write("bad.mod", "points\n1 0 0\n");
    // The good child stands between the two that fail, so it must survive a missing file before it
    // and a rejected one after it.
    write("car.mod", childLine("gone") + childLine("wheel") + childLine("bad"));
    Model* car = load("car.mod");
    ASSERT_TRUE(car);
    ASSERT_EQ(childCount(car), 1);
    EXPECT_STREQ(firstChild(car)->name, "wheel");
    // The rejected child leaves its reader's message; the missing one none.
    ASSERT_TRUE(modelLastError());
    // Looked for as a part of the message, because a message set while a file is read also carries
    // the file and line.
    EXPECT_NE(std::strstr(modelLastError(), "Bad point definition"), nullptr);
    modelFree(car);

    // A file the reader rejects at top level gives no model.
    EXPECT_EQ(load("bad.mod"), nullptr);

    // A missing child alone is dropped without a message.
    write("van.mod", std::string(Cube) + childLine("gone"));
    Model* van = load("van.mod");
    ASSERT_TRUE(van);
    EXPECT_EQ(childCount(van), 0);
    // Earlier loads in this test left a message, so null here also shows that it does not carry
    // over into a later successful load.
    EXPECT_EQ(modelLastError(), nullptr);
    modelFree(van);
}

TEST_F(LoadTest, EveryFormOfAModelContainingItselfIsDropped) {
    write("loop.mod", std::string(Cube) + childLine("loop"));
    write("dot.mod", std::string(Cube) + childLine("./dot"));
    write("case.mod", std::string(Cube) + childLine("CASE"));
    write("slash.mod", std::string(Cube) + childLine(".\\slash"));
    write("linked.mod", std::string(Cube) + childLine("alias"));
    std::filesystem::create_symlink("linked.mod", dir + "/alias.mod");
    write("hard.mod", std::string(Cube) + childLine("other"));
    std::filesystem::create_hard_link(dir + "/hard.mod", dir + "/other.mod");
    struct {
        const char* file;
        const char* child;
    } cases[] = {
        {"loop.mod", "loop"}, {"dot.mod", "./dot"}, {"case.mod", "CASE"}, {"slash.mod", ".\\slash"},
        {"linked.mod", "alias"}, {"hard.mod", "other"},
    };
    for (const auto& c : cases) {
        Model* model = load(c.file);
        ASSERT_TRUE(model) << c.file;
        EXPECT_EQ(childCount(model), 0) << c.file;
        ASSERT_TRUE(modelLastError()) << c.file;
        EXPECT_EQ(std::string(modelLastError()), loopMessage(c.child)) << c.file;
        EXPECT_EQ(modelPointCount(model), 2);
        modelFree(model);
    }
}

TEST_F(LoadTest, AChildNamingAnAncestorIsDroppedByItsOwnParent) {
    // a -> b -> c -> A: c drops A (the top model, by another letter case); b and c stay.
    write("a.mod", std::string(Cube) + childLine("b"));
    write("b.mod", std::string(Cube) + childLine("c"));
    write("c.mod", std::string(Cube) + childLine("A"));
    Model* a = load("a.mod");
    ASSERT_TRUE(a);
    EXPECT_EQ(treeSize(a), 3);
    EXPECT_EQ(treeDepth(a), 2);
    EXPECT_EQ(std::string(modelLastError()), loopMessage("A"));
    modelFree(a);
}

TEST_F(LoadTest, NestingDeeperThanTheBoundFails) {
    // The chain is longer than the bound by several files, so that the bound ends it and not the
    // last file, whose child does not exist.
    const int files = modelLoadMaxDepth + 8;
    for (int i = 0; i < files; i++)
        write("c" + std::to_string(i) + ".mod", std::string(Cube) + childLine("c" + std::to_string(i + 1)));
    Model* top = load("c0.mod");
    ASSERT_TRUE(top);
    // The top model has depth 0, so c0 up to c<bound> are loaded and the first one dropped is
    // c<bound + 1>. It gets the same message as a real loop.
    EXPECT_EQ(treeDepth(top), modelLoadMaxDepth);
    EXPECT_EQ(std::string(modelLastError()), loopMessage("c" + std::to_string(modelLoadMaxDepth + 1)));
    modelFree(top);
}

TEST_F(LoadTest, OneLoadCreatesAtMostTheBoundOfModels) {
    // Each level names the next one 8 times: 1 + 8 + 64 + 512 + 4096 models unbounded. The bound is
    // reached with the seventh f1 tree complete, so the eighth f1 is the child dropped last.
    for (int level = 0; level < 5; level++) {
        std::string text = Cube;
        // Level 4 has no child lines, so f4 models are the leaves and the tree would end there
        // even without the bound.
        if (level < 4)
            for (int k = 0; k < 8; k++) text += childLine("f" + std::to_string(level + 1));
        write("f" + std::to_string(level) + ".mod", text);
    }
    Model* top = load("f0.mod");
    ASSERT_TRUE(top);
    // One full f1 tree holds 1 + 8 + 64 + 512 = 585 models. Seven of them and the top model make 7
    // * 585 + 1 = 4096, which leaves no room for the eighth.
    EXPECT_EQ(treeSize(top), modelLoadMaxModels);
    EXPECT_EQ(std::string(modelLastError()), loopMessage("f1"));
    modelFree(top);
    // The bound is per load: the next load starts again from zero.
    write("single.mod", std::string(Cube) + childLine("f4"));
    Model* single = load("single.mod");
    ASSERT_TRUE(single);
    EXPECT_EQ(treeSize(single), 2);
    modelFree(single);
}

TEST_F(LoadTest, NamesFromFilesAreResolvedWithoutRegardToCaseAndBackslashes) {
    // The folder and file are in lower case on disk while the model file says TEX\SKIN.TGA, so a
    // file system that tells cases apart finds nothing unless the loader matches the names itself.
    std::filesystem::create_directories(dir + "/tex");
    ASSERT_TRUE(modelTestWrite(dir + "/tex", "skin.tga", modelTestTGAColour(2, 2, 0x336699)));
    write("wheel.mod", std::string(Cube) + "layer body 1 1 1 double\nimage 1 TEX\\SKIN.TGA smooth x y\n");
    write("car.mod", childLine("Wheel"));
    Model* car = load("car.mod");
    ASSERT_TRUE(car);
    ASSERT_EQ(childCount(car), 1);
    Model* wheel = firstChild(car)->model;
    ModelLayer* layer = modelFindLayer(wheel, "body");
    ASSERT_TRUE(layer);
    ModelImage* image = static_cast<ModelImage*>(vantuTableFind(&layer->images, 1));
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->mainTexture.pixels);
    // The record keeps the spelling of the model file, although the pixels came from a file with
    // another spelling. The texture list repeats that spelling, with a space before each name.
    EXPECT_STREQ(image->mainTexture.fileName, "TEX\\SKIN.TGA");
    EXPECT_STREQ(modelTextureNames(car), " TEX\\SKIN.TGA");
    modelFree(car);
    // Freeing the top model must also release the child's image. A count of zero needs every
    // earlier test in the process to have released its images too.
    EXPECT_EQ(modelImageCacheCount(), 0);
}

TEST(LoadPath, FilePathJoinsTheFolderAndTheNameWithSlashes) {
    struct {
        const char* folder;
        const char* name;
        const char* want;
    } cases[] = {
        {"kit/parts/", "wheel.tga", "kit/parts/wheel.tga"},
        {"kit/parts", "wheel.tga", "kit/parts/wheel.tga"},
        {"kit\\parts\\", "sub\\wheel.tga", "kit/parts/sub/wheel.tga"},
        {"", "wheel.tga", "wheel.tga"},
    };
    for (const auto& c : cases) {
        // The folder is passed explicitly and stored as given, so the joining and the change of
        // backslashes are the work of modelFilePath. With an empty folder no slash may be added,
        // or the relative name would become an absolute path.
        Model* model = modelCreate("x.mod", nullptr, c.folder);
        ASSERT_TRUE(model);
        EXPECT_STREQ(modelFilePath(model, c.name), c.want) << c.folder;
        modelFree(model);
    }
    Model* model = modelCreate("x.mod", nullptr, "kit/");
    std::string longName(1100, 'n');
    // A path that is too long gives an empty string, not null and not a shortened path that could
    // name another file.
    EXPECT_STREQ(modelFilePath(model, longName.c_str()), "");
    modelFree(model);
}

// Every file of a tree is read from inside the tree's folder: a child, image, cube-map face or
// reflection image reached through a link that leaves the folder (to a file, to a folder above it,
// to an absolute folder) is refused as a missing one is, while links that stay inside are followed.
TEST_F(LoadTest, NamesThatLeadOutOfTheTreesFolderThroughLinksAreRefused) {
    namespace fs = std::filesystem;
    const std::string out = dir + "/outside", kit = dir + "/kit";
    fs::create_directories(out);
    fs::create_directories(kit + "/inner");
    const char* const faces[] = {"_right", "_left", "_back", "_front", "_top", "_bottom"};
    for (const std::string& folder : {out, kit + "/inner"}) {
        ASSERT_TRUE(modelTestWrite(folder, "secret.mod", Cube));
        ASSERT_TRUE(modelTestWrite(folder, "secret.tga", modelTestTGAColour(2, 2, 0xff0000)));
        for (const char* face : faces)
            ASSERT_TRUE(modelTestWrite(folder, std::string("sky") + face + ".tga", modelTestTGAColour(2, 2, 0x00ff00)));
    }
    fs::create_symlink("../outside/secret.mod", kit + "/evil.mod");
    fs::create_symlink("../outside/secret.tga", kit + "/evil.tga");
    fs::create_symlink("..", kit + "/up");
    fs::create_symlink(out, kit + "/absdir");
    fs::create_symlink("inner", kit + "/same");            // a folder linked to a sibling: stays inside
    fs::create_symlink("inner/secret.tga", kit + "/ok.tga");  // a file linked to another of the kit
    struct Case {
        const char* name;  // a child without ".mod", an image or cube map as written in the file
        bool inside;
    } cases[] = {
        {"evil", false},          {"up/outside/secret", false}, {"absdir/secret", false},
        {"same/secret", true},    {"inner/secret", true},       {"missing", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(modelTestWrite(kit, "top.mod", std::string(Cube) + childLine(c.name)));
        Model* top = modelLoad((kit + "/top.mod").c_str(), 0, nullptr);
        ASSERT_TRUE(top);
        EXPECT_EQ(childCount(top), c.inside ? 1 : 0);
        modelFree(top);
    }
    const Case lines[] = {
        {"image 1 evil.tga smooth x y", false},        {"image 1 up/outside/secret.tga smooth x y", false},
        {"image 1 absdir/secret.tga smooth x y", false}, {"image 1 missing.tga smooth x y", false},
        {"image 1 same/secret.tga smooth x y", true},  {"image 1 ok.tga smooth x y", true},
        {"image 1 up/outside/sky cubemap 1", false},   {"image 1 absdir/sky cubemap 1", false},
        {"image 1 nosky cubemap 1", false},            {"image 1 same/sky cubemap 1", true},
        {"reflect up/outside/secret.tga 0.5", false},  {"reflect absdir/secret.tga 0.5", false},
        {"reflect evil.tga 0.5", false},               {"reflect same/secret.tga 0.5", true},
    };
    for (const Case& c : lines) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(modelTestWrite(kit, "top.mod", std::string(Cube) + "layer body 1 1 1 double\n" + c.name + "\n"));
        Model* top = modelLoad((kit + "/top.mod").c_str(), 0, nullptr);
        bool read = false;
        if (top) {
            ModelLayer* layer = modelFindLayer(top, "body");
            ModelImage* image = layer ? static_cast<ModelImage*>(vantuTableFind(&layer->images, 1)) : nullptr;
            read = image && (image->mainTexture.pixels || image->mainTexture.faces[0]);
            modelFree(top);
        }
        EXPECT_EQ(read, c.inside);
        if (!c.inside) {
            EXPECT_EQ(std::string(modelLastError() ? modelLastError() : "").rfind("cannot open TGA file: ", 0), 0u)
                << (modelLastError() ? modelLastError() : "no message");
        }
    }
    EXPECT_EQ(modelImageCacheCount(), 0);
    fs::remove_all(dir);
}

// Model records: ids and key sequences, base and folder names, the current message, freeing.
#include <gtest/gtest.h>

#include <string>

#include "common/script.h"
#include "model/build.h"
#include "model/image.h"
#include "model/model.h"
#include "testutil.h"

namespace {

// No message and an empty message both come back as "" here, so tests that need to tell that no
// message is set compare modelLastError() with nullptr directly.
std::string lastError() {
    const char* e = modelLastError();
    return e ? e : "";
}

std::string orNull(const char* text) { return text ? text : "(null)"; }

}  // namespace

// ---- Ids -----------------------------------------------------------------------

TEST(ModelIds, EveryModelTakesTheNextIdAndIdsAreNeverReused) {
    // The counter outlives a single test, so ids are compared with each other and not with fixed
    // numbers.
    Model* first = modelCreate("parts/a.mod", nullptr, nullptr);
    Model* child = modelCreate("parts/b.mod", first, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_GE(first->id, 1);
    EXPECT_EQ(child->id, first->id + 1);
    EXPECT_EQ(modelParent(child), first);
    EXPECT_EQ(modelParent(first), nullptr);
    EXPECT_EQ(modelParent(nullptr), nullptr);
    // Copied now because child can't be read after modelFree.
    int32_t freed = child->id;
    modelFree(child);
    // A NULL path makes no model and uses no id.
    EXPECT_EQ(modelCreate(nullptr, nullptr, nullptr), nullptr);
    Model* again = modelCreate("parts/b.mod", nullptr, nullptr);
    // One equality covers two rules: with first at 1 and child at 2, again must get 3. A reused id
    // would give 2, and an id spent on the NULL path would give 4.
    EXPECT_EQ(again->id, freed + 1);
    EXPECT_EQ(modelNextIdOf(ModelSequenceModels), again->id + 1);
    modelFree(again);
    modelFree(first);
}

// ---- Creation --------------------------------------------------------------------

TEST(ModelCreate, StartsEmptyWithDerivedNames) {
    Model* model = modelCreate("Kit/Parts/Wheel.MOD", nullptr, nullptr);
    ASSERT_NE(model, nullptr);
    // The base name is lower-cased and loses its extension even when that is written .MOD, while
    // the folder keeps its case and its closing slash.
    EXPECT_STREQ(model->baseName, "wheel");
    EXPECT_STREQ(model->folder, "Kit/Parts/");
    EXPECT_FLOAT_EQ(model->version, 2.0f);
    EXPECT_EQ(model->instanceSlot, -1);
    for (int i = 0; i < 6; i++) EXPECT_EQ(model->box[i], 0.0f);
    // Points and children are looked up by number, layers and joints by text, so the key passed to
    // a table has to match its kind.
    EXPECT_EQ(model->points.keyKind, VantuKeyValue);
    EXPECT_EQ(model->layers.keyKind, VantuKeyText);
    EXPECT_EQ(model->joints.keyKind, VantuKeyText);
    EXPECT_EQ(model->children.keyKind, VantuKeyValue);
    EXPECT_EQ(vantuTableCount(&model->points), 0);
    modelFree(model);
}

TEST(ModelCreate, KeepsAGivenFolderUnchanged) {
    Model* model = modelCreate("x/part.mod", nullptr, "Data/Kit");
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(model->folder, "Data/Kit");  // no separator added, case kept
    modelFree(model);
}

TEST(ModelCreate, RefusesAFolderThatDoesNotFitItsField) {
    // The longest folder accepted has 255 characters. 256 are refused whether the folder is passed
    // in or cut from the path, and substr(1) gives exactly 255.
    std::string folder(256, 'f');
    EXPECT_EQ(modelCreate("part.mod", nullptr, folder.c_str()), nullptr);
    EXPECT_EQ(modelCreate((folder + "/part.mod").c_str(), nullptr, nullptr), nullptr);
    Model* fits = modelCreate("part.mod", nullptr, folder.substr(1).c_str());
    ASSERT_NE(fits, nullptr);
    modelFree(fits);
}

// ---- Names -----------------------------------------------------------------------

TEST(ModelNames, BaseName) {
    // 507 letters plus ".mod" make 511 characters, the longest path accepted. One more character
    // gives null, not a shortened name.
    const std::string long511 = std::string(507, 'a') + ".mod";
    struct Case {
        const char* path;
        const char* want;
    } cases[] = {
        {"Parts\\Wheel.MOD", "wheel"},
        {"a/b/Axle.mod", "axle"},
        {"c.md", "c.md"},          // four characters: unchanged
        {"C.MD", "C.MD"},          // not even lower-cased
        {"model.jpeg", "model.jpeg"},
        {"Dir.x/Part", "part"},      // no extension to cut
        {"dir/.mod", ""},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(orNull(modelBaseName(k.path)), orNull(k.want)) << orNull(k.path);
    }
    EXPECT_EQ(orNull(modelBaseName(long511.c_str())), std::string(507, 'a'));
    EXPECT_EQ(modelBaseName((long511 + "x").c_str()), nullptr);
}

TEST(ModelNames, FolderNameKeepsCaseAndUsesSlashes) {
    struct Case {
        const char* path;
        const char* want;
    } cases[] = {
        {"Wheel.mod", ""},
        {"KIT/Wheel.mod", "KIT/"},
        {"Kit\\Parts\\Wheel.mod", "Kit/Parts/"},
        {"/abs/dir/", "/abs/dir/"},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(orNull(modelFolderName(k.path)), orNull(k.want)) << orNull(k.path);
    }
    // This path has no slash, so its folder would be "". Null shows that the limit applies to the
    // length of the path, not of the result.
    EXPECT_EQ(modelFolderName(std::string(512, 'a').c_str()), nullptr);
}

// ---- Current message ---------------------------------------------------------------

TEST(ModelError, StoredBareOutsideAReadingAndClearedByNull) {
    modelSetError("Bad point definition");
    EXPECT_EQ(lastError(), "Bad point definition");
    modelSetError(nullptr);
    EXPECT_EQ(modelLastError(), nullptr);
    // An overlong message is cut to 255 characters, unlike an overlong folder, which is refused.
    modelSetError(std::string(400, 'm').c_str());
    EXPECT_EQ(lastError(), std::string(255, 'm'));
    // The current message may be set again from itself.
    modelSetError(modelLastError() + 250);
    // Starting 250 characters into the 255 stored ones leaves five, and the source lies within the
    // message being replaced.
    EXPECT_EQ(lastError(), "mmmmm");
}

namespace {
// The callback passes only the bare text. The file and line in the result are added by
// modelSetError from the reading in progress.
void setErrorOnLine12(void*) {
    if (scriptLineNumber() == 12) modelSetError("Bad point definition");
}
}  // namespace

TEST(ModelError, CarriesFileAndLineWhileAFileIsRead) {
    std::string dir = testTempDir();
    std::string path = dir + "/x.mod";
    std::string text;
    for (int i = 1; i <= 14; i++) text += "word " + std::to_string(i) + "\n";
    ASSERT_TRUE(testWriteFile(path, text));
    ASSERT_EQ(scriptRead(path.c_str(), "#", 1, setErrorOnLine12, nullptr), 1);
    EXPECT_EQ(lastError(), "Bad point definition (file: " + path + ", line: 12)");
}

// ---- Freeing -------------------------------------------------------------------------

TEST(ModelFree, FreesTheWholeTree) {
    // No shift, unit scale and an identity rotation: the placement is irrelevant here.
    const float t[3] = {0, 0, 0}, s[3] = {1, 1, 1}, r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Model* top = modelCreate("top.mod", nullptr, nullptr);
    Model* mid = modelCreate("mid.mod", top, nullptr);
    Model* leaf = modelCreate("leaf.mod", mid, nullptr);
    ASSERT_EQ(modelAddPoint(leaf, 1, 0, 0, 0), 1);
    ASSERT_EQ(modelAddLayer(leaf, "l", 1, 1, 1, 0, 0, 1), 1);
    const int32_t seg[1] = {1};
    ASSERT_GT(modelAddLine(leaf, "l", 1, seg, 0), 0);
    // Naming a parent in modelCreate sets the upward link; modelAddChild enters the model in the
    // parent's children.
    ASSERT_GT(modelAddChild(mid, leaf, "leaf", t, s, r, nullptr, 1), 0);
    ASSERT_GT(modelAddChild(top, mid, "mid", t, s, r, nullptr, 1), 0);
    // The joint comes first because the weight refers to it by name.
    ASSERT_EQ(modelSetJoint(top, "j", 0, 0, 0, "world", 1, 1, 1), 1);
    ASSERT_EQ(modelSetWeight(top, "j", 1, 0.5f), 1);
    // The sanitizer run reports anything left behind.
    EXPECT_EQ(modelFree(top), 1);
    // The result tells whether a model was freed, not how many: three models above gave 1, null
    // gives 0.
    EXPECT_EQ(modelFree(nullptr), 0);
}

TEST(ModelDeleteLayer, RemovesOnlyAnExistingLayerWithoutMessage) {
    Model* model = modelCreate("m.mod", nullptr, nullptr);
    ASSERT_EQ(modelAddPoint(model, 1, 0, 0, 0), 1);
    ASSERT_EQ(modelAddPoint(model, 2, 1, 0, 0), 1);
    ASSERT_EQ(modelAddPoint(model, 3, 0, 1, 0), 1);
    ASSERT_EQ(modelAddLayer(model, "a", 1, 1, 1, 0, 0, 1), 1);
    ASSERT_EQ(modelAddLayer(model, "b", 1, 1, 1, 0, 0, 1), 1);
    const int32_t tri[3] = {1, 2, 3};
    ASSERT_GT(modelAddPolygon(model, "a", 3, tri, 0), 0);
    // Cleared first, so that the null check below shows that the three refused deletions set no
    // message.
    modelSetError(nullptr);
    EXPECT_EQ(modelDeleteLayer(model, "missing"), 0);
    EXPECT_EQ(modelDeleteLayer(model, nullptr), 0);
    EXPECT_EQ(modelDeleteLayer(nullptr, "a"), 0);
    EXPECT_EQ(modelLastError(), nullptr);
    // Layer a holds a polygon, so this removes a layer with content, while b must remain.
    EXPECT_EQ(modelDeleteLayer(model, "a"), 1);
    EXPECT_EQ(vantuTableFind(&model->layers, (VantuKey) "a"), nullptr);
    EXPECT_NE(vantuTableFind(&model->layers, (VantuKey) "b"), nullptr);
    modelFree(model);
}

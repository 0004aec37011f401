// Paint mode in a real window: the paint buttons after the bar, the bucket grid of the kit's
// "textures" and "bonus" images, and the copy of a chosen image over the part's texture on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/paint.h"
#include "app/parts.h"
#include "app/state.h"
#include "helper_appkit.h"
#include "helper_appwindow.h"
#include "common/strings.h"
#include "model/model.h"
#include "scene/scene.h"
#include "testutil.h"
#include "toolkit/panel.h"
#include "toolkit/window.h"

namespace {

std::string kitRoot;

std::string kitFile(const std::string& relative) { return testReadFile(kitRoot + "/drummock/" + relative); }

// The fixture kit with ten images in its two image folders (a name in both), plus two files that
// are no images; Paint mode, the part "peg" (three levels deep) chosen.
void startPaintingPeg() {
    kitRoot = appWinMakeKit();
    const char* textures[] = {"a.tga", "b.tga", "pegskin.tga", "same.tga", "zz.tga"};
    unsigned colour = 0x202080;
    mkdir((kitRoot + "/drummock/textures").c_str(), 0755);
    mkdir((kitRoot + "/drummock/bonus").c_str(), 0755);
    for (const char* name : textures)
        ASSERT_TRUE(appTestWriteKitFile(kitRoot, std::string("textures/") + name, appTestTGA(8, 8, colour += 0x101000)));
    ASSERT_TRUE(appTestWriteKitFile(kitRoot, "textures/same.tga", appTestTGA(8, 8, 0x00FF00)));
    ASSERT_TRUE(appTestWriteKitFile(kitRoot, "textures/empty.tga", ""));
    ASSERT_TRUE(appTestWriteKitFile(kitRoot, "textures/UPPER.TGA", appTestTGA(8, 8, 0x808080)));
    ASSERT_TRUE(appTestWriteKitFile(kitRoot, "textures/notes.txt", "not an image"));
    ASSERT_TRUE(appTestWriteKitFile(kitRoot, "bonus/same.tga", appTestTGA(8, 8, 0x0000FF)));
    for (const char* name : {"x1.tga", "x2.tga", "x3.tga"})
        ASSERT_TRUE(appTestWriteKitFile(kitRoot, std::string("bonus/") + name, appTestTGA(8, 8, 0x804020)));

    ASSERT_TRUE(appWinStart(kitRoot, {"-ipad"}));
    appWinSettle();
    ASSERT_EQ(1, vantuPressWidget("paint"));
    ASSERT_EQ(ModePaint, appState()->mode);
    appWinSettle();
    for (const char* id : {"asm", "sub", "peg"}) {
        ASSERT_EQ(1, vantuPressWidget(id)) << id;
        appWinSettle();
    }
}

// "name@x,y" of every widget of a panel, in creation order.
std::vector<std::string> panelWidgets(const char* panel) {
    std::vector<std::string> out;
    VantuPanel* p = vantuFindPanel(panel);
    for (VantuWidget* w = p ? p->widgets : nullptr; w; w = w->next)
        out.push_back(std::string(w->name) + "@" + std::to_string(w->x) + "," + std::to_string(w->y));
    return out;
}

bool redder(const AppWinRgb& c) { return c.r > c.b + 60 && c.r > c.g + 60; }
bool bluer(const AppWinRgb& c) { return c.b > c.r + 60 && c.b > c.g + 60; }

}  // namespace

TEST(AppPaintGl, BucketGridAboveThePaintButton) {
    startPaintingPeg();
    AppState* s = appState();
    // The peg's bar in Paint mode: ancestors, the peg, its paint button where the bar ends.
    EXPECT_EQ("562,630", appWinPos("peg", "bottom"));
    EXPECT_EQ(700, s->barEndX);
    VantuWidget* paint = appWinWidget("pegskin.tga", "bottom");
    ASSERT_NE(nullptr, paint);
    EXPECT_EQ("700,630", appWinPos("pegskin.tga", "bottom"));
    EXPECT_EQ(64, paint->width);

    ASSERT_EQ(1, vantuPressWidget("pegskin.tga"));
    ASSERT_NE(nullptr, s->bucketPanel);
    EXPECT_EQ(10, paintRecord()->imageCount);
    EXPECT_EQ(4, paintRecord()->rows);
    EXPECT_EQ(34, paintRecord()->rowStartX);
    EXPECT_EQ(482, paintRecord()->anchorY);
    EXPECT_FLOAT_EQ(1.0f, paint->alpha);
    // 10 images in 4 rows: 2 a row from 34, upward from y 482, "textures" first and then "bonus"
    // carrying on; the current texture once more just above its paint button.
    const std::vector<std::string> expected = {
        "bucket.a.tga@34,482",       "bucket.b.tga@108,482",     "bucket.empty.tga@34,408",
        "bucket.pegskin.tga@700,556", "bucket.pegskin.tga@108,408", "bucket.same.tga@34,334",
        "bucket.zz.tga@108,334",     "extras.same.tga@34,260",   "extras.x1.tga@108,260",
        "extras.x2.tga@34,186",      "extras.x3.tga@108,186",
    };
    EXPECT_EQ(expected, panelWidgets("bucket"));
    // The current texture's two buttons stand out.
    VantuPanel* bucket = vantuFindPanel("bucket");
    for (VantuWidget* w = bucket->widgets; w; w = w->next)
        EXPECT_FLOAT_EQ(std::string(w->name) == "bucket.pegskin.tga" ? 1.0f : 0.45f, w->alpha) << w->name;
}

TEST(AppPaintGl, SameNameInBothFoldersCopiesFromTheFolderPressed) {
    startPaintingPeg();
    AppState* s = appState();
    appWinFrames(1);
    AppWinRgb before = appWinMeanColour(512 - 10, 384 - 10, 20, 20);
    EXPECT_TRUE(redder(before)) << before.r << " " << before.g << " " << before.b;

    ASSERT_EQ(1, vantuPressWidget("pegskin.tga"));
    ASSERT_EQ(1, vantuPressWidget("extras.same.tga"));
    EXPECT_EQ(kitFile("bonus/same.tga"), kitFile("pegskin.tga"));
    EXPECT_FALSE(s->bucketPanel->visible);
    appWinSettle();
    appWinFrames(1);
    // The part is shown again with the new image, and its paint button is back.
    EXPECT_EQ(partsFind(s, "peg"), s->placedPart);
    EXPECT_NE(nullptr, appWinWidget("pegskin.tga", "bottom"));
    AppWinRgb after = appWinMeanColour(512 - 10, 384 - 10, 20, 20);
    EXPECT_TRUE(bluer(after)) << after.r << " " << after.g << " " << after.b;

    ASSERT_EQ(1, vantuPressWidget("pegskin.tga"));
    ASSERT_EQ(1, vantuPressWidget("bucket.same.tga"));
    EXPECT_EQ(kitFile("textures/same.tga"), kitFile("pegskin.tga"));
    EXPECT_NE(kitFile("bonus/same.tga"), kitFile("pegskin.tga"));
}

TEST(AppPaintGl, EmptySourceLeavesTheTextureAlone) {
    startPaintingPeg();
    std::string texture = kitFile("pegskin.tga");
    ASSERT_FALSE(texture.empty());
    ASSERT_EQ(1, vantuPressWidget("pegskin.tga"));
    ASSERT_EQ(1, vantuPressWidget("bucket.empty.tga"));
    EXPECT_EQ(texture, kitFile("pegskin.tga"));
    appWinSettle();
    appWinFrames(1);
    EXPECT_TRUE(redder(appWinMeanColour(512 - 10, 384 - 10, 20, 20)));
}

// The paint bar's own check, apart from the model library's (which refuses such a model first):
// a texture name that leaves the kit folder gets no button; a name inside it does.
TEST(AppPaintGl, TextureNamedOutsideTheKitGetsNoPaintButton) {
    startPaintingPeg();
    AppState* s = appState();
    Model* peg = sceneFindModel(s->scene, s->partModel);
    ASSERT_NE(nullptr, peg);
    ModelTexture* texture = nullptr;
    for (ModelLayer* l = (ModelLayer*)vantuTableFirst(&peg->layers, nullptr); l && !texture;
         l = (ModelLayer*)vantuTableNext(&peg->layers, nullptr))
        for (ModelImage* i = (ModelImage*)vantuTableFirst(&l->images, nullptr); i && !texture;
             i = (ModelImage*)vantuTableNext(&l->images, nullptr))
            if (std::string(i->mainTexture.fileName) == "pegskin.tga") texture = &i->mainTexture;
    ASSERT_NE(nullptr, texture);
    const char* names[] = {"../outside.tga", "..\\outside.tga", "/tmp/outside.tga", "sub/../../outside.tga"};
    for (const char* name : names) {
        vantuStrCopy(name, texture->fileName);
        paintShowTextures();
        EXPECT_EQ(nullptr, vantuFindWidget(name)) << name;
    }
    vantuStrCopy("inside.tga", texture->fileName);
    paintShowTextures();
    EXPECT_NE(nullptr, appWinWidget("inside.tga", "bottom"));
    vantuStrCopy("pegskin.tga", texture->fileName);
}

TEST(AppPaintGl, ShortWindowGivesThreeRows) {
    startPaintingPeg();
    AppState* s = appState();
    ASSERT_TRUE(appWinResize(1024, 640));
    ASSERT_EQ(640, s->height);
    // The bar again at the new height, with its paint button.
    EXPECT_EQ("562,502", appWinPos("peg", "bottom"));
    EXPECT_EQ("700,502", appWinPos("pegskin.tga", "bottom"));
    ASSERT_EQ(1, vantuPressWidget("pegskin.tga"));
    EXPECT_EQ(3, paintRecord()->rows);
    EXPECT_EQ(354, paintRecord()->anchorY);
    const std::vector<std::string> expected = {
        "bucket.a.tga@34,354",        "bucket.b.tga@108,354",      "bucket.empty.tga@182,354",
        "bucket.pegskin.tga@700,428", "bucket.pegskin.tga@34,280", "bucket.same.tga@108,280",
        "bucket.zz.tga@182,280",      "extras.same.tga@34,206",    "extras.x1.tga@108,206",
        "extras.x2.tga@182,206",      "extras.x3.tga@34,132",
    };
    EXPECT_EQ(expected, panelWidgets("bucket"));
}

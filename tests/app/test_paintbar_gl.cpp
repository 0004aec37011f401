// Paint mode's bar as a user meets it: every child of a node is listed, built or not, and the
// finished kit's root shows its build bar rather than the options bar; a texture that several
// layers use gets one paint button; opening the menu, or pressing the root, closes the image grid.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/state.h"
#include "helper_appcase.h"
#include "helper_appkit.h"
#include "helper_appwindow.h"
#include "testutil.h"
#include "toolkit/panel.h"

namespace {

bool inBar(const char* name) { return vantuFindPanelWidget(name, "bottom") != nullptr; }

// "name@x" of every widget of the bottom bar with that name.
std::vector<std::string> barButtons(const char* name) {
    std::vector<std::string> out;
    VantuPanel* bar = vantuFindPanel("bottom");
    for (VantuWidget* w = bar ? bar->widgets : nullptr; w; w = w->next)
        if (std::string(w->name) == name) out.push_back(std::string(w->name) + "@" + std::to_string(w->x));
    return out;
}

}  // namespace

class AppPaintBarGl : public AppGlCase {
protected:
    // The fixture kit whose part "base" is a white box of one layer per texture name, each layer a
    // little smaller, in device mode and Paint mode.
    void startWithBaseTextures(const std::vector<std::string>& textures) {
        kit();
        std::string model;
        for (size_t i = 0; i < textures.size(); i++) {
            float h = 100.0f - 10.0f * (float)i;
            model += appTestBoxModel("base" + std::to_string(i), -h, -h, -h, h, h, h, 1, 1, 1, 1.0f, 1 + 8 * (int)i);
            model += "image 1 " + textures[i] + " smooth x y\n";
        }
        ASSERT_TRUE(appTestWriteKitFile(root, "base.mod", model));
        ASSERT_TRUE(appTestWriteKitFile(root, "second.tga", appTestTGA(8, 8, 0x00FF00)));
        ASSERT_TRUE(appWinStart(root, {"-ipad"}));
        appWinSettle();
        appWinChoose({"paint"});
        ASSERT_EQ(ModePaint, appState()->mode);
    }
};

TEST_F(AppPaintBarGl, EveryChildIsListedAndTheFinishedRootShowsItsBuildBar) {
    startFinishedKit(3);
    ASSERT_TRUE(inBar("wireframe"));
    appWinChoose({"paint"});
    ASSERT_EQ(ModePaint, appState()->mode);
    EXPECT_FALSE(inBar("wireframe"));
    EXPECT_FALSE(inBar("lines"));
    EXPECT_EQ("286,630", appWinPos("asm", "bottom"));
    EXPECT_EQ("424,630", appWinPos("base", "bottom"));
    // The built children of an assembly are listed too.
    appWinChoose({"asm"});
    EXPECT_EQ("424,630", appWinPos("sub", "bottom"));
    EXPECT_EQ("562,630", appWinPos("plate", "bottom"));
}

TEST_F(AppPaintBarGl, ATextureOfSeveralLayersGetsOnePaintButton) {
    // The repeated name in the middle of the list and at its end.
    const std::vector<std::string> orders[] = {
        {"basetex.tga", "basetex.tga", "second.tga"},
        {"basetex.tga", "second.tga", "basetex.tga"},
    };
    for (const std::vector<std::string>& textures : orders) {
        SCOPED_TRACE(textures[1] + " " + textures[2]);
        startWithBaseTextures(textures);
        appWinChoose({"base"});
        // After the root and the part: the paint buttons from 424, 74 apart.
        ASSERT_EQ(424, appState()->barEndX);
        EXPECT_EQ(std::vector<std::string>{"basetex.tga@424"}, barButtons("basetex.tga"));
        EXPECT_EQ(std::vector<std::string>{"second.tga@498"}, barButtons("second.tga"));
    }
}

TEST_F(AppPaintBarGl, OpeningTheMenuOrPressingTheRootClosesTheImageGrid) {
    startWithBaseTextures({"basetex.tga"});
    ASSERT_EQ(0, mkdir((root + "/drummock/textures").c_str(), 0755));
    ASSERT_TRUE(appTestWriteKitFile(root, "textures/a.tga", appTestTGA(8, 8, 0x2020A0)));
    appWinChoose({"base"});
    // The root is pressed last: the part's paint button goes with its bar. The grid is closed at
    // once, before the root's bar comes.
    for (const char* press : {"menu", "kit"}) {
        SCOPED_TRACE(press);
        ASSERT_EQ(1, vantuPressWidget("basetex.tga"));
        EXPECT_EQ(0, appState()->menuOpen);
        VantuPanel* grid = vantuFindPanel("bucket");
        ASSERT_NE(nullptr, grid);
        ASSERT_TRUE(grid->visible);
        ASSERT_NE(nullptr, vantuFindPanelWidget("bucket.a.tga", "bucket"));
        ASSERT_EQ(1, vantuPressWidget(press));
        EXPECT_FALSE(grid->visible);
    }
    EXPECT_EQ(nullptr, vantuFindPanelWidget("basetex.tga", "bottom"));
}

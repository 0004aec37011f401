// The finished kit's options bar pressed as a user presses it: each of the ten option words turns
// its own render option of the scene away from its default and back, and the bar's kit icon opens
// the kit afresh with every option at its default and the bar back.
#include <gtest/gtest.h>

#include <string>

#include "app/parts.h"
#include "app/state.h"
#include "helper_appcase.h"
#include "helper_appwindow.h"
#include "scene/scene.h"
#include "toolkit/panel.h"

namespace {

struct OptionCase {
    const char* word;
    int32_t SceneRenderOptions::*field;
    int32_t pressed;  // the option after one press; its default is the other value
};

const OptionCase optionCases[10] = {
    {"wireframe", &SceneRenderOptions::wireframe, 1},
    {"textures", &SceneRenderOptions::textures, 0},
    {"transparency", &SceneRenderOptions::transparency, 0},
    {"lighting", &SceneRenderOptions::lighting, 0},
    {"reflect", &SceneRenderOptions::reflect, 0},
    {"mirror", &SceneRenderOptions::mirror, 0},
    {"normals", &SceneRenderOptions::normals, 1},
    {"points", &SceneRenderOptions::points, 1},
    {"triangles", &SceneRenderOptions::triangles, 0},
    {"lines", &SceneRenderOptions::lines, 0},
};

const SceneRenderOptions& sceneOptions() { return appState()->scene->options; }

// Every option at its default, except `changed` (a word of the table, or none) at its pressed value.
void expectOptions(const char* changed, const std::string& when) {
    for (const OptionCase& c : optionCases) {
        bool isChanged = changed && std::string(changed) == c.word;
        EXPECT_EQ(isChanged ? c.pressed : !c.pressed, sceneOptions().*c.field) << c.word << " " << when;
    }
}

bool inBar(const char* name) { return vantuFindPanelWidget(name, "bottom") != nullptr; }

}  // namespace

class AppOptionsGl : public AppGlCase {};

TEST_F(AppOptionsGl, EachWordTurnsItsOwnOptionAndBack) {
    startFinishedKit(3);
    expectOptions(nullptr, "at the start");
    for (const OptionCase& c : optionCases) {
        ASSERT_TRUE(inBar(c.word)) << c.word;
        ASSERT_EQ(1, vantuPressWidget(c.word)) << c.word;
        expectOptions(c.word, std::string("after one press of ") + c.word);
        ASSERT_EQ(1, vantuPressWidget(c.word)) << c.word;
        expectOptions(nullptr, std::string("after two presses of ") + c.word);
    }
}

TEST_F(AppOptionsGl, KitIconOpensTheKitAfreshWithEveryOptionAtItsDefault) {
    startFinishedKit(3);
    ASSERT_EQ(1, vantuPressWidget("wireframe"));
    ASSERT_EQ(1, vantuPressWidget("textures"));
    ASSERT_EQ(1, sceneOptions().wireframe);
    ASSERT_EQ(0, sceneOptions().textures);
    int before = appState()->root->firstChild->model;

    ASSERT_TRUE(inBar("toplevel"));
    ASSERT_EQ(1, vantuPressWidget("toplevel"));
    expectOptions(nullptr, "after the kit icon");
    // The interim bar while the kit's models load again.
    EXPECT_TRUE(inBar("toplevel"));
    EXPECT_FALSE(inBar("wireframe"));
    appWinSettle();
    EXPECT_NE(before, appState()->root->firstChild->model);
    // The options bar is back, its toggles unchecked, the options still at their defaults.
    for (const OptionCase& c : optionCases) {
        ASSERT_TRUE(inBar(c.word)) << c.word;
        EXPECT_EQ(0, vantuIsWidgetChecked(c.word)) << c.word;
    }
    expectOptions(nullptr, "once the bar is back");
    // And a press turns an option once more.
    ASSERT_EQ(1, vantuPressWidget("lighting"));
    expectOptions("lighting", "after a press on the new bar");
}

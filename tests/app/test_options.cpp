// The render options: which of the finished kit's options a difficulty unlocks, the defaults, and
// that each of the application's ten flags reaches its own scene option.
#include <gtest/gtest.h>

#include "app/frame.h"
#include "app/options.h"
#include "app/state.h"
#include "app/view.h"
#include "helper_appkit.h"
#include "scene/options.h"

namespace {

TEST(OptionLocks, DifficultyUnlocksOneThreeSixOrAll) {
    struct Case {
        int32_t difficulty;
        int unlocked;  // the first this many options are unlocked
    };
    const Case cases[] = {{0, 1}, {1, 3}, {2, 6}, {3, 10}, {7, 10}, {255, 10}, {-1, 1}};
    for (const Case& c : cases)
        for (int32_t i = 0; i < OptionsCount; i++)
            EXPECT_EQ(optionsIsLocked(i, c.difficulty), i >= c.unlocked ? 1 : 0)
                << "difficulty " << c.difficulty << " option " << optionsWord(i);
}

// The scene option of each of the application's ten flags, in the application's order:
// wireframe, textures, transparency, lighting, normals, reflect, mirror, points, triangles, lines.
int32_t SceneRenderOptions::*const SceneFields[10] = {
    &SceneRenderOptions::wireframe, &SceneRenderOptions::textures, &SceneRenderOptions::transparency,
    &SceneRenderOptions::lighting,  &SceneRenderOptions::normals,  &SceneRenderOptions::reflect,
    &SceneRenderOptions::mirror,    &SceneRenderOptions::points,   &SceneRenderOptions::triangles,
    &SceneRenderOptions::lines,
};

class RenderOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        appTestReset("/kits");
    }
    const SceneRenderOptions& scene() { return appState()->scene->options; }
};

TEST_F(RenderOptionsTest, DefaultsOfTheApplicationAndTheScene) {
    AppState* s = appState();
    for (int32_t& o : s->renderOptions) o = 7;
    s->scene->options.colors = 0;
    s->scene->options.immediate = 1;
    s->scene->options.pointNumbers = 1;
    viewSetRenderDefaults();
    const SceneRenderOptions& o = scene();
    // The application's flags say what the scene draws with.
    for (int i = 0; i < 10; i++) EXPECT_EQ(s->renderOptions[i], o.*SceneFields[i]) << i;
    EXPECT_EQ(o.wireframe, 0);
    EXPECT_EQ(o.textures, 1);
    EXPECT_EQ(o.transparency, 1);
    EXPECT_EQ(o.lighting, 1);
    EXPECT_EQ(o.normals, 0);
    EXPECT_EQ(o.reflect, 1);
    EXPECT_EQ(o.mirror, 1);
    EXPECT_EQ(o.points, 0);
    EXPECT_EQ(o.triangles, 1);
    EXPECT_EQ(o.lines, 1);
    EXPECT_EQ(o.colors, 1);
    EXPECT_EQ(o.pointNumbers, 0);
    EXPECT_EQ(o.immediate, 0);
}

TEST_F(RenderOptionsTest, EachFlagReachesItsSceneOption) {
    AppState* s = appState();
    for (int on = 0; on < 10; on++) {
        for (int i = 0; i < 10; i++) s->renderOptions[i] = i == on ? 1 : 0;
        optionsApply();
        for (int i = 0; i < 10; i++) EXPECT_EQ(scene().*SceneFields[i], i == on ? 1 : 0) << "flag " << on << " field " << i;
    }
}

}  // namespace

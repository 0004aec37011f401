// Render options: their defaults, the setters, and what sceneReset keeps or restores.
#include <gtest/gtest.h>

#include "scene/options.h"
#include "scene/scene.h"

namespace {

// Shared by the tests of this suite, so a value stored by one is still there for the next. That is
// why these tests call sceneInit before they touch it.
SceneContext gScene;

// A pointer to member names a field without naming an object, so one table row can read the same
// flag from the live options and from a saved copy.
typedef int32_t SceneRenderOptions::*Flag;
typedef void (*Setter)(SceneContext*, int32_t);

struct FlagCase {
    const char* name;
    Flag flag;
    int32_t fallback;  // the default
    Setter setter;     // NULL: the flag has no setter
};

// Each fallback is 0 or 1. The reset test relies on this: 1 - fallback must differ from the
// default.
const FlagCase Flags[] = {
    {"wireframe", &SceneRenderOptions::wireframe, 0, sceneSetWireframe},
    {"points", &SceneRenderOptions::points, 0, sceneSetPoints},
    {"triangles", &SceneRenderOptions::triangles, 1, sceneSetTriangles},
    {"mirror", &SceneRenderOptions::mirror, 1, sceneSetMirror},
    {"textures", &SceneRenderOptions::textures, 1, sceneSetTextures},
    {"normals", &SceneRenderOptions::normals, 0, sceneSetNormals},
    {"transparency", &SceneRenderOptions::transparency, 1, sceneSetTransparency},
    {"lighting", &SceneRenderOptions::lighting, 1, sceneSetLighting},
    {"colors", &SceneRenderOptions::colors, 0, sceneSetColors},
    {"pointNumbers", &SceneRenderOptions::pointNumbers, 0, sceneSetPointNumbers},
    {"drawChildren", &SceneRenderOptions::drawChildren, 1, nullptr},
    {"reflect", &SceneRenderOptions::reflect, 1, sceneSetReflect},
    {"lines", &SceneRenderOptions::lines, 1, sceneSetLines},
    {"drawGrid", &SceneRenderOptions::drawGrid, 0, nullptr},
    {"drawStatusLines", &SceneRenderOptions::drawStatusLines, 1, nullptr},
    {"immediate", &SceneRenderOptions::immediate, 0, sceneSetImmediate},
};

TEST(SceneOptions, InitGivesEveryFlagItsDefault) {
    sceneInit(&gScene);
    for (const FlagCase& c : Flags) EXPECT_EQ(gScene.options.*c.flag, c.fallback) << c.name;
    EXPECT_EQ(gScene.lineDepthOffset, 0);
    EXPECT_EQ(gScene.normalizeNormals, 0);
}

TEST(SceneOptions, EachSetterStoresItsValueUnchangedInItsOwnFlag) {
    sceneInit(&gScene);
    for (const FlagCase& c : Flags) {
        if (!c.setter) continue;
        // Taken anew for each row, because earlier rows leave their flags at 0 and not at the
        // default.
        SceneRenderOptions before = gScene.options;
        // 5 is neither 0 nor 1, so a setter that reduced its argument to a truth value would fail
        // here.
        c.setter(&gScene, 5);
        EXPECT_EQ(gScene.options.*c.flag, 5) << c.name;
        // No other flag moved.
        for (const FlagCase& other : Flags) {
            if (other.flag == c.flag) continue;
            EXPECT_EQ(gScene.options.*other.flag, before.*other.flag) << c.name << " changed " << other.name;
        }
        c.setter(&gScene, 0);
        EXPECT_EQ(gScene.options.*c.flag, 0) << c.name;
        c.setter(nullptr, 1);  // a NULL scene stores nothing and does not fail
    }
}

TEST(SceneOptions, ResetKeepsOrRestoresTheOptions) {
    sceneInit(&gScene);
    // Flips each default, 0 to 1 and 1 to 0. The fields are written directly because some rows
    // have no setter.
    for (const FlagCase& c : Flags) gScene.options.*c.flag = 1 - c.fallback;
    gScene.lineDepthOffset = 1;
    gScene.normalizeNormals = 1;

    // The keeping reset must run first: it needs the flipped values, which the restoring reset
    // below wipes out.
    sceneReset(&gScene, 0);
    for (const FlagCase& c : Flags) EXPECT_EQ(gScene.options.*c.flag, 1 - c.fallback) << c.name;
    EXPECT_EQ(gScene.lineDepthOffset, 1);
    EXPECT_EQ(gScene.normalizeNormals, 1);

    sceneReset(&gScene, 1);
    for (const FlagCase& c : Flags) EXPECT_EQ(gScene.options.*c.flag, c.fallback) << c.name;
    EXPECT_EQ(gScene.lineDepthOffset, 0);
    EXPECT_EQ(gScene.normalizeNormals, 0);
}

TEST(SceneOptions, TheTenTheApplicationShowsAreOneTableInPositionOrder) {
    // The application's positions: its render options, its saved order, its bar's flags.
    const char* const words[SceneOptionCount] = {"wireframe", "textures", "transparency", "lighting", "normals",
                                                 "reflect",   "mirror",   "points",       "triangles", "lines"};
    int32_t defaults[SceneOptionCount];
    // No default is -1, so an element that sceneOptionDefaults left unwritten shows up in the
    // comparison below.
    for (int32_t& d : defaults) d = -1;
    sceneOptionDefaults(defaults);
    for (int32_t i = 0; i < SceneOptionCount; i++) {
        const SceneOptionEntry& e = sceneOptionTable[i];
        EXPECT_EQ(e.position, i) << words[i];
        EXPECT_STREQ(e.word, words[i]);
        const FlagCase* match = nullptr;
        // The row is found by its member pointer, not by its word. The name comparison below is
        // therefore a real check that word and flag belong together.
        for (const FlagCase& c : Flags)
            if (c.flag == e.flag) match = &c;
        // Must stop the test on failure, because match is dereferenced right after.
        ASSERT_NE(match, nullptr) << words[i];
        EXPECT_STREQ(match->name, words[i]);  // the flag of that name
        EXPECT_EQ(e.set, match->setter) << words[i];
        EXPECT_EQ(e.defaultValue, match->fallback) << words[i];
        EXPECT_EQ(defaults[i], match->fallback) << words[i];
    }
}

}  // namespace

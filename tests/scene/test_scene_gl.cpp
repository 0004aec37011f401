// Closing a model, resetting the scene and freeing it delete the GL texture objects of the model's
// images.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture_scene.h"
#include "glwindow.h"
#include "render_fixture.h"
#include "scene/scene.h"
#include "scene/texture.h"
#include "common/table.h"
#include "toolkit/window.h"

namespace {

class SceneTexturesGL : public SceneFixture {
protected:
    // A GL context for the tests: the toolkit's own small window.
    static void SetUpTestSuite() { glTestOpenWindow(64, 64); }
    void SetUp() override {
        SceneFixture::SetUp();
        ASSERT_TRUE(testWriteFile(dir + "/paint.tga", renderTestTGA(2, 2, {0xff0000, 0x00ff00, 0x0000ff, 0xffffff})));
        path = mod("box", fixtureBoxMod(0, 0, 0, 1, 1, 1,
                                        "image 1 paint.tga smooth x y\n"
                                        "image 1 paint.tga mirror\n"));
    }
    // Loads the box and binds its image plainly and mirrored, which makes two texture objects.
    std::vector<GLuint> loadAndBind(int32_t* id) {
        *id = load(path);
        Model* model = sceneFindModel(scene, *id);
        if (!model) return {};
        ModelLayer* layer = static_cast<ModelLayer*>(vantuTableFind(&model->layers, (VantuKey) "body"));
        ModelImage* image = layer ? static_cast<ModelImage*>(vantuTableFind(&layer->images, 1)) : nullptr;
        if (!image) return {};
        EXPECT_EQ(sceneBindMap(scene, image, 0, 1.0f), 1);
        EXPECT_EQ(sceneBindMap(scene, image, 1, 1.0f), 1);
        std::vector<GLuint> names;
        for (int i = 0; i < sceneTextureNameCount; i++)
            if (image->glNames && image->glNames[i]) names.push_back(image->glNames[i]);
        return names;
    }
    std::string path;
};

TEST_F(SceneTexturesGL, CloseResetAndFreeDeleteTheTextureObjects) {
    for (int round = 0; round < 3; round++) {
        int32_t id = 0;
        std::vector<GLuint> names = loadAndBind(&id);
        ASSERT_EQ(names.size(), 2u);
        for (GLuint name : names) EXPECT_TRUE(glIsTexture(name));
        if (round == 0) {
            ASSERT_EQ(sceneCloseModel(scene, id), 1);
        } else if (round == 1) {
            sceneReset(scene, 1);
        } else {
            // The end of the scene's life: the record is left cleared, and a second free of the
            // cleared record does nothing; the next start works as the first did.
            sceneFree(scene);
            static const SceneContext cleared{};
            EXPECT_EQ(0, memcmp(scene, &cleared, sizeof cleared));
            sceneFree(scene);
            EXPECT_EQ(0, memcmp(scene, &cleared, sizeof cleared));
        }
        for (GLuint name : names) EXPECT_FALSE(glIsTexture(name)) << "round " << round;
    }
    sceneInit(scene);
    int32_t id = 0;
    EXPECT_EQ(loadAndBind(&id).size(), 2u);
}

}  // namespace

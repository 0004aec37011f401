// Map textures: blending, texture objects and uploads for the images of polygon passes.
#include "scene/texture.h"

#include <cstdlib>

#include "model/model.h"
#include "scene/gl.h"
#include "scene/scene.h"

#ifndef GL_TEXTURE_CUBE_MAP
#define GL_TEXTURE_CUBE_MAP 0x8513
#define GL_TEXTURE_CUBE_MAP_POSITIVE_X 0x8515
#endif

// ---- Helpers -------------------------------------------------------------------

static int32_t textureUntextured() {
    SceneGLApi* gl = sceneGL();
    gl->blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl->disable(GL_TEXTURE_2D);
    gl->disable(GL_TEXTURE_CUBE_MAP);
    return 0;
}

static GLfloat textureFilter(const ModelImage* image) {
    return image->type == ModelImageTypeDecal ? (GLfloat)GL_NEAREST : (GLfloat)GL_LINEAR;
}

// Uploads the six faces of a cube map into name 0 (already bound on the cube-map target).
static void textureUploadCube(const ModelImage* image) {
    SceneGLApi* gl = sceneGL();
    const ModelTexture* t = &image->mainTexture;
    gl->pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl->texEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, (GLfloat)GL_MODULATE);
    for (int i = 0; i < 6; i++) {
        gl->texParameterf(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, (GLfloat)GL_LINEAR);
        gl->texParameterf(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, (GLfloat)GL_LINEAR);
        gl->texImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, 0, 4, t->width, t->height, 0, GL_RGB,
                       GL_UNSIGNED_BYTE, t->faces[i]);
    }
}

// Uploads one 2-D texture into the name bound on GL_TEXTURE_2D. A keyed or alpha-mapped texture
// goes up with its RGBA copy, a normal map (the main texture of a Normal image, 4 bytes a pixel)
// as RGBA, every other as RGB (a Normal image's mirror texture is a plain 3-byte image).
static void textureUpload2D(const ModelImage* image, const ModelTexture* t) {
    SceneGLApi* gl = sceneGL();
    GLfloat filter = textureFilter(image);
    gl->pixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl->texParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl->texParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gl->texEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, (GLfloat)GL_MODULATE);
    const void* data = t->pixels;
    GLenum format = GL_RGB;
    if (t->rgba && image->keying != ModelImageKeyingNone) {
        data = t->rgba;
        format = GL_RGBA;
    } else if (image->type == ModelImageTypeNormal && t == &image->mainTexture && t->pixels) {
        format = GL_RGBA;
    }
    gl->texImage2D(GL_TEXTURE_2D, 0, (GLint)format, t->width, t->height, 0, format,
                   GL_UNSIGNED_BYTE, data);
}

// ---- Binding -------------------------------------------------------------------

int32_t sceneBindMap(SceneContext* scene, ModelImage* image, int32_t mirrored, float alpha) {
    SceneGLApi* gl = sceneGL();
    const SceneRenderOptions* o = &scene->options;
    if (!image) return textureUntextured();
    float a = alpha - alpha * image->strength;
    int32_t type = image->type;
    bool modelCoords = type == ModelImageTypeDecal || type == ModelImageTypeSmooth;
    if ((modelCoords && !o->textures) || (type == ModelImageTypeReflect && !o->reflect) ||
        type == ModelImageTypeDisplace || type == ModelImageTypeNone)
        return textureUntextured();

    bool blendable = o->transparency || type == ModelImageTypeReflect ||
                     type == ModelImageTypeAdditive;
    if (!image->glNames) {
        image->glNames = (unsigned int*)calloc(sceneTextureNameCount, sizeof(unsigned int));
        if (!image->glNames) return textureUntextured();
    }

    if (!blendable || (image->keying == ModelImageKeyingNone && a >= 1.0f)) {
        gl->depthMask(GL_TRUE);
        gl->disable(GL_BLEND);
    } else {
        gl->enable(GL_BLEND);
        gl->depthMask(GL_TRUE);
        gl->blendFunc(GL_SRC_ALPHA, type == ModelImageTypeAdditive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    }

    unsigned int* names = image->glNames;
    if (type == ModelImageTypeCubemap) {
        if (names[0] == 0 || image->dirty) {
            if (names[0] == 0) gl->genTextures(1, &names[0]);
            gl->bindTexture(GL_TEXTURE_CUBE_MAP, names[0]);
            textureUploadCube(image);
            image->dirty = 0;
            scene->textureUploads++;
        } else {
            gl->bindTexture(GL_TEXTURE_CUBE_MAP, names[0]);
        }
        gl->enable(GL_TEXTURE_2D);
        gl->enable(GL_TEXTURE_CUBE_MAP);
        return 1;
    }

    int index = (mirrored && image->mirrorTexture.pixels) ? 1 : 0;
    const ModelTexture* textures[2] = {&image->mainTexture, &image->mirrorTexture};
    if (names[index] == 0 || image->dirty) {
        // A dirty image is uploaded again into the objects it already has, so that a repaint
        // reuses them; the other index is refreshed too, since the flag is cleared here.
        if (image->dirty) {
            int other = 1 - index;
            if (names[other] != 0 && (other == 0 || image->mirrorTexture.pixels)) {
                gl->bindTexture(GL_TEXTURE_2D, names[other]);
                textureUpload2D(image, textures[other]);
                scene->textureUploads++;
            }
        }
        if (names[index] == 0) gl->genTextures(1, &names[index]);
        gl->bindTexture(GL_TEXTURE_2D, names[index]);
        textureUpload2D(image, textures[index]);
        image->dirty = 0;
        scene->textureUploads++;
    } else {
        gl->bindTexture(GL_TEXTURE_2D, names[index]);
    }
    GLfloat filter = textureFilter(image);
    gl->disable(GL_TEXTURE_CUBE_MAP);
    gl->enable(GL_TEXTURE_2D);
    gl->texParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl->texParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    return 1;
}

void sceneReleaseMap(ModelImage* image) {
    if (!image || !image->glNames) return;
    SceneGLApi* gl = sceneGL();
    for (int i = 0; i < sceneTextureNameCount; i++)
        if (image->glNames[i] != 0) gl->deleteTextures(1, &image->glNames[i]);
    free(image->glNames);
    image->glNames = nullptr;
}

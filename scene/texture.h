// Map textures: the GL texture objects of a layer's images, created at an image's first bind,
// uploaded from the image cache's pixels and uploaded again into the same objects when the image
// is marked dirty; the blending and texture targets each image type is drawn with.
#pragma once

#include <cstdint>

struct ModelImage;
struct SceneContext;

// Number of GL texture names in an image's block (name 0: main texture or cube map; 1: mirror).
enum { sceneTextureNameCount = 6 };

// Sets blending for the pass's image and binds and enables its texture, creating and uploading it
// when it has no texture object yet or is dirty (counted in textureUploads). 1 when a texture is
// bound and enabled; 0 when the pass is drawn untextured (no image, an image the options leave
// untextured, a Displace image, or no memory for the image's names).
int32_t sceneBindMap(SceneContext* scene, ModelImage* image, int32_t mirrored, float alpha);
// Deletes the image's texture objects and frees its block of names; the image then has no block,
// as before its first bind. Nothing for an image without a block.
void sceneReleaseMap(ModelImage* image);

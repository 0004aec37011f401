// Layer images and the texture-image cache.
// A layer's numbered image slots (ModelImage records) are filled while a .mod file is read; the
// pixel buffers the renderer uploads (keyed and alpha-mapped RGBA copies, normal maps, turned
// cube-map faces) are derived here, and planar texture coordinates are projected over the layer's
// box. The cache is one process-wide table of TGA images shared by file and counted by the
// textures that hold them; keyed and alpha-mapped copies are shared the same way, by the images
// they come from and the key. Slots of one layer that project the same planar coordinates share
// one uv table. No OpenGL here: GL names of an image are only marked "none".
#pragma once

#include "model/model.h"

// One entry of the texture-image cache. An entry stands for one file, whatever name reached it:
// it is found by the file's identity (device and inode after case resolution), and by the path
// it was read from only when the file cannot be examined.
struct ModelCachedImage {
    char* path;                // owned; the path it was read from, '\' turned into '/'
    int width;
    int height;
    unsigned char* pixels;     // RGB, 3 bytes a pixel, row 0 first; owned
    unsigned char* normalMap;  // RGBA normal map made at its first request, or NULL; owned
    int references;            // number of holders; 1 when the entry is created
    int key;                   // the entry's key in the cache table
    int identified;            // 1 when device and inode are the file's
    unsigned long long device, inode;
    int32_t chargedLoad;       // the load that last counted its pixels (model/load.h)
    int32_t normalChargedLoad; // the same for its normal map
};

// ---- Image slots -------------------------------------------------------------

// Sets slot `slot` (>= 1) of the layer: the main texture (types 1-4, 7-9; 0 keeps the type), the
// mirror texture (type 5) or the alpha texture (type 6, keying AlphaMap) from file `textureName`
// in the model's folder; a non-zero axis replaces the slot's axis; strength always replaces it.
// Keys or alpha-maps as the slot's keying says, marks the slot dirty and projects planar uvs.
// 1; 0 for bad arguments, a name longer than a texture name field, a missing layer ("layer does
// not exist"), a texture that cannot be read (the reader's message; "cannot open TGA file: %s"
// with the name for one that is absolute or has a ".." component), a cube map whose six faces
// are not all readable, square and of one size, or keying a Normal image. A failed cube map
// holds none of its faces.
int modelSetImage(Model* model, const char* layerName, int slot, const char* textureName, int type,
                  int uAxis, int vAxis, float strength);
// Stores the texture coordinates of a point for the slot's image (parked until the slot's record
// exists when it does not yet). 1; 0 for a missing name, "cannot find layer for uvee",
// "uvee point not found in model", or no memory.
int modelSetUV(Model* model, const char* layerName, int slot, int pointId, float u, float v);
// modelSetUV on a layer of the model the caller already holds (the reader keeps its current
// layer). Same answers; a NULL model or layer is a missing layer.
int modelSetUVTo(Model* model, ModelLayer* layer, int slot, int pointId, float u, float v);
// Sets the slot's keying to InvisibleColor with colour (r, g, b), each 0 to 1, and keys the
// textures the slot already holds; marks the layer transparent. 1; 0 for bad arguments,
// "invisible color out of range (should be 0.0 to 1.0)", a missing layer, a Normal image, or no memory.
int modelSetInvisibleColor(Model* model, const char* layerName, int slot, float r, float g, float b);
// Forgets the uvs parked for slots that have no record yet, so that they cannot reach the next
// record made in another file or model; the reader calls it when a file's reading starts.
void modelImageDiscardPendingUvs();
// Number of image records of the layer; 0 for a NULL argument or a missing layer (no message).
int modelImageCount(Model* model, const char* layerName);
// Type, axes and strength of the slot's record (defaults Decal, 0, 0, 1.0 first) and its main
// texture's file name (the record's own text, maybe empty); NULL when an argument or the record is missing.
const char* modelImageInfo(Model* model, const char* layerName, int slot, int* type, int* uAxis,
                           int* vAxis, float* strength);
// Gives every point of every polygon of the layer planar coordinates in the slot's uv table, over
// the layer's box (recomputed first). Where the table already holds that projection, or another
// slot of the layer does, nothing is projected again: that slot's table is shared. 1; 0 for a
// missing model, name, layer, polygons or record, or a polygon point that does not exist (the
// points before it done).
int modelProjectPlanarUV(Model* model, const char* layerName, int slot);
// Planar coordinates (u, v) of a point over a box (min x, y, z, max x, y, z) by two axis codes;
// 0 for an unknown code or a NULL box; a box of zero extent on an axis gives the fraction 0 there.
void geomPlanarUV(float x, float y, float z, const float* box, int uCode, int vCode, float* u, float* v);
// Gives up what an image record holds: the cache references of its textures and cube faces (the
// ones actually held), its shares of RGBA copies; empties its uv table (or leaves the table it
// shared). 1 (also for NULL arguments).
int modelImageReleaseTextures(Model* model, ModelImage* image);

// ---- Texture-image cache -----------------------------------------------------

// The RGB pixels of the file at path, read once and shared by every name of that file: an
// existing entry gains a reference. width and height get the entry's size (0 first). NULL for NULL
// arguments, a file the TGA reader refuses (its message becomes the current message) or a load
// over its budget of pixels.
unsigned char* modelImageCacheAcquire(const char* path, int* width, int* height);
// Drops one reference of the entry of the path's file, freeing it with the last. 1 if an entry was
// found, else 0.
int modelImageCacheRelease(const char* path);
// Drops one reference of the entry whose pixels or normal map is `pixels`, freeing it with the
// last. 1 if an entry was found, else 0 (also for NULL).
int modelImageCacheReleasePixels(const unsigned char* pixels);
// The entry of the path's file, or NULL (also before the cache exists).
ModelCachedImage* modelImageCacheFind(const char* path);
// Number of entries in the cache.
int modelImageCacheCount();

// ---- Pixel transforms --------------------------------------------------------

// New RGBA copy of an RGB texture, alpha 0 where a pixel equals the key colour (each channel's
// key byte as colorKeyComponent gives it, 0 for a non-finite one), else 255; the caller frees it
// with free(). NULL without pixels or memory.
unsigned char* modelImageKeyedRGBA(const ModelTexture* texture, float r, float g, float b);
// New RGBA copy of the colour texture with alpha = (R + G + B) / 3 of the alpha texture's pixel;
// the caller frees it with free(). NULL when either lacks pixels, sizes differ, or memory runs out.
unsigned char* modelImageAlphaMapRGBA(const ModelTexture* colour, const ModelTexture* alpha);
// The path entry's RGBA normal map, made once from the red channel as a height (neighbours
// clamped to the image's edge) and owned by the entry. NULL without an entry or memory.
unsigned char* modelImageNormalMap(const char* path);
// Turns an RGB face in place by a (from, to) pair of axis codes; faces below 8 pixels a side,
// unknown pairs, a non-square face for the pairs that exchange rows and columns, and a failed
// scratch allocation leave it unchanged. The pixels; NULL for NULL.
unsigned char* modelImageRotateFace(unsigned char* pixels, int width, int height, int from, int to);

// ---- Wiring for tests --------------------------------------------------------

// Points given planar coordinates by modelProjectPlanarUV since the program started: the tests
// compare it for inputs of n and 4n items.
long long modelImagePointsProjected();

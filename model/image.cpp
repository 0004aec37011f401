// Layer images and the texture-image cache.
#include "model/image.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/file.h"
#include "model/each.h"
#include "model/load.h"
#include "model/query.h"
#include "toolkit/strings.h"
#include "toolkit/tga.h"

// ---- Module state --------------------------------------------------------------

namespace {

VantuTable imageCache;       // ModelCachedImage by key; made by the first acquire
bool imageCacheMade = false;
int imageCacheNextKey = 1;
VantuTable pendingUvs;       // ModelUv by point id, for a slot that has no record yet
bool pendingUvsMade = false;

const int kPathSize = 1024;

// Suffixes of the six cube-map face files, in the order of a texture's faces.
const char* const kFaceSuffix[6] = {"_right.tga", "_left.tga", "_back.tga",
                                    "_front.tga", "_top.tga",  "_bottom.tga"};

// a x b x c in *out, false when the product does not fit in size_t or a factor is not positive.
bool byteCount(long long a, long long b, long long c, size_t* out) {
    if (a <= 0 || b <= 0 || c <= 0) return false;
    size_t x = (size_t)a, y = (size_t)b, z = (size_t)c;
    if (x > SIZE_MAX / y) return false;
    if (x * y > SIZE_MAX / z) return false;
    *out = x * y * z;
    return true;
}

// The cache key of a path: a copy with '\' turned into '/'. False when it does not fit.
bool cacheKey(const char* path, char* key) {
    if (!vantuStrCopyN(path, key, kPathSize)) return false;
    fileFixSlashes(key);
    return true;
}

ModelCachedImage* findByKey(const char* key) {
    if (!imageCacheMade) return nullptr;
    ModelCachedImage* found = nullptr;
    modelEach<ModelCachedImage>(imageCache, [&](ModelCachedImage* entry) {
        if (!found && std::strcmp(entry->path, key) == 0) found = entry;
    });
    return found;
}

// Drops one reference of entry, freeing it with the last.
void dropReference(ModelCachedImage* entry) {
    if (--entry->references > 0) return;
    std::free(entry->path);
    std::free(entry->pixels);
    std::free(entry->normalMap);
    int key = entry->key;
    std::memset(entry, 0, sizeof *entry);
    vantuTableRemove(&imageCache, (VantuKey)key);
}

// Acquire that also tells whether this call read the file (made the entry).
unsigned char* acquire(const char* path, int* width, int* height, bool* created) {
    *created = false;
    if (!path || !width || !height) return nullptr;
    *width = 0;
    *height = 0;
    if (!imageCacheMade) {
        vantuTableInit(&imageCache, sizeof(ModelCachedImage), VantuKeyValue);
        imageCacheMade = true;
    }
    char key[kPathSize];
    if (!cacheKey(path, key)) return nullptr;
    ModelCachedImage* entry = findByKey(key);
    if (!entry) {
        const char* message = nullptr;
        VantuTGAImage* image = vantuReadTGA(key, &message);
        if (!image) {
            modelSetError(message);
            return nullptr;
        }
        char* ownPath = vantuStrDup(key);
        entry = ownPath ? static_cast<ModelCachedImage*>(vantuTableAdd(&imageCache, (VantuKey)imageCacheNextKey))
                        : nullptr;
        if (!entry) {
            std::free(ownPath);
            std::free(image->pixels);
            std::free(image);
            return nullptr;
        }
        entry->path = ownPath;
        entry->width = image->width;
        entry->height = image->height;
        entry->pixels = image->pixels;
        entry->normalMap = nullptr;
        entry->references = 0;
        entry->key = imageCacheNextKey++;
        std::free(image);
        *created = true;
    }
    entry->references++;
    *width = entry->width;
    *height = entry->height;
    return entry->pixels;
}

// Gives up the cache reference behind a texture's pixel pointer, if any, and clears the pointer.
void releasePointer(unsigned char** pixels) {
    if (*pixels) modelImageCacheReleasePixels(*pixels);
    *pixels = nullptr;
}

// Gives up everything a texture holds: its pixels' and faces' cache references and its RGBA copy.
void releaseTexture(ModelTexture* texture) {
    releasePointer(&texture->pixels);
    for (unsigned char*& face : texture->faces) releasePointer(&face);
    std::free(texture->rgba);
    texture->rgba = nullptr;
}

// The layer's record of the slot, made empty when it does not exist (made = true then).
ModelImage* slotRecord(ModelLayer* layer, int slot, bool* made) {
    *made = false;
    ModelImage* image = static_cast<ModelImage*>(vantuTableFind(&layer->images, (VantuKey)slot));
    if (image) return image;
    image = static_cast<ModelImage*>(vantuTableAdd(&layer->images, (VantuKey)slot));
    if (!image) return nullptr;
    std::memset(image, 0, sizeof *image);
    vantuTableInit(&image->uvs, sizeof(ModelUv), VantuKeyValue);
    image->glNames = nullptr;
    *made = true;
    return image;
}

// Moves every parked uv into the image's uv table and empties the parking table.
void takePendingUvs(ModelImage* image) {
    if (!pendingUvsMade || vantuTableCount(&pendingUvs) == 0) return;
    modelEach<ModelUv>(pendingUvs, [&](ModelUv* uv) {
        ModelUv* entry = static_cast<ModelUv*>(vantuTableAdd(&image->uvs, (VantuKey)uv->pointId));
        if (entry) *entry = *uv;
    });
    vantuTableClear(&pendingUvs);
}

// Reads the six faces of the cube map whose common beginning is path into the texture. All or
// nothing: on any failure every face acquired here is given back.
bool acquireCube(ModelTexture* texture, const char* path) {
    bool created[6] = {false, false, false, false, false, false};
    int widths[6] = {0, 0, 0, 0, 0, 0}, heights[6] = {0, 0, 0, 0, 0, 0};
    bool ok = true;
    for (int face = 0; face < 6; face++) {
        char facePath[kPathSize];
        int n = std::snprintf(facePath, sizeof facePath, "%s%s", path, kFaceSuffix[face]);
        texture->faces[face] = nullptr;
        if (n < 0 || n >= (int)sizeof facePath) {
            ok = false;
            continue;
        }
        texture->faces[face] = acquire(facePath, &widths[face], &heights[face], &created[face]);
        if (!texture->faces[face]) ok = false;
    }
    if (ok) {
        for (int face = 0; face < 6; face++)
            if (widths[face] != widths[0] || heights[face] != heights[0] || widths[face] != heights[face]) ok = false;
        if (!ok) {
            char message[kPathSize + 64];
            std::snprintf(message, sizeof message, "cube map faces are not square and of one size: %s", path);
            modelSetError(message);
        }
    }
    if (!ok) {
        for (unsigned char*& face : texture->faces) releasePointer(&face);
        return false;
    }
    texture->width = widths[0];
    texture->height = heights[0];
    // Faces read now are turned once; faces shared with an earlier holder were turned when read.
    const int turns[6][2] = {{5, 1}, {2, 4}, {4, 5}, {0, 0}, {0, 0}, {4, 5}};
    for (int face = 0; face < 6; face++)
        if (created[face] && turns[face][0])
            modelImageRotateFace(texture->faces[face], widths[face], heights[face], turns[face][0], turns[face][1]);
    return true;
}

bool isSetType(int type) { return type != ModelImageTypeNone && type != ModelImageTypeMirror && type != ModelImageTypeAlpha; }

}  // namespace

// ---- Image slots -----------------------------------------------------------------

int modelSetImage(Model* model, const char* layerName, int slot, const char* textureName, int type,
                  int uAxis, int vAxis, float strength) {
    if (!model || !layerName || !textureName || !textureName[0]) return 0;
    if (type < 0 || type > 9 || slot < 1) return 0;
    if (std::strlen(textureName) > ModelNameMax) return 0;
    ModelLayer* layer = modelFindLayer(model, layerName);
    if (!layer) return 0;

    // A Normal image holds a 4-byte normal map: it is neither keyed nor alpha-mapped.
    ModelImage* existing = static_cast<ModelImage*>(vantuTableFind(&layer->images, (VantuKey)slot));
    int typeAfter = isSetType(type) ? type : (existing ? existing->type : ModelImageTypeNone);
    int keyingAfter = type == ModelImageTypeAlpha ? ModelImageKeyingAlphaMap
                                                  : (existing ? existing->keying : ModelImageKeyingNone);
    if (typeAfter == ModelImageTypeNormal && keyingAfter != ModelImageKeyingNone) {
        modelSetError("a normal map cannot be keyed or alpha-mapped");
        return 0;
    }

    bool made = false;
    ModelImage* image = slotRecord(layer, slot, &made);
    if (!image) return 0;
    if (made) takePendingUvs(image);

    ModelTexture* target = type == ModelImageTypeMirror  ? &image->mirrorTexture
                           : type == ModelImageTypeAlpha ? &image->alphaTexture
                                                         : &image->mainTexture;
    releaseTexture(target);

    char path[kPathSize];
    vantuStrCopyN(modelFilePath(model, textureName), path, sizeof path);
    vantuStrCopy(textureName, target->fileName);

    if (type == ModelImageTypeCubemap) {
        if (!acquireCube(target, path)) return 0;
    } else {
        target->pixels = modelImageCacheAcquire(path, &target->width, &target->height);
        if (!target->pixels) return 0;
        if (type == ModelImageTypeNormal) {
            // The normal map belongs to the same entry: the reference just taken is held through it.
            unsigned char* normalMap = modelImageNormalMap(path);
            if (!normalMap) {
                releasePointer(&target->pixels);
                return 0;
            }
            target->pixels = normalMap;
        }
    }

    if (isSetType(type)) image->type = type;
    if (type == ModelImageTypeAlpha) image->keying = ModelImageKeyingAlphaMap;
    if (uAxis) image->uAxis = uAxis;
    if (vAxis) image->vAxis = vAxis;
    image->strength = strength;

    if (image->keying == ModelImageKeyingInvisibleColor) {
        std::free(target->rgba);
        const float* key = image->invisibleColour;
        target->rgba = modelImageKeyedRGBA(target, key[0], key[1], key[2]);
        layer->transparent = 1;
    } else if (image->keying == ModelImageKeyingAlphaMap) {
        std::free(image->mainTexture.rgba);
        image->mainTexture.rgba = modelImageAlphaMapRGBA(&image->mainTexture, &image->alphaTexture);
        layer->transparent = 1;
    }

    // The renderer uploads again at the next draw. A block of GL names it already made is kept
    // (the upload reuses it); only the renderer can delete GL names.
    image->dirty = 1;

    modelProjectPlanarUV(model, layerName, slot);
    return 1;
}

int modelSetUV(Model* model, const char* layerName, int slot, int pointId, float u, float v) {
    if (!layerName) return 0;
    ModelLayer* layer = model ? modelFindLayer(model, layerName) : nullptr;
    if (!layer) {
        modelSetError("cannot find layer for uvee");
        return 0;
    }
    if (!modelFindPoint(model, pointId)) {
        modelSetError("uvee point not found in model");
        return 0;
    }
    ModelImage* image = static_cast<ModelImage*>(vantuTableFind(&layer->images, (VantuKey)slot));
    VantuTable* table = nullptr;
    if (image) {
        table = &image->uvs;
    } else {
        if (!pendingUvsMade) {
            vantuTableInit(&pendingUvs, sizeof(ModelUv), VantuKeyValue);
            pendingUvsMade = true;
        }
        table = &pendingUvs;
    }
    ModelUv* uv = static_cast<ModelUv*>(vantuTableAdd(table, (VantuKey)pointId));
    if (!uv) return 0;
    uv->pointId = pointId;
    uv->u = u;
    uv->v = v;
    return 1;
}

void modelImageDiscardPendingUvs() {
    if (pendingUvsMade) vantuTableClear(&pendingUvs);
}

int modelSetInvisibleColor(Model* model, const char* layerName, int slot, float r, float g, float b) {
    if (!model || !layerName) return 0;
    const float colour[3] = {r, g, b};
    for (float c : colour)
        if (!(c >= 0.0f && c <= 1.0f)) {
            modelSetError("invisible color out of range (should be 0.0 to 1.0)");
            return 0;
        }
    ModelLayer* layer = modelFindLayer(model, layerName);
    if (!layer) return 0;
    ModelImage* existing = static_cast<ModelImage*>(vantuTableFind(&layer->images, (VantuKey)slot));
    if (existing && existing->type == ModelImageTypeNormal) {
        modelSetError("a normal map cannot be keyed or alpha-mapped");
        return 0;
    }
    bool made = false;
    ModelImage* image = slotRecord(layer, slot, &made);
    if (!image) return 0;
    image->keying = ModelImageKeyingInvisibleColor;
    std::memcpy(image->invisibleColour, colour, sizeof colour);
    if (!made) {
        std::free(image->mainTexture.rgba);
        image->mainTexture.rgba = modelImageKeyedRGBA(&image->mainTexture, r, g, b);
        if (image->mirrorTexture.pixels) {
            std::free(image->mirrorTexture.rgba);
            image->mirrorTexture.rgba = modelImageKeyedRGBA(&image->mirrorTexture, r, g, b);
        }
    }
    layer->transparent = 1;
    return 1;
}

int modelImageCount(Model* model, const char* layerName) {
    if (!model || !layerName) return 0;
    ModelLayer* layer = static_cast<ModelLayer*>(vantuTableFind(&model->layers, (VantuKey)layerName));
    return layer ? vantuTableCount(&layer->images) : 0;
}

const char* modelImageInfo(Model* model, const char* layerName, int slot, int* type, int* uAxis,
                           int* vAxis, float* strength) {
    if (!model || !layerName || !type || !uAxis || !vAxis || !strength) return nullptr;
    *type = ModelImageTypeDecal;
    *uAxis = 0;
    *vAxis = 0;
    *strength = 1.0f;
    ModelLayer* layer = static_cast<ModelLayer*>(vantuTableFind(&model->layers, (VantuKey)layerName));
    if (!layer) return nullptr;
    ModelImage* image = static_cast<ModelImage*>(vantuTableFind(&layer->images, (VantuKey)slot));
    if (!image) return nullptr;
    *type = image->type;
    *uAxis = image->uAxis;
    *vAxis = image->vAxis;
    *strength = image->strength;
    return image->mainTexture.fileName;
}

int modelProjectPlanarUV(Model* model, const char* layerName, int slot) {
    if (!model || !layerName) return 0;
    ModelLayer* layer = modelFindLayer(model, layerName);
    if (!layer || vantuTableCount(&layer->polygons) == 0) return 0;
    if (!vantuTableFind(&layer->images, (VantuKey)slot)) return 0;
    modelLayerBounds(model, layerName);
    // Found again: nothing here adds images, but the record is only read after the bounds.
    ModelImage* image = static_cast<ModelImage*>(vantuTableFind(&layer->images, (VantuKey)slot));
    bool ok = true;
    modelEach<ModelPolygon>(layer->polygons, [&](ModelPolygon* polygon) {
        for (int i = 0; ok && i < polygon->count; i++) {
            int id = polygon->pointIds[i];
            ModelPoint* point = modelFindPoint(model, id);
            if (!point) {
                ok = false;
                break;
            }
            ModelUv* uv = static_cast<ModelUv*>(vantuTableAdd(&image->uvs, (VantuKey)id));
            if (!uv) continue;
            uv->pointId = id;
            geomPlanarUV(point->x, point->y, point->z, layer->box, image->uAxis, image->vAxis, &uv->u, &uv->v);
        }
    });
    return ok ? 1 : 0;
}

// One planar coordinate by its axis code.
static float planarCoordinate(float x, float y, float z, const float* box, int code) {
    auto fraction = [&](float value, int axis) {
        float extent = box[axis + 3] - box[axis];
        return extent != 0.0f ? (value - box[axis]) / extent : 0.0f;
    };
    switch (code) {
    case ModelAxisX: return fraction(x, 0);
    case ModelAxisNegX: return 1.0f - fraction(x, 0);
    case ModelAxisY: return 1.0f - fraction(y, 1);
    case ModelAxisNegY: return fraction(y, 1);
    case ModelAxisZ: return 1.0f - fraction(z, 2);
    case ModelAxisNegZ: return fraction(z, 2);
    default: return 0.0f;
    }
}

void geomPlanarUV(float x, float y, float z, const float* box, int uCode, int vCode, float* u, float* v) {
    float uu = box ? planarCoordinate(x, y, z, box, uCode) : 0.0f;
    float vv = box ? planarCoordinate(x, y, z, box, vCode) : 0.0f;
    if (u) *u = uu;
    if (v) *v = vv;
}

int modelImageReleaseTextures(Model* model, ModelImage* image) {
    (void)model;  // references are given back by what the textures hold, not by rebuilt paths
    if (!image) return 1;
    releaseTexture(&image->mainTexture);
    releaseTexture(&image->mirrorTexture);
    releaseTexture(&image->alphaTexture);
    vantuTableClear(&image->uvs);
    return 1;
}

// ---- Texture-image cache ---------------------------------------------------------

unsigned char* modelImageCacheAcquire(const char* path, int* width, int* height) {
    bool created = false;
    return acquire(path, width, height, &created);
}

int modelImageCacheRelease(const char* path) {
    char key[kPathSize];
    if (!path || !cacheKey(path, key)) return 0;
    ModelCachedImage* entry = findByKey(key);
    if (!entry) return 0;
    dropReference(entry);
    return 1;
}

int modelImageCacheReleasePixels(const unsigned char* pixels) {
    if (!pixels || !imageCacheMade) return 0;
    ModelCachedImage* found = nullptr;
    modelEach<ModelCachedImage>(imageCache, [&](ModelCachedImage* entry) {
        if (!found && (entry->pixels == pixels || entry->normalMap == pixels)) found = entry;
    });
    if (!found) return 0;
    dropReference(found);
    return 1;
}

ModelCachedImage* modelImageCacheFind(const char* path) {
    char key[kPathSize];
    if (!path || !cacheKey(path, key)) return nullptr;
    return findByKey(key);
}

int modelImageCacheCount() { return imageCacheMade ? vantuTableCount(&imageCache) : 0; }

// ---- Pixel transforms --------------------------------------------------------------

unsigned char* modelImageKeyedRGBA(const ModelTexture* texture, float r, float g, float b) {
    if (!texture || !texture->pixels) return nullptr;
    size_t pixelCount = 0, bytes = 0;
    if (!byteCount(texture->width, texture->height, 1, &pixelCount) || !byteCount((long long)pixelCount, 4, 1, &bytes))
        return nullptr;
    unsigned char* out = static_cast<unsigned char*>(std::malloc(bytes));
    if (!out) return nullptr;
    const unsigned char key[3] = {(unsigned char)((int)(r * 255.0f) & 255), (unsigned char)((int)(g * 255.0f) & 255),
                                  (unsigned char)((int)(b * 255.0f) & 255)};
    const unsigned char* in = texture->pixels;
    for (size_t i = 0; i < pixelCount; i++) {
        const unsigned char* p = in + i * 3;
        unsigned char* q = out + i * 4;
        q[0] = p[0];
        q[1] = p[1];
        q[2] = p[2];
        q[3] = (p[0] == key[0] && p[1] == key[1] && p[2] == key[2]) ? 0 : 255;
    }
    return out;
}

unsigned char* modelImageAlphaMapRGBA(const ModelTexture* colour, const ModelTexture* alpha) {
    if (!colour || !alpha || !colour->pixels || !alpha->pixels) return nullptr;
    if (colour->width != alpha->width || colour->height != alpha->height) return nullptr;
    size_t pixelCount = 0, bytes = 0;
    if (!byteCount(colour->width, colour->height, 1, &pixelCount) || !byteCount((long long)pixelCount, 4, 1, &bytes))
        return nullptr;
    unsigned char* out = static_cast<unsigned char*>(std::malloc(bytes));
    if (!out) return nullptr;
    for (size_t i = 0; i < pixelCount; i++) {
        const unsigned char* c = colour->pixels + i * 3;
        const unsigned char* a = alpha->pixels + i * 3;
        unsigned char* q = out + i * 4;
        q[0] = c[0];
        q[1] = c[1];
        q[2] = c[2];
        q[3] = (unsigned char)((a[0] + a[1] + a[2]) / 3);
    }
    return out;
}

unsigned char* modelImageNormalMap(const char* path) {
    ModelCachedImage* entry = modelImageCacheFind(path);
    if (!entry) return nullptr;
    if (entry->normalMap) return entry->normalMap;
    const int w = entry->width, h = entry->height;
    size_t bytes = 0;
    if (!entry->pixels || !byteCount(w, h, 4, &bytes)) return nullptr;
    unsigned char* out = static_cast<unsigned char*>(std::malloc(bytes));
    if (!out) return nullptr;
    const float kInv255 = 0.003921569f;
    const unsigned char* height = entry->pixels;
    for (int r = 0; r < h; r++) {
        for (int c = 0; c < w; c++) {
            // Neighbours: the next pixel of the row and the one down and to the right, clamped to the edge.
            int right = c + 1 < w ? c + 1 : c;
            int down = r + 1 < h ? r + 1 : r;
            float here = height[((size_t)r * w + c) * 3];
            float dx = (here - height[((size_t)r * w + right) * 3]) * kInv255;
            float dy = (here - height[((size_t)down * w + right) * 3]) * kInv255;
            float s = (float)(1.0 / std::sqrt((double)(dx * dx + dy * dy + 1.0f)));
            float sy = dy * s, sx = -dx * s;
            unsigned char* q = out + ((size_t)r * w + c) * 4;
            q[0] = (unsigned char)(128 + (int)(127.0f * sy));
            q[1] = (unsigned char)(128 + (int)(127.0f * sx));
            q[2] = (unsigned char)(128 + (int)(127.0f * s));
            q[3] = 255;
        }
    }
    entry->normalMap = out;
    return out;
}

unsigned char* modelImageRotateFace(unsigned char* pixels, int width, int height, int from, int to) {
    if (!pixels) return nullptr;
    if (width < 8 || height < 8) return pixels;
    const int W = width, H = height;
    // Destination (row, column) of the pixel at (i, j), per (from, to) pair.
    auto place = [&](int i, int j, int* row, int* column) {
        switch (from * 10 + to) {
        case 15: *row = H - 1 - i; *column = j; return true;
        case 21: *row = j; *column = i; return true;
        case 24: *row = j; *column = W - 1 - i; return true;
        case 42: *row = i; *column = W - 1 - j; return true;
        case 45: *row = H - 1 - i; *column = W - 1 - j; return true;
        case 51: *row = H - 1 - j; *column = i; return true;
        case 54: *row = H - 1 - j; *column = W - 1 - i; return true;
        default: return false;
        }
    };
    int probeRow = 0, probeColumn = 0;
    if (!place(0, 0, &probeRow, &probeColumn)) return pixels;
    // The pairs that exchange rows and columns need a square face.
    bool exchanges = from * 10 + to == 21 || from * 10 + to == 24 || from * 10 + to == 51 || from * 10 + to == 54;
    if (exchanges && W != H) return pixels;
    size_t bytes = 0;
    if (!byteCount(W, H, 3, &bytes)) return pixels;
    unsigned char* scratch = static_cast<unsigned char*>(std::malloc(bytes));
    if (!scratch) return pixels;
    for (int i = 0; i < H; i++)
        for (int j = 0; j < W; j++) {
            int row = 0, column = 0;
            place(i, j, &row, &column);
            std::memcpy(scratch + ((size_t)row * W + column) * 3, pixels + ((size_t)i * W + j) * 3, 3);
        }
    std::memcpy(pixels, scratch, bytes);
    std::free(scratch);
    return pixels;
}

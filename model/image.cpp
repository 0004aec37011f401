// Layer images and the texture-image cache.
#include "model/image.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "common/colorkey.h"
#include "common/file.h"
#include "common/sizes.h"
#include "common/strings.h"
#include "common/tgaread.h"
#include "model/each.h"
#include "model/load.h"
#include "model/query.h"
#include "platform/platform.h"

// ---- Module state --------------------------------------------------------------

namespace {

VantuTable imageCache;       // ModelCachedImage by key; made by the first acquire
bool imageCacheMade = false;
int imageCacheNextKey = 1;
VantuTable pendingUvs;       // ModelUv by point id, for a slot that has no record yet
bool pendingUvsMade = false;
long long pointsProjected = 0;  // points given planar coordinates, for the tests

// Indexes of the cache, each to an entry's key: by the file's identity (device and inode), by the
// path the entry was read from (for files whose identity cannot be told), and by the address of
// its pixels and of its normal map.
struct FileIdentity {
    unsigned long long device, inode;
    bool operator==(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
};
struct FileIdentityHash {
    size_t operator()(const FileIdentity& id) const {
        return std::hash<unsigned long long>()(id.device * 0x9E3779B97F4A7C15ull ^ id.inode);
    }
};
std::unordered_map<FileIdentity, int, FileIdentityHash> cacheByIdentity;
std::unordered_map<std::string, int> cacheByPath;
std::unordered_map<const unsigned char*, int> cacheByPixels;

// A keyed or alpha-mapped RGBA copy, shared by every texture that derives it the same way from
// the same cache entries.
struct DerivedCopy {
    unsigned char* rgba;  // owned
    int references;
    int32_t chargedLoad;  // the load that last counted its pixels
    long long pixels;
};
std::unordered_map<std::string, DerivedCopy> derivedByKey;
std::unordered_map<const unsigned char*, std::string> derivedByPixels;

// Number of slots sharing each uv table, by the table's storage block; a table absent here is
// held by one slot alone.
std::unordered_map<const void*, int> uvShares;

const int PathSize = 1024;

// Suffixes of the six cube-map face files, in the order of a texture's faces.
const char* const FaceSuffix[6] = {"_right.tga", "_left.tga", "_back.tga",
                                    "_front.tga", "_top.tga",  "_bottom.tga"};

// a x b x c in *out, false when the product does not fit in size_t or a factor is not positive.
bool byteCount(long long a, long long b, long long c, size_t* out) {
    if (a <= 0 || b <= 0 || c <= 0) return false;
    size_t xy;
    return sizeProduct((size_t)a, (size_t)b, &xy) && sizeProduct(xy, (size_t)c, out);
}

// The cache key of a path: a copy with '\' turned into '/'. False when it does not fit.
bool cacheKey(const char* path, char* key) {
    if (!vantuStrCopyN(path, key, PathSize)) return false;
    fileFixSlashes(key);
    return true;
}

ModelCachedImage* entryOfKey(int key) {
    return imageCacheMade ? static_cast<ModelCachedImage*>(vantuTableFind(&imageCache, (VantuKey)key)) : nullptr;
}

// The entry of the file a cache key (a converted path) names: the same file by its identity,
// else, when the file cannot be examined, the entry read from that path.
ModelCachedImage* findByKey(const char* key) {
    if (!imageCacheMade) return nullptr;
    FileIdentity id = {0, 0};
    if (platformFileIdentity(key, &id.device, &id.inode) == 1) {
        auto found = cacheByIdentity.find(id);
        if (found != cacheByIdentity.end()) return entryOfKey(found->second);
    }
    auto byPath = cacheByPath.find(key);
    return byPath != cacheByPath.end() ? entryOfKey(byPath->second) : nullptr;
}

ModelCachedImage* findByPixels(const unsigned char* pixels) {
    auto found = cacheByPixels.find(pixels);
    return found != cacheByPixels.end() ? entryOfKey(found->second) : nullptr;
}

// Drops one reference of entry, freeing it with the last.
void dropReference(ModelCachedImage* entry) {
    if (--entry->references > 0) return;
    int key = entry->key;
    if (entry->identified) {
        auto found = cacheByIdentity.find(FileIdentity{entry->device, entry->inode});
        if (found != cacheByIdentity.end() && found->second == key) cacheByIdentity.erase(found);
    }
    auto byPath = cacheByPath.find(entry->path);
    if (byPath != cacheByPath.end() && byPath->second == key) cacheByPath.erase(byPath);
    cacheByPixels.erase(entry->pixels);
    if (entry->normalMap) cacheByPixels.erase(entry->normalMap);
    std::free(entry->path);
    std::free(entry->pixels);
    std::free(entry->normalMap);
    std::memset(entry, 0, sizeof *entry);
    vantuTableRemove(&imageCache, (VantuKey)key);
}

// Counts the entry's pixels against the load under way, once a load. False over the budget.
bool chargeEntry(ModelCachedImage* entry) {
    int32_t load = modelLoadSerial();
    if (load == 0 || entry->chargedLoad == load) return true;
    entry->chargedLoad = load;
    return modelLoadCharge(ModelLoadPixels, (long long)entry->width * entry->height) == 1;
}

// Charges an image's pixels from its header, before they are read. 0 over the budget.
int chargeHeader(int32_t width, int32_t height, void*) {
    return modelLoadCharge(ModelLoadPixels, (long long)width * height);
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
    char key[PathSize];
    if (!cacheKey(path, key)) return nullptr;
    ModelCachedImage* entry = findByKey(key);
    if (!entry) {
        if (imageCacheNextKey < 1) return nullptr;
        const char* message = nullptr;
        // The pixels are charged from the file's header, before they are read.
        VantuTGAImage* image = vantuReadTGAAdmitted(key, chargeHeader, nullptr, &message);
        if (!image) {
            if (!modelLoadOverBudget()) modelSetError(message);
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
        std::memset(entry, 0, sizeof *entry);
        entry->path = ownPath;
        entry->width = image->width;
        entry->height = image->height;
        entry->pixels = image->pixels;
        entry->key = imageCacheNextKey;
        entry->chargedLoad = modelLoadSerial();  // charged from the header
        imageCacheNextKey = imageCacheNextKey == INT32_MAX ? 0 : imageCacheNextKey + 1;
        std::free(image);
        // Keyed by what the file is, so every spelling of one file shares the entry.
        entry->identified = platformFileIdentity(key, &entry->device, &entry->inode) == 1 ? 1 : 0;
        if (entry->identified) cacheByIdentity[FileIdentity{entry->device, entry->inode}] = entry->key;
        cacheByPath[key] = entry->key;
        cacheByPixels[entry->pixels] = entry->key;
        *created = true;
    }
    entry->references++;
    if (!chargeEntry(entry)) {
        dropReference(entry);
        *created = false;
        return nullptr;
    }
    *width = entry->width;
    *height = entry->height;
    return entry->pixels;
}

// ---- Shared keyed and alpha-mapped copies ----------------------------------------

// Counts a copy's pixels against the load under way, once a load. False over the budget.
bool chargeCopy(DerivedCopy* copy) {
    int32_t load = modelLoadSerial();
    if (load == 0 || copy->chargedLoad == load) return true;
    copy->chargedLoad = load;
    return modelLoadCharge(ModelLoadPixels, copy->pixels) == 1;
}

// Gives up one holder's share of an RGBA copy (a copy made outside the sharing is freed).
void releaseCopy(unsigned char** rgba) {
    if (!*rgba) return;
    auto name = derivedByPixels.find(*rgba);
    if (name == derivedByPixels.end()) {
        std::free(*rgba);
    } else {
        auto copy = derivedByKey.find(name->second);
        if (copy != derivedByKey.end() && --copy->second.references <= 0) {
            std::free(copy->second.rgba);
            derivedByKey.erase(copy);
            derivedByPixels.erase(name);
        }
    }
    *rgba = nullptr;
}

// The copy named `name`, shared, or made by `make` (NULL when it fails) and shared from now on.
template <typename F>
unsigned char* sharedCopy(const std::string& name, long long pixels, F make) {
    auto found = derivedByKey.find(name);
    if (found == derivedByKey.end()) {
        unsigned char* rgba = make();
        if (!rgba) return nullptr;
        found = derivedByKey.emplace(name, DerivedCopy{rgba, 0, 0, pixels}).first;
        derivedByPixels[rgba] = name;
    }
    DerivedCopy* copy = &found->second;
    copy->references++;
    unsigned char* rgba = copy->rgba;
    if (!chargeCopy(copy)) {
        releaseCopy(&rgba);
        return nullptr;
    }
    return rgba;
}

// The texture's keyed RGBA copy for colour (r, g, b), shared by image and key colour.
unsigned char* sharedKeyed(const ModelTexture* texture, float r, float g, float b) {
    ModelCachedImage* entry = texture ? findByPixels(texture->pixels) : nullptr;
    if (!entry) return modelImageKeyedRGBA(texture, r, g, b);
    const int key = colorKeyComponent(r) << 16 | colorKeyComponent(g) << 8 | colorKeyComponent(b);
    std::string name = "key " + std::to_string(entry->key) + " " + std::to_string(key);
    return sharedCopy(name, (long long)texture->width * texture->height,
                      [&]() { return modelImageKeyedRGBA(texture, r, g, b); });
}

// The colour texture's copy alpha-mapped by the alpha texture, shared by the two images.
unsigned char* sharedAlphaMapped(const ModelTexture* colour, const ModelTexture* alpha) {
    ModelCachedImage* colourEntry = colour ? findByPixels(colour->pixels) : nullptr;
    ModelCachedImage* alphaEntry = alpha ? findByPixels(alpha->pixels) : nullptr;
    if (!colourEntry || !alphaEntry) return modelImageAlphaMapRGBA(colour, alpha);
    if (colour->width != alpha->width || colour->height != alpha->height) return nullptr;
    std::string name = "alpha " + std::to_string(colourEntry->key) + " " + std::to_string(alphaEntry->key);
    return sharedCopy(name, (long long)colour->width * colour->height,
                      [&]() { return modelImageAlphaMapRGBA(colour, alpha); });
}

// ---- Shared uv tables -----------------------------------------------------------

bool uvShared(const ModelImage* image) {
    return image->uvs.storage && !uvShares.empty() && uvShares.count(image->uvs.storage) > 0;
}

// Gives up the slot's hold on a shared table, leaving the slot with an empty header.
void uvLeaveShare(ModelImage* image) {
    auto share = uvShares.find(image->uvs.storage);
    if (--share->second <= 1) uvShares.erase(share);
    vantuTableInit(&image->uvs, sizeof(ModelUv), VantuKeyValue);
}

// Empties the slot's uv table.
void uvRelease(ModelImage* image) {
    if (uvShared(image)) uvLeaveShare(image);
    else vantuTableClear(&image->uvs);
    image->projection.pure = 0;
}

// Gives the slot a table of its own before it changes: a shared one is copied (and the copy
// counted as points). False when memory runs out (the slot's table is then empty).
bool uvMakeOwn(ModelImage* image) {
    if (!uvShared(image)) return true;
    VantuTable own;
    bool copied = vantuTableCopy(&image->uvs, &own) == 1;
    uvLeaveShare(image);
    if (!copied) {
        image->projection.pure = 0;
        return false;
    }
    image->uvs = own;
    modelLoadCharge(ModelLoadPoints, vantuTableCount(&own));
    return true;
}

// The slot takes the source slot's table (and projection) as its own, shared.
void uvShareFrom(ModelImage* image, const ModelImage* source) {
    uvRelease(image);
    if (!source->uvs.storage) return;
    image->uvs = source->uvs;
    int& holders = uvShares[source->uvs.storage];
    holders = holders ? holders + 1 : 2;
    image->projection = source->projection;
}

// Gives up the cache reference behind a texture's pixel pointer, if any, and clears the pointer.
void releasePointer(unsigned char** pixels) {
    if (*pixels) modelImageCacheReleasePixels(*pixels);
    *pixels = nullptr;
}

// Gives up everything a texture holds: its pixels' and faces' cache references and its RGBA copy.
void releaseTexture(ModelTexture* texture) {
    releaseCopy(&texture->rgba);
    releasePointer(&texture->pixels);
    for (unsigned char*& face : texture->faces) releasePointer(&face);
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
    if (!uvMakeOwn(image)) return;
    image->projection.pure = 0;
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
        char facePath[PathSize];
        int n = std::snprintf(facePath, sizeof facePath, "%s%s", path, FaceSuffix[face]);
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
            char message[PathSize + 64];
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

    char path[PathSize];
    vantuStrCopyN(modelFilePath(model, textureName), path, sizeof path);
    vantuStrCopy(textureName, target->fileName);
    if (!path[0]) {
        // A name that would leave the model's folder (or does not fit) opens nothing.
        char message[PathSize + 64];
        std::snprintf(message, sizeof message, "cannot open TGA file: %s", textureName);
        modelSetError(message);
        return 0;
    }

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
        releaseCopy(&target->rgba);
        const float* key = image->invisibleColour;
        target->rgba = sharedKeyed(target, key[0], key[1], key[2]);
        layer->transparent = 1;
    } else if (image->keying == ModelImageKeyingAlphaMap) {
        releaseCopy(&image->mainTexture.rgba);
        image->mainTexture.rgba = sharedAlphaMapped(&image->mainTexture, &image->alphaTexture);
        layer->transparent = 1;
    }

    // The renderer uploads again at the next draw. A block of GL names it already made is kept
    // (the upload reuses it); only the renderer can delete GL names.
    image->dirty = 1;

    modelProjectPlanarUV(model, layerName, slot);
    return 1;
}

// Stores the uv of an existing point for the layer's slot (parked while the slot has no record).
static int setUV(ModelLayer* layer, int slot, int pointId, float u, float v) {
    ModelImage* image = static_cast<ModelImage*>(vantuTableFind(&layer->images, (VantuKey)slot));
    VantuTable* table = nullptr;
    if (image) {
        if (!uvMakeOwn(image)) return 0;
        image->projection.pure = 0;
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

int modelSetUV(Model* model, const char* layerName, int slot, int pointId, float u, float v) {
    if (!layerName) return 0;
    ModelLayer* layer = model ? modelFindLayer(model, layerName) : nullptr;
    return modelSetUVTo(model, layer, slot, pointId, u, v);
}

int modelSetUVTo(Model* model, ModelLayer* layer, int slot, int pointId, float u, float v) {
    if (!model || !layer) {
        modelSetError("cannot find layer for uvee");
        return 0;
    }
    if (!modelFindPoint(model, pointId)) {
        modelSetError("uvee point not found in model");
        return 0;
    }
    return setUV(layer, slot, pointId, u, v);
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
        releaseCopy(&image->mainTexture.rgba);
        image->mainTexture.rgba = sharedKeyed(&image->mainTexture, r, g, b);
        if (image->mirrorTexture.pixels) {
            releaseCopy(&image->mirrorTexture.rgba);
            image->mirrorTexture.rgba = sharedKeyed(&image->mirrorTexture, r, g, b);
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
    ModelImage* image = static_cast<ModelImage*>(vantuTableFind(&layer->images, (VantuKey)slot));
    if (!image) return 0;

    // What this projection is made from; a table that already holds it, or another slot's that
    // does, gives the same coordinates without projecting again (the layer's box, computed over the
    // same points then, is also unchanged).
    ModelUvProjection want = {1, image->uAxis, image->vAxis, vantuTableCount(&layer->polygons),
                              vantuTableCount(&layer->lines), model->pointMoves};
    auto sameProjection = [&](const ModelUvProjection& p) {
        return p.pure && p.uAxis == want.uAxis && p.vAxis == want.vAxis && p.polygons == want.polygons &&
               p.lines == want.lines && p.pointMoves == want.pointMoves;
    };
    if (sameProjection(image->projection)) return 1;
    bool axesKnown = want.uAxis >= 0 && want.uAxis <= 6 && want.vAxis >= 0 && want.vAxis <= 6;
    // Projecting into an empty table or over a pure projection leaves only the projection.
    bool willBePure = axesKnown && (image->projection.pure || vantuTableCount(&image->uvs) == 0);
    if (willBePure) {
        int32_t sourceSlot = layer->planarSlots[want.uAxis][want.vAxis];
        const ModelImage* source = sourceSlot && sourceSlot != slot
                                       ? static_cast<ModelImage*>(vantuTableFind(&layer->images, (VantuKey)sourceSlot))
                                       : nullptr;
        if (source && sameProjection(source->projection)) {
            uvShareFrom(image, source);
            return 1;
        }
    }

    modelLayerBounds(model, layerName);
    if (!uvMakeOwn(image)) return 0;
    bool ok = true, complete = true;
    long long visited = 0;
    modelEach<ModelPolygon>(layer->polygons, [&](ModelPolygon* polygon) {
        for (int i = 0; ok && i < polygon->count; i++) {
            int id = polygon->pointIds[i];
            ModelPoint* point = modelFindPoint(model, id);
            if (!point) {
                ok = false;
                break;
            }
            visited++;
            ModelUv* uv = static_cast<ModelUv*>(vantuTableAdd(&image->uvs, (VantuKey)id));
            if (!uv) {
                complete = false;
                continue;
            }
            uv->pointId = id;
            geomPlanarUV(point->x, point->y, point->z, layer->box, image->uAxis, image->vAxis, &uv->u, &uv->v);
        }
    });
    image->projection = want;
    image->projection.pure = willBePure && ok && complete ? 1 : 0;
    if (image->projection.pure) layer->planarSlots[want.uAxis][want.vAxis] = slot;
    // Projection work counts against the load's budget of points.
    modelLoadCharge(ModelLoadPoints, visited);
    pointsProjected += visited;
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
    uvRelease(image);
    return 1;
}

// ---- Texture-image cache ---------------------------------------------------------

unsigned char* modelImageCacheAcquire(const char* path, int* width, int* height) {
    bool created = false;
    return acquire(path, width, height, &created);
}

int modelImageCacheRelease(const char* path) {
    char key[PathSize];
    if (!path || !cacheKey(path, key)) return 0;
    ModelCachedImage* entry = findByKey(key);
    if (!entry) return 0;
    dropReference(entry);
    return 1;
}

int modelImageCacheReleasePixels(const unsigned char* pixels) {
    if (!pixels || !imageCacheMade) return 0;
    ModelCachedImage* found = findByPixels(pixels);
    if (!found) return 0;
    dropReference(found);
    return 1;
}

ModelCachedImage* modelImageCacheFind(const char* path) {
    char key[PathSize];
    if (!path || !cacheKey(path, key)) return nullptr;
    return findByKey(key);
}

int modelImageCacheCount() { return imageCacheMade ? vantuTableCount(&imageCache) : 0; }

// ---- Pixel transforms --------------------------------------------------------------

unsigned char* modelImageKeyedRGBA(const ModelTexture* texture, float r, float g, float b) {
    if (!texture) return nullptr;
    return colorKeyRGBA(texture->pixels, texture->width, texture->height, 3, r, g, b);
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
    int32_t load = modelLoadSerial();
    if (load != 0 && entry->normalChargedLoad != load) {
        entry->normalChargedLoad = load;
        if (!modelLoadCharge(ModelLoadPixels, (long long)entry->width * entry->height)) return nullptr;
    }
    if (entry->normalMap) return entry->normalMap;
    const int w = entry->width, h = entry->height;
    size_t bytes = 0;
    if (!entry->pixels || !byteCount(w, h, 4, &bytes)) return nullptr;
    unsigned char* out = static_cast<unsigned char*>(std::malloc(bytes));
    if (!out) return nullptr;
    const float Inv255 = 0.003921569f;
    const unsigned char* height = entry->pixels;
    for (int r = 0; r < h; r++) {
        for (int c = 0; c < w; c++) {
            // Neighbours: the next pixel of the row and the one down and to the right, clamped to the edge.
            int right = c + 1 < w ? c + 1 : c;
            int down = r + 1 < h ? r + 1 : r;
            float here = height[((size_t)r * w + c) * 3];
            float dx = (here - height[((size_t)r * w + right) * 3]) * Inv255;
            float dy = (here - height[((size_t)down * w + right) * 3]) * Inv255;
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
    cacheByPixels[out] = entry->key;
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

// ---- Wiring for tests --------------------------------------------------------------

long long modelImagePointsProjected() { return pointsProjected; }

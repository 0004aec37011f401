// Event sounds and the sound cache.
#include "app/sound.h"

#include <cstdlib>
#include <cstring>

#include "app/paths.h"
#include "common/file.h"
#include "platform/platform.h"
#include "common/strings.h"

namespace {

SoundCache* soundCache;

const char* const soundFiles[4] = {"select.wav", "moved.wav", "done.wav", "inplace.wav"};

// Reads the whole file; NULL when it cannot be opened or read in full (then it is not cached).
unsigned char* readWhole(const char* path, int32_t* size) {
    int n = 0;
    unsigned char* bytes = fileReadAll(path, &n);
    if (!bytes) return nullptr;
    *size = n;
    return bytes;
}

}  // namespace

void soundPlayEvent(int32_t event) {
    if (event < SoundSelect || event > SoundInPlace) return;
    if (event == SoundDone || event == SoundInPlace) soundStop();
    soundPlay(pathAudio(soundFiles[event]), 1);
}

void soundPlay(const char* path, int32_t useCache) {
    if (!path) return;
    if (!soundCache) {
        soundCache = static_cast<SoundCache*>(calloc(1, sizeof(SoundCache)));
        if (!soundCache) return;
    }
    int index = -1;
    if (useCache) {
        for (int i = 0; i < soundCache->count; i++)
            if (strcmp(soundCache->names[i], path) == 0) index = i;
        if (index < 0 && soundCache->count < SoundCacheSize) {
            int32_t size = 0;
            unsigned char* image = readWhole(path, &size);
            char* name = image ? vantuStrDup(path) : nullptr;
            if (image && name) {
                index = soundCache->count++;
                soundCache->names[index] = name;
                soundCache->images[index] = image;
                soundCache->sizes[index] = size;
            } else {
                free(image);
            }
        }
    }
    if (index >= 0)
        platformSoundPlayMemory(soundCache->images[index], (size_t)soundCache->sizes[index], 1);
    else
        platformSoundPlayFile(path);
}

void soundStop() { platformSoundStop(); }

const SoundCache* soundGetCache() { return soundCache; }

// ---- Reset -------------------------------------------------------------------

void soundResetCache() {
    // The sound that plays has its own decoded copy, but it may be one of the kit's old files.
    soundStop();
    if (!soundCache) return;
    for (int i = 0; i < soundCache->count; i++) {
        free(soundCache->names[i]);
        free(soundCache->images[i]);
    }
    free(soundCache);
    soundCache = nullptr;
}

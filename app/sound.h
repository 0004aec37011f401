// Event sounds: four WAV files of the sound folder, played asynchronously, each kept whole in
// memory once played so later plays come from memory. A cached sound never interrupts one that is
// still playing (it is dropped instead); Done and InPlace stop the current sound first.
#pragma once

#include <cstdint>

enum SoundEvent : int32_t { SoundSelect = 0, SoundMoved = 1, SoundDone = 2, SoundInPlace = 3 };

enum { SoundCacheSize = 12 };

struct SoundCache {
    int32_t count;                         // entries in use
    char* names[SoundCacheSize];           // owned copies of the paths as passed in
    unsigned char* images[SoundCacheSize]; // whole file contents, kept until soundResetCache
    int32_t sizes[SoundCacheSize];
};

// Plays the event's sound; any other value does nothing.
void soundPlayEvent(int32_t event);
// Plays the WAV file at path; with useCache the file is read into the cache on first use and
// played from memory without interrupting a sound that plays.
void soundPlay(const char* path, int32_t useCache);
// Stops the sound that plays.
void soundStop();
// The cache (NULL until the first play), for tests.
const SoundCache* soundGetCache();

// ---- Wiring: for the application's reset ---------------------------------------------

// Stops the sound that plays and frees the cache with every file it kept (NULL again, as at start).
void soundResetCache();

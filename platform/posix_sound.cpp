// Sound through SDL2's audio subsystem: WAV images decoded, converted to the device format and
// queued, so starting a sound never waits for it.
//
// The device opens on first use. When no real device opens (no sound card, no sound server),
// SDL's silent "dummy" driver takes its place: it consumes audio at the same pace, so a sound
// still plays for its length. A sound counts as playing until its length has passed since it was
// queued; that rule, not the device's queue, answers platformSoundPlaying, so a stalled device
// cannot keep a sound "playing" for ever.
#include "platform/platform.h"

#include <SDL.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// ---- Module state ------------------------------------------------------------

static int audioState = 0;               // 0 before the first use, 1 with a device open, -1 without
static SDL_AudioDeviceID audioDevice = 0;
static SDL_AudioSpec deviceSpec;         // the format the device plays
static unsigned int soundStartMs = 0;    // when the sound playing was queued
static unsigned int soundLengthMs = 0;   // its length; 0 when nothing plays

// ---- Device ------------------------------------------------------------------

// Starts the audio subsystem and opens the default output device; 1, or 0 with nothing left open.
static int openDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    SDL_AudioSpec wanted;
    SDL_zero(wanted);
    wanted.freq = 44100;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = nullptr;  // sounds are queued
    audioDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, &deviceSpec, SDL_AUDIO_ALLOW_ANY_CHANGE);
    if (audioDevice == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    SDL_PauseAudioDevice(audioDevice, 0);
    return 1;
}

// 1 when a device is open, trying once: the system's device first, then the silent one.
static int audioReady() {
    if (audioState == 0) {
        // The audio subsystem brings SDL's event loop, which would otherwise take over SIGINT and
        // SIGTERM; nothing here reads SDL events, so the program must keep its own handling.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        int opened = openDevice();
        if (!opened) {
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
            opened = openDevice();
        }
        audioState = opened ? 1 : -1;
    }
    return audioState > 0;
}

// ---- WAV images ----------------------------------------------------------------

static uint32_t readU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Checks the RIFF structure of a WAV image before the decoder sees it: the form and every chunk
// lie inside the buffer, and a "fmt " chunk comes before the "data" chunk. Returns the bytes the
// form covers (what the decoder may read), or 0 for a bad or truncated image.
static size_t wavFormSize(const unsigned char* bytes, size_t size) {
    if (size < 12 || memcmp(bytes, "RIFF", 4) != 0 || memcmp(bytes + 8, "WAVE", 4) != 0) return 0;
    const uint32_t formSize = readU32(bytes + 4);
    if (formSize < 4 || formSize > size - 8) return 0;
    const size_t end = 8 + static_cast<size_t>(formSize);
    if (end > static_cast<size_t>(INT_MAX)) return 0;
    bool haveFormat = false;
    bool haveData = false;
    size_t pos = 12;
    while (end - pos >= 8) {
        const unsigned char* id = bytes + pos;
        const uint32_t chunkSize = readU32(bytes + pos + 4);
        pos += 8;
        if (chunkSize > end - pos) return 0;
        if (memcmp(id, "fmt ", 4) == 0) {
            if (chunkSize < 16) return 0;
            haveFormat = true;
        } else if (memcmp(id, "data", 4) == 0) {
            if (!haveFormat) return 0;
            haveData = true;
        }
        pos += chunkSize;
        if ((chunkSize & 1) != 0 && pos < end) pos++;  // chunks are padded to an even size
    }
    return haveFormat && haveData ? end : 0;
}

// Converts decoded samples to the device format into a new SDL_malloc'd buffer of whole frames.
// Returns its size in bytes, or 0 (with *out NULL) on failure or when nothing is left.
static size_t convertToDevice(const SDL_AudioSpec& from, const Uint8* samples, Uint32 length, Uint8** out) {
    *out = nullptr;
    if (length == 0 || length > static_cast<Uint32>(INT_MAX)) return 0;
    // SDL sizes its resampler from the rate ratio; a rate read from a bad header overflows that.
    if (from.freq < 1 || from.freq > 384000) return 0;
    SDL_AudioStream* stream = SDL_NewAudioStream(from.format, from.channels, from.freq, deviceSpec.format,
                                                 deviceSpec.channels, deviceSpec.freq);
    if (!stream) return 0;
    size_t converted = 0;
    if (SDL_AudioStreamPut(stream, samples, static_cast<int>(length)) == 0 && SDL_AudioStreamFlush(stream) == 0) {
        const int available = SDL_AudioStreamAvailable(stream);
        Uint8* buffer = available > 0 ? static_cast<Uint8*>(SDL_malloc(static_cast<size_t>(available))) : nullptr;
        if (buffer) {
            const int got = SDL_AudioStreamGet(stream, buffer, available);
            const size_t frameBytes = static_cast<size_t>(SDL_AUDIO_BITSIZE(deviceSpec.format) / 8) * deviceSpec.channels;
            if (got > 0 && frameBytes > 0) converted = static_cast<size_t>(got) / frameBytes * frameBytes;
            if (converted > 0) {
                *out = buffer;
            } else {
                SDL_free(buffer);
            }
        }
    }
    SDL_FreeAudioStream(stream);
    return converted;
}

// Decodes a WAV image and queues it in place of the sound playing. 1, or 0 with that sound left
// alone (unless the queue itself refuses the new one: then nothing plays).
static int playImage(const unsigned char* bytes, size_t size) {
    const size_t formSize = wavFormSize(bytes, size);
    if (formSize == 0) return 0;
    SDL_RWops* source = SDL_RWFromConstMem(bytes, static_cast<int>(formSize));
    if (!source) return 0;
    SDL_AudioSpec format;
    Uint8* samples = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(source, 1, &format, &samples, &length)) return 0;
    Uint8* converted = nullptr;
    const size_t convertedBytes = convertToDevice(format, samples, length, &converted);
    SDL_FreeWAV(samples);
    if (convertedBytes == 0 || convertedBytes > UINT32_MAX) {
        SDL_free(converted);
        return 0;
    }

    SDL_ClearQueuedAudio(audioDevice);
    const int queued = SDL_QueueAudio(audioDevice, converted, static_cast<Uint32>(convertedBytes));
    SDL_free(converted);
    if (queued != 0) {
        soundLengthMs = 0;
        return 0;
    }
    const unsigned long long frames =
        convertedBytes / (static_cast<size_t>(SDL_AUDIO_BITSIZE(deviceSpec.format) / 8) * deviceSpec.channels);
    const unsigned long long rate = static_cast<unsigned long long>(deviceSpec.freq);
    const unsigned long long lengthMs = (frames * 1000 + rate - 1) / rate;
    soundStartMs = platformMilliseconds();
    soundLengthMs = lengthMs > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(lengthMs);
    return 1;
}

// ---- Playing -------------------------------------------------------------------

int platformSoundPlaying() {
    if (soundLengthMs == 0) return 0;
    if (platformMilliseconds() - soundStartMs < soundLengthMs) return 1;
    soundLengthMs = 0;
    return 0;
}

int platformSoundPlayMemory(const void* wav, size_t size, int noStop) {
    if (!wav || size == 0) return 0;
    if (!audioReady()) return 0;
    if (noStop && platformSoundPlaying()) return 0;
    return playImage(static_cast<const unsigned char*>(wav), size);
}

int platformSoundPlayFile(const char* path) {
    if (!path || !path[0]) return 0;
    if (!audioReady()) return 0;
    const long long fileSize = platformFileSize(path);
    if (fileSize <= 0 || fileSize > static_cast<long long>(INT_MAX)) return 0;
    const size_t size = static_cast<size_t>(fileSize);
    FILE* file = platformOpen(path, "rb");
    if (!file) return 0;
    unsigned char* bytes = static_cast<unsigned char*>(malloc(size));
    int played = 0;
    if (bytes && fread(bytes, 1, size, file) == size) played = playImage(bytes, size);
    free(bytes);
    fclose(file);
    return played;
}

void platformSoundStop() {
    if (audioState > 0) SDL_ClearQueuedAudio(audioDevice);
    soundLengthMs = 0;
}

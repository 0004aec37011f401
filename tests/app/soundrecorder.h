// A recording sound layer: the platform's sound functions replaced for the test binary whose one
// file includes this header (include it in exactly one file of a binary). Nothing is played; each
// call is recorded as a line, a sound's name being its bytes (the tests' sound files hold their own
// names). A started sound plays until soundRecEnd or a stop, so a sound that must not interrupt
// one that plays is recorded as dropped, as the platform drops it.
//   "play NAME"       from memory, started
//   "drop NAME"       from memory without interrupting, dropped while another plays
//   "interrupt NAME"  from memory, replacing what plays
//   "file PATH"       a file by its path
//   "stop"
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform.h"

inline std::vector<std::string> soundRecord;
inline bool soundRecPlaying;

// Forgets the record; nothing plays.
inline void soundRecClear() {
    soundRecord.clear();
    soundRecPlaying = false;
}
// The sound that plays comes to its end.
inline void soundRecEnd() { soundRecPlaying = false; }

int platformSoundPlayMemory(const void* wav, size_t size, int noStop) {
    std::string name = wav ? std::string(static_cast<const char*>(wav), size) : "";
    if (noStop && soundRecPlaying) {
        soundRecord.push_back("drop " + name);
        return 0;
    }
    soundRecord.push_back((noStop ? "play " : "interrupt ") + name);
    soundRecPlaying = true;
    return 1;
}

int platformSoundPlayFile(const char* path) {
    soundRecord.push_back(std::string("file ") + (path ? path : ""));
    soundRecPlaying = true;
    return 1;
}

void platformSoundStop() {
    soundRecord.push_back("stop");
    soundRecPlaying = false;
}

int platformSoundPlaying() { return soundRecPlaying ? 1 : 0; }

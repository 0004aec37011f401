// Strings and the process-wide pseudo-random sequence.
#include "common/strings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---- Module state ------------------------------------------------------------

// State of the one pseudo-random sequence of the process; never seeded, so it starts at 1.
static const uint32_t RandomFirstState = 1;
static uint32_t randomState = RandomFirstState;

// ---- Random numbers ----------------------------------------------------------

int vantuRandomNext() {
    randomState = randomState * 214013u + 2531011u;
    return (int)((randomState >> 16) & 32767u);
}

void vantuRandomReset() { randomState = RandomFirstState; }

float vantuRandom(float lo, float hi) {
    if (lo > hi) {
        printf("vantuRandom: bad values\n");
        return 0.0f;
    }
    float t = (float)vantuRandomNext() / 32767.0f;
    float p = (hi - lo) * t;
    return lo + p;
}

// ---- Strings -----------------------------------------------------------------

char* vantuStrDup(const char* text) {
    if (!text) return nullptr;
    size_t size = strlen(text) + 1;
    char* copy = (char*)malloc(size);
    if (!copy) return nullptr;
    memcpy(copy, text, size);
    return copy;
}

char* vantuStrLower(char* text) {
    if (!text) return nullptr;
    for (char* p = text; *p; p++) {
        if (*p >= 'A' && *p <= 'Z') *p = (char)(*p - 'A' + 'a');
    }
    return text;
}

int vantuStrCopyN(const char* source, char* destination, size_t destinationSize) {
    if (!destination || destinationSize == 0) return 0;
    if (!source) {
        destination[0] = '\0';
        return 1;
    }
    // The characters that fit: up to the source's NUL, at most destinationSize - 1 of them.
    size_t length = 0;
    while (length + 1 < destinationSize && source[length] != '\0') length++;
    bool fits = source[length] == '\0';
    memmove(destination, source, length);
    destination[length] = '\0';
    return fits ? 1 : 0;
}

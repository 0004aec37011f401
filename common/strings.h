// Strings and random numbers shared by the whole system.
#pragma once

#include <cstddef>

// Next value (0 to 32767) of the process-wide pseudo-random sequence (never seeded: every run
// draws the same numbers in the same order).
int vantuRandomNext();
// Random real in the closed range lo to hi; equal bounds give lo. For lo above hi prints
// "vantuRandom: bad values\n" and answers 0.0 without drawing.
float vantuRandom(float lo, float hi);

// New copy of text, to be released with free(); NULL for NULL or when memory runs out.
char* vantuStrDup(const char* text);
// Lower-cases the letters A to Z of text in place (other bytes stay); answers text, NULL for NULL.
char* vantuStrLower(char* text);
// Copies source with its terminator into destination, which holds destinationSize bytes; a longer
// source is cut to fit (always terminated); a NULL source leaves an empty text.
// 1 when the whole source fitted; 0 when it was cut, or for a NULL destination or size 0.
int vantuStrCopyN(const char* source, char* destination, size_t destinationSize);
// Copies source into the character array destination, bounded by the array's size
// (vantuStrCopyN for any other destination).
template <size_t N>
inline void vantuStrCopy(const char* source, char (&destination)[N]) {
    vantuStrCopyN(source, destination, N);
}

// ---- Wiring: for tests ------------------------------------------------------------

// Starts the random sequence again from its first value, as a fresh process has it.
void vantuRandomReset();

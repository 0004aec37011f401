// Line-and-word reader: reads a text file as lines of typed words and hands each line that has a
// word to a callback of the caller, which reads the words through the accessors below.
//
// Line syntax: the file is read as bytes and split at LF; trailing bytes below 32 are removed; a
// line ends at its first NUL. A line that is empty or whose first character is a comment character
// has no words. Words are separated by blanks and tabs; a word that begins with '"' runs to the
// next '"' (or the end of the line) and keeps its blanks; an empty word ("") ends the word list.
// At most ScriptMaxTokens words a line (scriptLineWordsDropped() tells when a line had more),
// ScriptTokenSize - 1 characters a word (a longer word is cut). A word of only '-' and digits is an Int, with exactly one '.' a Float, else a String.
// Int values saturate at the 32-bit range; number reading does not depend on the locale.
//
// Long lines: a line holds at most ScriptLineSize - 1 characters. A longer line arrives in
// pieces of at most that many characters, each numbered and handed over as a line of its own; for
// every piece of such a line scriptLineTruncated() answers 1 (and the reader's lineTruncated field
// is 1), so a caller that cannot accept a cut line can refuse it. A line of exactly the limit
// followed by its line end is not cut (its line end still reads as an empty line of its own).
#pragma once

#include <cstddef>

enum {
    ScriptLineSize = 1024,
    ScriptPathSize = 1024,
    ScriptMaxTokens = 256,
    ScriptTokenSize = 256,
};

// Type of a word.
enum ScriptTokenType { ScriptTokenInt = 1, ScriptTokenFloat = 2, ScriptTokenString = 3 };

// Called once for each line with at least one word, with the user data given to scriptRead.
typedef void (*ScriptLineCallback)(void* userData);

// State of one read; created by scriptRead and released when the read ends. The file is read in
// blocks; each line is cut into words where it stands in its block (a word's text is a stretch of
// line, ended by a NUL written over the blank or quote that followed it). A line with no byte of
// its own left after it in the block (the cut part of a long line, a last line without its line
// end) is copied into `line` first.
struct ScriptReader {
    int handle;                       // file handle of the open file
    char path[ScriptPathSize];      // the caller's path, unchanged
    char line[ScriptLineSize];      // the current line when it had to be copied out of the block
    int lineNumber;                   // lines read so far: the number of the current line, from 1; stops at INT_MAX
    int lineSize;                     // always ScriptLineSize
    int tokenCount;                   // words of the current line, 0 to ScriptMaxTokens
    const char* tokenText[ScriptMaxTokens];  // each in its line, at most ScriptTokenSize - 1 characters
    ScriptTokenType tokenType[ScriptMaxTokens];
    int tokenInt[ScriptMaxTokens];
    float tokenFloat[ScriptMaxTokens];
    int stop;                         // set by scriptStop
    unsigned char noWords[256];       // 1 for a first byte that leaves a line wordless: NUL, a comment character
    int lineTruncated;                // 1 when the current line is a piece of a longer line
    int cutPending;                   // the last piece read did not reach its line's end
    int wordsDropped;                 // 1 when the current line had words past ScriptMaxTokens
    char* block;                      // owned: bytes read from the file and not yet taken as lines
    size_t blockSize;                 // bytes the block holds
    size_t blockStart, blockEnd;      // the unread bytes are block[blockStart] to block[blockEnd - 1]
    size_t nulAt;                     // the first NUL of the unread bytes; blockEnd when they have none
    int fileDone;                     // the file has nothing more to give
    int readFailed;                   // it ended in a read error
    long long fileSize;               // bytes the file had when opened
    long long bytesTaken;             // bytes taken from it as lines so far
};

// Reads the file at path, calling callback(userData) for each line with words. Only a regular
// file is read, and no further than the size it had when opened. 1 when the file was read to its
// end; 0 for a NULL path or callback, NULL comment characters with a count above 0, a file that
// cannot be opened (or five files open) or is not a regular file, a failed allocation, a read
// error, or a stop.
int scriptRead(const char* path, const char* commentChars, int commentCount,
               ScriptLineCallback callback, void* userData);
// Number of words of the current line; 0 when no reader is active.
int scriptArgCount();
// 1 when word index exists and equals text byte for byte; else 0 (also for NULL text).
int scriptArgIs(const char* text, int index);
// 1 when word index exists and is a String; else 0.
int scriptArgIsString(int index);
// 1 when word index exists and is an Int; else 0.
int scriptArgIsInt(int index);
// 1 when word index exists and is a Float; else 0.
int scriptArgIsFloat(int index);
// Value of word index when it exists and is an Int; else 0.
int scriptArgInt(int index);
// Value of word index when it exists and is a Float or an Int; else 0.0.
float scriptArgFloat(int index);
// The current line's words as arrays of scriptArgCount() entries, for callers that read many
// words a line: (*types)[i] is the type of word i, (*ints)[i] equals scriptArgInt(i) and
// (*floats)[i] scriptArgFloat(i), valid until the next line is read (any pointer may be NULL).
// The number of words; 0 (and NULL arrays) when no reader is active.
int scriptArgValues(const ScriptTokenType** types, const int** ints, const float** floats);
// Text of word index, valid until the next line is read or the read ends; NULL when it doesn't exist.
const char* scriptArg(int index);
// Number of the current line (from 1; the largest int for every line past it); 0 when no reader is active.
int scriptLineNumber();
// 1 when the current line is a piece of a line longer than the limit; 0 otherwise or when no reader is active.
int scriptLineTruncated();
// 1 when the current line had more than ScriptMaxTokens words and the rest were dropped; else 0.
int scriptLineWordsDropped();
// Bytes of the file not yet taken as lines (of the size it had when opened): how much more the
// file can give, e.g. to size what its remaining lines fill. 0 when no reader is active.
long long scriptBytesLeft();
// The path given to scriptRead; NULL when no reader is active.
const char* scriptFileName();
// Asks the active reader to stop after the current line; nothing when no reader is active.
void scriptStop();

// Line-and-word reader.
#include "common/script.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/file.h"
#include "common/sizes.h"

// ---- Module state ------------------------------------------------------------

// The reader the accessors read; NULL when no read is running.
static ScriptReader* activeReader = nullptr;

// Most bytes read from the file at once; a smaller file gets a block of its own size.
static const size_t BlockSizeMax = 256 * 1024;
// Bytes one piece of a line may need at hand: the piece itself and the two bytes after it that
// tell whether the line goes on (a CR LF after a full piece still ends it).
static const size_t PieceReach = ScriptLineSize + 1;

// ---- Words -------------------------------------------------------------------

static bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Optional minus sign and the digits after it, saturating at the 32-bit range.
static int readInt(const char* word) {
    const char* c = word;
    bool negative = *c == '-';
    if (negative) ++c;
    long long value = 0;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; *c >= '0' && *c <= '9'; ++c) {
        value = value * 10 + (*c - '0');
        if (value >= limit) {
            value = limit;
            break;
        }
    }
    return static_cast<int>(negative ? -value : value);
}

// The longest leading part of the form -digits.digits, rounded once to f32 (saturating at the f32
// range); 0.0 when there is none.
static float readFloat(const char* word) {
    const char* end = word;
    if (*end == '-') ++end;
    while (*end >= '0' && *end <= '9') ++end;
    if (*end == '.') ++end;
    while (*end >= '0' && *end <= '9') ++end;
    float value = 0.0f;
    std::from_chars_result result = std::from_chars(word, end, value, std::chars_format::fixed);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for f32: saturate, or go to zero with the sign kept.
        double wide = 0.0;
        std::from_chars(word, end, wide, std::chars_format::fixed);
        if (wide > FLT_MAX) return FLT_MAX;
        if (wide < -FLT_MAX) return -FLT_MAX;
        return static_cast<float>(wide);
    }
    return result.ec == std::errc() ? value : 0.0f;
}

// 10^-k for k up to 7, in double.
static const double TenthPowers[8] = {1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7};

// mantissa / 10^fraction rounded once to f32, for a mantissa below 10^7 and a fraction up to 7.
// The double product is within 2^-52 (relative) of the quotient, while such a quotient is never
// a tie between two f32 values nor nearer to one than 2^-41, so rounding the product to f32
// rounds the quotient itself (the same as from_chars; checked for every mantissa and fraction).
// A multiplication instead of a division keeps it short.
static float shortDecimal(uint32_t mantissa, size_t fraction) {
    return static_cast<float>(static_cast<double>(mantissa) * TenthPowers[fraction]);
}

// Types the word (length characters, NUL-terminated) and reads its value: only '-' and digits is
// an Int, with exactly one '.' a Float, anything else a String. A word of the plain form
// [-]digits[.digits] that is short enough is read from the digits collected while typing: up to
// 9 digits cannot reach the Int saturation, and a decimal of up to 7 digits is rounded exactly by
// shortDecimal. Longer or unusual numbers take readInt and readFloat.
static void classifyWord(ScriptReader* reader, int index, const char* word, size_t length) {
    const char* c = word;
    const char* end = word + length;
    bool negative = *c == '-';
    if (negative) ++c;
    uint32_t mantissa = 0;  // wraps past 9 digits; unused then
    int digits = 0, fraction = 0, points = 0;
    bool innerMinus = false;
    for (; c < end; ++c) {
        unsigned digit = static_cast<unsigned char>(*c) - static_cast<unsigned>('0');
        if (digit <= 9) {
            mantissa = mantissa * 10 + digit;
            ++digits;
            fraction += points;
        } else if (*c == '.') {
            if (++points > 1) break;
        } else if (*c == '-') {
            innerMinus = true;
        } else {
            points = 2;  // any other character: a String
            break;
        }
    }
    bool plain = !innerMinus && digits >= 1;
    reader->tokenInt[index] = 0;
    reader->tokenFloat[index] = 0.0f;
    if (points > 1) {
        reader->tokenType[index] = ScriptTokenString;
    } else if (points == 0) {
        reader->tokenType[index] = ScriptTokenInt;
        int value;
        if (plain && digits <= 9) {
            value = static_cast<int>(mantissa);
            if (negative) value = -value;
        } else {
            value = readInt(word);
        }
        reader->tokenInt[index] = value;
        reader->tokenFloat[index] = static_cast<float>(value);
    } else {
        reader->tokenType[index] = ScriptTokenFloat;
        if (plain && digits <= 7) {
            float quick = shortDecimal(mantissa, static_cast<size_t>(fraction));
            reader->tokenFloat[index] = negative ? -quick : quick;
        } else {
            reader->tokenFloat[index] = readFloat(word);
        }
    }
}

// Reads the digits at *at into *value (wrapping past 9 digits; unused then); their number. Two
// digits a step: the byte after a digit is still part of the NUL-terminated text.
static size_t readDigits(char** at, uint32_t* value) {
    char* c = *at;
    uint32_t v = *value;
    for (;;) {
        unsigned first = static_cast<unsigned char>(c[0]) - static_cast<unsigned>('0');
        if (first > 9) break;
        unsigned second = static_cast<unsigned char>(c[1]) - static_cast<unsigned>('0');
        if (second > 9) {
            v = v * 10 + first;
            ++c;
            break;
        }
        v = v * 100 + first * 10 + second;
        c += 2;
    }
    size_t count = static_cast<size_t>(c - *at);
    *at = c;
    *value = v;
    return count;
}

// Cuts the reader's current line (NUL-terminated at text) into its words, in place. An unquoted
// word is read once: its digits are collected as it is scanned, so a short plain number
// ([-]digits or [-]digits.digits, as classifyWord reads them quickly) is typed and valued at its
// end; any other word is scanned to its end and given to classifyWord.
static void splitLine(ScriptReader* reader, char* text) {
    reader->wordsDropped = 0;
    char* c = text;
    if (reader->noWords[static_cast<unsigned char>(*c)]) {
        reader->tokenCount = 0;
        return;
    }

    int count = 0;
    while (count < ScriptMaxTokens) {
        // Blanks, the end and a quote are all at or below '"': most words start above it.
        if (static_cast<unsigned char>(*c) <= '"') {
            while (isBlank(*c)) ++c;
            if (*c == '\0') break;
        }
        char* start;
        char* end;
        if (*c == '"') {
            start = ++c;
            while (*c && *c != '"') ++c;
            end = c;
            if (*c == '"') ++c;
            // An empty word ends the list: it and every word after it are dropped.
            if (end == start) break;
        } else {
            start = c;
            bool negative = *c == '-';
            if (negative) ++c;
            uint32_t mantissa = 0;
            size_t wholeDigits = readDigits(&c, &mantissa);
            size_t fractionDigits = 0;
            bool point = *c == '.';
            if (point) {
                ++c;
                fractionDigits = readDigits(&c, &mantissa);
            }
            size_t digits = wholeDigits + fractionDigits;
            // 1 to 7 digits with a point, 1 to 9 without (digits - 1 wraps for none).
            if ((isBlank(*c) || *c == '\0') && digits - 1 < (point ? 7u : 9u)) {
                end = c;
                if (*c) ++c;  // the blank becomes the word's NUL
                *end = '\0';
                int index = count++;
                reader->tokenText[index] = start;
                if (point) {
                    float quick = shortDecimal(mantissa, fractionDigits);
                    reader->tokenType[index] = ScriptTokenFloat;
                    reader->tokenInt[index] = 0;
                    reader->tokenFloat[index] = negative ? -quick : quick;
                } else {
                    int value = static_cast<int>(mantissa);
                    if (negative) value = -value;
                    reader->tokenType[index] = ScriptTokenInt;
                    reader->tokenInt[index] = value;
                    reader->tokenFloat[index] = static_cast<float>(value);
                }
                continue;
            }
            while (*c && !isBlank(*c)) ++c;
            end = c;
            if (*c) ++c;  // the blank becomes the word's NUL
        }
        size_t length = static_cast<size_t>(end - start);
        if (length > ScriptTokenSize - 1) {  // a longer word is cut, and typed as cut
            length = ScriptTokenSize - 1;
            end = start + length;
        }
        *end = '\0';
        int index = count++;
        reader->tokenText[index] = start;
        classifyWord(reader, index, start, length);
    }
    reader->tokenCount = count;
    // Words past the limit are dropped; say so, unless an empty word would have ended the list.
    if (count == ScriptMaxTokens) {
        while (isBlank(*c)) ++c;
        if (*c != '\0' && !(c[0] == '"' && c[1] == '"')) reader->wordsDropped = 1;
    }
}

// ---- Lines -------------------------------------------------------------------

enum LineResult { LineRead, LineEnd, LineFailed };

// Position of the first NUL in the block from position from to its end; blockEnd when none.
static size_t findNul(const ScriptReader* reader, size_t from) {
    const char* start = reader->block + from;
    const char* nul = static_cast<const char*>(std::memchr(start, '\0', reader->blockEnd - from));
    return nul ? static_cast<size_t>(nul - reader->block) : reader->blockEnd;
}

// Moves the unread bytes to the front of the block and fills it from the file, unless at least
// PieceReach bytes are at hand already or the file has nothing more. A read error ends the file
// there and is noted: the lines read whole before it are still handed over.
static void fillBlock(ScriptReader* reader) {
    size_t have = reader->blockEnd - reader->blockStart;
    if (have >= PieceReach || reader->fileDone) return;
    std::memmove(reader->block, reader->block + reader->blockStart, have);
    size_t nulAt = reader->nulAt - reader->blockStart;  // moves with the bytes
    reader->blockStart = 0;
    reader->blockEnd = have;
    while (reader->blockEnd < reader->blockSize && !reader->fileDone) {
        size_t wanted = reader->blockSize - reader->blockEnd;
        size_t got = fileRead(reader->handle, reader->block + reader->blockEnd, 1, wanted);
        reader->blockEnd += got;
        if (got == wanted) continue;
        // A short read is the end of the file (or of the size it had when opened), or an error.
        reader->fileDone = 1;
        reader->readFailed = fileHasError(reader->handle) ? 1 : 0;
    }
    // With no NUL in the bytes kept, look for one in the bytes just read.
    reader->nulAt = nulAt < have ? nulAt : findNul(reader, have);
}

enum PieceResult { PieceRead, PieceEnd, PieceFailed };

// Takes the next piece of a line from the block: the bytes up to and including the next LF, at
// most ScriptLineSize - 1 of them. The line ends at its first NUL and loses its trailing bytes
// below 32; *text is the line, NUL-terminated: left in the block when at least one byte after it
// was taken with it (the NUL goes there), else copied into the reader's line. *complete is 0 when
// the line goes on in the next piece: the piece is full, not ended by its LF, and neither a LF, a
// CR LF nor the end of the file follows. A piece that runs into a failed read is not handed over.
static PieceResult takePiece(ScriptReader* reader, int* complete, char** text) {
    char* piece = reader->block + reader->blockStart;
    size_t have = reader->blockEnd - reader->blockStart;
    if (have == 0) return reader->readFailed ? PieceFailed : PieceEnd;
    const size_t most = ScriptLineSize - 1;
    size_t length = have < most ? have : most;
    const char* lf = static_cast<const char*>(std::memchr(piece, '\n', length));
    *complete = 1;
    if (lf) {
        length = static_cast<size_t>(lf - piece) + 1;
    } else if (reader->readFailed && length + 2 > have) {
        return PieceFailed;
    } else if (length == most && have > most) {
        // Fewer than PieceReach bytes at hand means the file ends within them.
        char next = piece[most];
        if (next == '\r') *complete = have > most + 1 && piece[most + 1] != '\n' ? 0 : 1;
        else *complete = next == '\n' ? 1 : 0;
    }
    size_t taken = length;
    if (lf) --length;  // the LF is below 32: trimmed anyway
    if (reader->nulAt < reader->blockStart + taken) {
        // The piece holds the NUL: the line ends there, and the next NUL is looked for past it.
        length = reader->nulAt - reader->blockStart;
        reader->blockStart += taken;
        reader->nulAt = findNul(reader, reader->blockStart);
    } else {
        reader->blockStart += taken;
    }
    reader->bytesTaken += static_cast<long long>(taken);
    while (length > 0 && static_cast<unsigned char>(piece[length - 1]) < 32) --length;
    if (length < taken) {
        *text = piece;
    } else {
        std::memcpy(reader->line, piece, length);
        *text = reader->line;
    }
    (*text)[length] = '\0';
    return PieceRead;
}

// Reads up to the next line with words and makes it current.
static LineResult nextLine(ScriptReader* reader) {
    for (;;) {
        fillBlock(reader);
        int complete = 1;
        char* text;
        PieceResult piece = takePiece(reader, &complete, &text);
        if (piece != PieceRead) return piece == PieceEnd ? LineEnd : LineFailed;
        // The count stops at the largest int: a message then names that line.
        if (reader->lineNumber < INT_MAX) reader->lineNumber++;
        reader->lineTruncated = reader->cutPending || !complete ? 1 : 0;
        reader->cutPending = complete ? 0 : 1;
        splitLine(reader, text);
        if (reader->tokenCount > 0) return LineRead;
    }
}

// ---- Reading -----------------------------------------------------------------

// Opens the file for the reader and gives it a block for the file's size (at most BlockSizeMax).
// False when the file cannot be opened, is not a regular file, or memory runs out.
static bool openFile(ScriptReader* reader, const char* path) {
    reader->handle = fileOpen(path, "rb");
    if (reader->handle < 0) return false;
    // Only a regular file is read: a FIFO, a device or a folder could wait or never end.
    long long size = fileOpenSize(reader->handle);
    size_t blockSize = 0;
    if (size >= 0) {
        size_t bytes = static_cast<unsigned long long>(size) < BlockSizeMax ? static_cast<size_t>(size) : BlockSizeMax;
        if (bytes < PieceReach) bytes = PieceReach;
        if (sizeSum(bytes, 1, &blockSize)) reader->block = static_cast<char*>(std::malloc(blockSize));
    }
    if (!reader->block) {
        fileClose(reader->handle);
        reader->handle = -1;
        return false;
    }
    reader->blockSize = blockSize;
    reader->fileSize = size;
    return true;
}

int scriptRead(const char* path, const char* commentChars, int commentCount,
               ScriptLineCallback callback, void* userData) {
    if (!path || !callback || (!commentChars && commentCount > 0)) return 0;
    ScriptReader* reader = new (std::nothrow) ScriptReader();
    activeReader = reader;
    if (!reader) return 0;
    if (!openFile(reader, path)) {
        delete reader;
        activeReader = nullptr;
        return 0;
    }
    std::snprintf(reader->path, sizeof reader->path, "%s", path);
    reader->lineSize = ScriptLineSize;
    reader->noWords[0] = 1;
    for (int i = 0; i < commentCount; ++i)
        reader->noWords[static_cast<unsigned char>(commentChars[i])] = 1;

    LineResult result = LineEnd;
    while (!reader->stop) {
        result = nextLine(reader);
        if (result != LineRead) break;
        callback(userData);
        activeReader = reader;
    }
    fileClose(reader->handle);
    bool ok = !reader->stop && result == LineEnd;
    std::free(reader->block);
    delete reader;
    activeReader = nullptr;
    return ok ? 1 : 0;
}

// ---- Accessors ---------------------------------------------------------------

// The active reader when word index exists; NULL otherwise.
static const ScriptReader* readerWithWord(int index) {
    const ScriptReader* reader = activeReader;
    return reader && index >= 0 && index < reader->tokenCount ? reader : nullptr;
}

int scriptArgCount() { return activeReader ? activeReader->tokenCount : 0; }

int scriptArgIs(const char* text, int index) {
    const ScriptReader* reader = readerWithWord(index);
    return reader && text && std::strcmp(reader->tokenText[index], text) == 0 ? 1 : 0;
}

int scriptArgIsString(int index) {
    const ScriptReader* reader = readerWithWord(index);
    return reader && reader->tokenType[index] == ScriptTokenString ? 1 : 0;
}

int scriptArgIsInt(int index) {
    const ScriptReader* reader = readerWithWord(index);
    return reader && reader->tokenType[index] == ScriptTokenInt ? 1 : 0;
}

int scriptArgIsFloat(int index) {
    const ScriptReader* reader = readerWithWord(index);
    return reader && reader->tokenType[index] == ScriptTokenFloat ? 1 : 0;
}

int scriptArgInt(int index) {
    const ScriptReader* reader = readerWithWord(index);
    return reader && reader->tokenType[index] == ScriptTokenInt ? reader->tokenInt[index] : 0;
}

float scriptArgFloat(int index) {
    const ScriptReader* reader = readerWithWord(index);
    if (!reader || reader->tokenType[index] == ScriptTokenString) return 0.0f;
    return reader->tokenFloat[index];
}

int scriptArgValues(const ScriptTokenType** types, const int** ints, const float** floats) {
    const ScriptReader* reader = activeReader;
    // A String's entries hold 0 and an Int's float entry its value, as the typing stored them.
    if (types) *types = reader ? reader->tokenType : nullptr;
    if (ints) *ints = reader ? reader->tokenInt : nullptr;
    if (floats) *floats = reader ? reader->tokenFloat : nullptr;
    return reader ? reader->tokenCount : 0;
}

const char* scriptArg(int index) {
    const ScriptReader* reader = readerWithWord(index);
    return reader ? reader->tokenText[index] : nullptr;
}

int scriptLineNumber() { return activeReader ? activeReader->lineNumber : 0; }

int scriptLineTruncated() { return activeReader ? activeReader->lineTruncated : 0; }

int scriptLineWordsDropped() { return activeReader ? activeReader->wordsDropped : 0; }

long long scriptBytesLeft() {
    const ScriptReader* reader = activeReader;
    if (!reader || reader->bytesTaken >= reader->fileSize) return 0;
    return reader->fileSize - reader->bytesTaken;
}

const char* scriptFileName() { return activeReader ? activeReader->path : nullptr; }

void scriptStop() {
    if (activeReader) activeReader->stop = 1;
}

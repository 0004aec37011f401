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

// 10^k for k up to 7, each exact in f32.
static const float FloatPowers[8] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};

// Types the word (length characters, NUL-terminated) and reads its value: only '-' and digits is
// an Int, with exactly one '.' a Float, anything else a String. A word of the plain form
// [-]digits[.digits] that is short enough is read from the digits collected while typing: up to
// 9 digits cannot reach the Int saturation, and a decimal of up to 7 digits is exact in f32, as is
// 10^k for k up to 7, so one f32 division gives the correctly rounded value. Longer or unusual
// numbers take readInt and readFloat.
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
            float quick = static_cast<float>(mantissa) / FloatPowers[fraction];
            reader->tokenFloat[index] = negative ? -quick : quick;
        } else {
            reader->tokenFloat[index] = readFloat(word);
        }
    }
}

// Cuts the reader's current line into its words, in place.
static void splitLine(ScriptReader* reader) {
    reader->tokenCount = 0;
    reader->wordsDropped = 0;
    char* c = reader->line;
    if (*c == '\0') return;
    for (int i = 0; i < reader->commentCount; ++i)
        if (*c == reader->commentChars[i]) return;

    while (reader->tokenCount < ScriptMaxTokens) {
        while (isBlank(*c)) ++c;
        if (*c == '\0') break;
        char* start;
        char* end;
        if (*c == '"') {
            start = ++c;
            while (*c && *c != '"') ++c;
            end = c;
            if (*c == '"') ++c;
        } else {
            start = c;
            while (*c && !isBlank(*c)) ++c;
            end = c;
            if (*c) ++c;  // the blank becomes the word's NUL
        }
        // An empty word ends the list: it and every word after it are dropped.
        if (end == start) break;
        size_t length = static_cast<size_t>(end - start);
        if (length > ScriptTokenSize - 1) {  // a longer word is cut, and typed as cut
            length = ScriptTokenSize - 1;
            end = start + length;
        }
        *end = '\0';
        int index = reader->tokenCount++;
        reader->tokenText[index] = start;
        classifyWord(reader, index, start, length);
    }
    // Words past the limit are dropped; say so, unless an empty word would have ended the list.
    if (reader->tokenCount == ScriptMaxTokens) {
        while (isBlank(*c)) ++c;
        if (*c != '\0' && !(c[0] == '"' && c[1] == '"')) reader->wordsDropped = 1;
    }
}

// ---- Lines -------------------------------------------------------------------

enum LineResult { LINE_READ, LINE_END, LINE_FAILED };

// Moves the unread bytes to the front of the block and fills it from the file, unless at least
// PieceReach bytes are at hand already or the file has nothing more. A read error ends the file
// there and is noted: the lines read whole before it are still handed over.
static void fillBlock(ScriptReader* reader) {
    size_t have = reader->blockEnd - reader->blockStart;
    if (have >= PieceReach || reader->fileDone) return;
    std::memmove(reader->block, reader->block + reader->blockStart, have);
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
}

enum PieceResult { PIECE_READ, PIECE_END, PIECE_FAILED };

// Takes the next piece of a line from the block into the reader's line: the bytes up to and
// including the next LF, at most ScriptLineSize - 1 of them. The line ends at its first NUL and
// loses its trailing bytes below 32. *complete is 0 when the line goes on in the next piece: the
// piece is full, not ended by its LF, and neither a LF, a CR LF nor the end of the file follows.
// A piece that runs into a failed read is not handed over.
static PieceResult takePiece(ScriptReader* reader, int* complete) {
    const char* piece = reader->block + reader->blockStart;
    size_t have = reader->blockEnd - reader->blockStart;
    if (have == 0) return reader->readFailed ? PIECE_FAILED : PIECE_END;
    const size_t most = ScriptLineSize - 1;
    size_t length = have < most ? have : most;
    const char* lf = static_cast<const char*>(std::memchr(piece, '\n', length));
    *complete = 1;
    if (lf) {
        length = static_cast<size_t>(lf - piece) + 1;
    } else if (reader->readFailed && length + 2 > have) {
        return PIECE_FAILED;
    } else if (length == most && have > most) {
        // Fewer than PieceReach bytes at hand means the file ends within them.
        char next = piece[most];
        if (next == '\r') *complete = have > most + 1 && piece[most + 1] != '\n' ? 0 : 1;
        else *complete = next == '\n' ? 1 : 0;
    }
    reader->blockStart += length;
    const char* nul = static_cast<const char*>(std::memchr(piece, '\0', length));
    if (nul) length = static_cast<size_t>(nul - piece);
    while (length > 0 && static_cast<unsigned char>(piece[length - 1]) < 32) --length;
    std::memcpy(reader->line, piece, length);
    reader->line[length] = '\0';
    return PIECE_READ;
}

// Reads up to the next line with words and makes it current.
static LineResult nextLine(ScriptReader* reader) {
    for (;;) {
        reader->line[0] = '\0';
        reader->tokenCount = 0;
        fillBlock(reader);
        int complete = 1;
        PieceResult piece = takePiece(reader, &complete);
        if (piece != PIECE_READ) return piece == PIECE_END ? LINE_END : LINE_FAILED;
        // The count stops at the largest int: a message then names that line.
        if (reader->lineNumber < INT_MAX) reader->lineNumber++;
        reader->lineTruncated = reader->cutPending || !complete ? 1 : 0;
        reader->cutPending = complete ? 0 : 1;
        splitLine(reader);
        if (reader->tokenCount > 0) return LINE_READ;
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
    reader->commentChars = commentChars;
    reader->commentCount = commentCount > 0 ? commentCount : 0;

    LineResult result = LINE_END;
    while (!reader->stop) {
        result = nextLine(reader);
        if (result != LINE_READ) break;
        callback(userData);
        activeReader = reader;
    }
    fileClose(reader->handle);
    bool ok = !reader->stop && result == LINE_END;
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

const char* scriptArg(int index) {
    const ScriptReader* reader = readerWithWord(index);
    return reader ? reader->tokenText[index] : nullptr;
}

int scriptLineNumber() { return activeReader ? activeReader->lineNumber : 0; }

int scriptLineTruncated() { return activeReader ? activeReader->lineTruncated : 0; }

int scriptLineWordsDropped() { return activeReader ? activeReader->wordsDropped : 0; }

const char* scriptFileName() { return activeReader ? activeReader->path : nullptr; }

void scriptStop() {
    if (activeReader) activeReader->stop = 1;
}

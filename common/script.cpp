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

// ---- Module state ------------------------------------------------------------

// The reader the accessors read; NULL when no read is running.
static ScriptReader* activeReader = nullptr;

// ---- Words -------------------------------------------------------------------

static bool isBlank(char c) { return c == ' ' || c == '\t'; }

static ScriptTokenType wordType(const char* word) {
    int points = 0;
    for (const char* c = word; *c; ++c) {
        if (*c == '.') {
            if (++points > 1) return SCRIPT_TOKEN_STRING;
        } else if (*c != '-' && (*c < '0' || *c > '9')) {
            return SCRIPT_TOKEN_STRING;
        }
    }
    return points ? SCRIPT_TOKEN_FLOAT : SCRIPT_TOKEN_INT;
}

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

// 10^k for k up to 7, each exact in f32.
static const float floatPowers[8] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};

// The longest leading part of the form -digits.digits, rounded to f32; 0.0 when there is none.
static float readFloat(const char* word) {
    const char* end = word;
    if (*end == '-') ++end;
    while (*end >= '0' && *end <= '9') ++end;
    if (*end == '.') ++end;
    while (*end >= '0' && *end <= '9') ++end;
    // A short decimal (at most 7 digits) is exact in f32, and so is 10^k for k up to 7, so one
    // f32 division gives the correctly rounded value that from_chars gives, only faster.
    {
        const char* c = word + (*word == '-' ? 1 : 0);
        uint32_t mantissa = 0;
        int digits = 0, fraction = 0;
        bool point = false;
        for (; c < end && digits <= 7; ++c) {
            if (*c == '.') {
                point = true;
                continue;
            }
            mantissa = mantissa * 10 + static_cast<uint32_t>(*c - '0');
            ++digits;
            if (point) ++fraction;
        }
        if (c == end && digits >= 1 && digits <= 7) {
            float quick = static_cast<float>(mantissa) / floatPowers[fraction];
            return *word == '-' ? -quick : quick;
        }
    }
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

// Splits the reader's current line into its words.
static void splitLine(ScriptReader* reader) {
    reader->tokenCount = 0;
    reader->wordsDropped = 0;
    const char* c = reader->line;
    if (*c == '\0') return;
    for (int i = 0; i < reader->commentCount; ++i)
        if (*c == reader->commentChars[i]) return;

    while (reader->tokenCount < SCRIPT_MAX_TOKENS) {
        while (isBlank(*c)) ++c;
        if (*c == '\0') break;
        const char* start;
        const char* end;
        bool typed = false;  // an unquoted word is typed on the way to its end, as wordType would
        ScriptTokenType type = SCRIPT_TOKEN_STRING;
        // An unquoted word of the plain form [-]digits[.digits] also collects its digits on the
        // way, so a short number needs no second pass (readInt and readFloat read the rest).
        bool plain = false, negative = false;
        uint32_t mantissa = 0;
        int digits = 0, fraction = 0;
        if (*c == '"') {
            start = ++c;
            while (*c && *c != '"') ++c;
            end = c;
            if (*c == '"') ++c;
        } else {
            start = c;
            int points = 0;
            bool other = false, innerMinus = false;
            negative = *c == '-';
            if (negative) ++c;
            for (;; ++c) {
                char ch = *c;
                if (ch >= '0' && ch <= '9') {
                    mantissa = mantissa * 10 + static_cast<uint32_t>(ch - '0');  // wraps past 9 digits; unused then
                    ++digits;
                    if (points) ++fraction;
                    continue;
                }
                if (ch == '\0' || isBlank(ch)) break;
                if (ch == '.') ++points;
                else if (ch == '-') innerMinus = true;
                else other = true;
            }
            end = c;
            type = other || points > 1 ? SCRIPT_TOKEN_STRING : points ? SCRIPT_TOKEN_FLOAT : SCRIPT_TOKEN_INT;
            typed = true;
            plain = !innerMinus;
        }
        // An empty word ends the list: it and every word after it are dropped.
        if (end == start) break;
        size_t length = static_cast<size_t>(end - start);
        if (length > SCRIPT_TOKEN_SIZE - 1) {  // a longer word is cut, and typed as cut
            length = SCRIPT_TOKEN_SIZE - 1;
            typed = false;
        }
        int index = reader->tokenCount++;
        char* text = reader->tokenText[index];
        // A short word is copied as one fixed 16-byte block where the line holds that many bytes
        // from its start (the bytes past the word are overwritten by its NUL or never read).
        if (length < 16 && start + 16 <= reader->line + sizeof reader->line) std::memcpy(text, start, 16);
        else std::memcpy(text, start, length);
        text[length] = '\0';
        reader->tokenType[index] = typed ? type : wordType(text);
        reader->tokenInt[index] = 0;
        reader->tokenFloat[index] = 0.0f;
        plain = plain && typed && digits >= 1;
        if (reader->tokenType[index] == SCRIPT_TOKEN_INT) {
            // Up to 9 digits cannot reach the saturation of readInt.
            int value;
            if (plain && digits <= 9) {
                value = static_cast<int>(mantissa);
                if (negative) value = -value;
            } else {
                value = readInt(text);
            }
            reader->tokenInt[index] = value;
            reader->tokenFloat[index] = static_cast<float>(value);
        } else if (reader->tokenType[index] == SCRIPT_TOKEN_FLOAT) {
            // The same single division as the short path of readFloat, on the same digits.
            if (plain && digits <= 7) {
                float quick = static_cast<float>(mantissa) / floatPowers[fraction];
                reader->tokenFloat[index] = negative ? -quick : quick;
            } else {
                reader->tokenFloat[index] = readFloat(text);
            }
        }
    }
    // Words past the limit are dropped; say so, unless an empty word would have ended the list.
    if (reader->tokenCount == SCRIPT_MAX_TOKENS) {
        while (isBlank(*c)) ++c;
        if (*c != '\0' && !(c[0] == '"' && c[1] == '"')) reader->wordsDropped = 1;
    }
}

// ---- Lines -------------------------------------------------------------------

enum LineResult { LINE_READ, LINE_END, LINE_FAILED };

// Reads up to the next line with words and makes it current.
static LineResult nextLine(ScriptReader* reader) {
    for (;;) {
        reader->line[0] = '\0';  // fileReadLinePiece fills and terminates the rest
        reader->tokenCount = 0;
        if (fileAtEnd(reader->handle)) return LINE_END;
        int complete = 1;
        if (!fileReadLinePiece(reader->line, reader->lineSize, reader->handle, &complete)) {
            // Nothing read: the end of the file, or a read error that would repeat forever.
            if (fileHasError(reader->handle)) return LINE_FAILED;
            continue;
        }
        // The count stops at the largest int: a message then names that line.
        if (reader->lineNumber < INT_MAX) reader->lineNumber++;
        reader->lineTruncated = reader->cutPending || !complete ? 1 : 0;
        reader->cutPending = complete ? 0 : 1;
        splitLine(reader);
        if (reader->tokenCount > 0) return LINE_READ;
    }
}

// ---- Reading -----------------------------------------------------------------

int scriptRead(const char* path, const char* commentChars, int commentCount,
               ScriptLineCallback callback, void* userData) {
    if (!path || !callback || (!commentChars && commentCount > 0)) return 0;
    ScriptReader* reader = new (std::nothrow) ScriptReader();
    activeReader = reader;
    if (!reader) return 0;
    reader->handle = fileOpen(path, "rb");
    // Only a regular file is read: a FIFO, a device or a folder could wait or never end.
    if (reader->handle >= 0 && fileOpenSize(reader->handle) < 0) {
        fileClose(reader->handle);
        reader->handle = -1;
    }
    if (reader->handle < 0) {
        delete reader;
        activeReader = nullptr;
        return 0;
    }
    std::snprintf(reader->path, sizeof reader->path, "%s", path);
    reader->lineSize = SCRIPT_LINE_SIZE;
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
    return reader && reader->tokenType[index] == SCRIPT_TOKEN_STRING ? 1 : 0;
}

int scriptArgIsInt(int index) {
    const ScriptReader* reader = readerWithWord(index);
    return reader && reader->tokenType[index] == SCRIPT_TOKEN_INT ? 1 : 0;
}

int scriptArgIsFloat(int index) {
    const ScriptReader* reader = readerWithWord(index);
    return reader && reader->tokenType[index] == SCRIPT_TOKEN_FLOAT ? 1 : 0;
}

int scriptArgInt(int index) {
    const ScriptReader* reader = readerWithWord(index);
    return reader && reader->tokenType[index] == SCRIPT_TOKEN_INT ? reader->tokenInt[index] : 0;
}

float scriptArgFloat(int index) {
    const ScriptReader* reader = readerWithWord(index);
    if (!reader || reader->tokenType[index] == SCRIPT_TOKEN_STRING) return 0.0f;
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

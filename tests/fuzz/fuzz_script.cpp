// Fuzz target for the line-and-word reader: the input is written as a file, read with '#' as the
// comment character, and every word accessor is checked against the reader's rules, the types and
// values against a reading of each word's text.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "fuzzinput.h"
#include "common/file.h"
#include "common/script.h"

namespace {

struct ReadState {
    int lastLine;
    int lines;
};

void check(bool condition) {
    if (!condition) std::abort();
}

// The type a word's characters give it: only '-' and digits an Int, with exactly one '.' a Float.
int expectedType(const char* text) {
    int points = 0;
    for (const char* c = text; *c; ++c) {
        if (*c == '.') ++points;
        else if (*c != '-' && (*c < '0' || *c > '9')) return ScriptTokenString;
    }
    return points == 0 ? ScriptTokenInt : points == 1 ? ScriptTokenFloat : ScriptTokenString;
}

// An Int word's value: a minus sign and the digits after it, saturating at the 32-bit range.
int expectedInt(const char* text) {
    bool negative = *text == '-';
    long long value = 0;
    for (const char* c = text + (negative ? 1 : 0); *c >= '0' && *c <= '9'; ++c)
        value = std::min(value * 10 + (*c - '0'), 1LL << 31);
    if (negative) return static_cast<int>(-value);
    return static_cast<int>(std::min(value, static_cast<long long>(INT_MAX)));
}

// A Float word's value: its leading -digits.digits rounded once to f32, saturating at FLT_MAX.
float expectedFloat(const char* text) {
    size_t n = std::strspn(text, "-") > 0 ? 1 : 0;
    n += std::strspn(text + n, "0123456789");
    if (text[n] == '.') n += 1 + std::strspn(text + n + 1, "0123456789");
    std::string part(text, n);
    float value = std::strtof(part.c_str(), nullptr);
    return std::isinf(value) ? std::copysign(FLT_MAX, value) : value;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void onLine(void* userData) {
    ReadState* state = static_cast<ReadState*>(userData);
    int number = scriptLineNumber();
    check(number > state->lastLine);
    state->lastLine = number;
    state->lines++;
    check(scriptFileName() != nullptr);
    check(scriptLineTruncated() == 0 || scriptLineTruncated() == 1);

    int count = scriptArgCount();
    check(count >= 1 && count <= ScriptMaxTokens);
    for (int i = -1; i <= count; ++i) {
        const char* text = scriptArg(i);
        int isInt = scriptArgIsInt(i), isFloat = scriptArgIsFloat(i), isString = scriptArgIsString(i);
        int value = scriptArgInt(i);
        float real = scriptArgFloat(i);
        if (i < 0 || i >= count) {
            check(!text && !isInt && !isFloat && !isString && value == 0 && real == 0.0f);
            check(scriptArgIs("", i) == 0);
            continue;
        }
        check(text != nullptr);
        size_t length = std::strlen(text);
        check(length >= 1 && length < ScriptTokenSize);
        check(isInt + isFloat + isString == 1);
        check(scriptArgIs(text, i) == 1);
        check(scriptArgIs(nullptr, i) == 0);
        if (isInt) check(real == static_cast<float>(value));
        if (isFloat) check(value == 0 && real == real);
        if (isString) check(value == 0 && real == 0.0f);
        if (!isString) check(std::strspn(text, "-0123456789.") == length);
        int type = expectedType(text);
        check(isInt == (type == ScriptTokenInt) && isFloat == (type == ScriptTokenFloat));
        if (isInt) check(value == expectedInt(text));
        if (isFloat) check(sameBits(real, expectedFloat(text)));
    }
    if (scriptArgIs("stop", 0)) scriptStop();
}

std::string inputPath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() /
         ("vantu-fuzz-script-" + std::to_string(std::random_device{}()) + ".tcl")).string();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = inputPath();
    fuzzWriteInput(path, data, size);

    ReadState state{0, 0};
    int result = scriptRead(path.c_str(), "#", 1, onLine, &state);
    check(result == 0 || result == 1);
    check(scriptArgCount() == 0 && scriptFileName() == nullptr);
    for (int h = 0; h < FileTableSize; ++h) check(!fileTableSlot(h)->inUse);
    std::remove(path.c_str());
    return 0;
}

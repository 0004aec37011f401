// Fuzz target for the line-and-word reader: the input is written as a file, read with '#' as the
// comment character, and every word accessor is checked against the reader's rules.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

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

void onLine(void* userData) {
    ReadState* state = static_cast<ReadState*>(userData);
    int number = scriptLineNumber();
    check(number > state->lastLine);
    state->lastLine = number;
    state->lines++;
    check(scriptFileName() != nullptr);
    check(scriptLineTruncated() == 0 || scriptLineTruncated() == 1);

    int count = scriptArgCount();
    check(count >= 1 && count <= SCRIPT_MAX_TOKENS);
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
        check(length >= 1 && length < SCRIPT_TOKEN_SIZE);
        check(isInt + isFloat + isString == 1);
        check(scriptArgIs(text, i) == 1);
        check(scriptArgIs(nullptr, i) == 0);
        if (isInt) check(real == static_cast<float>(value));
        if (isFloat) check(value == 0 && real == real);
        if (isString) check(value == 0 && real == 0.0f);
        if (!isString) check(std::strspn(text, "-0123456789.") == length);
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
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);

    ReadState state{0, 0};
    int result = scriptRead(path.c_str(), "#", 1, onLine, &state);
    check(result == 0 || result == 1);
    check(scriptArgCount() == 0 && scriptFileName() == nullptr);
    for (int h = 0; h < FILE_TABLE_SIZE; ++h) check(!fileTableSlot(h)->inUse);
    std::remove(path.c_str());
    return 0;
}

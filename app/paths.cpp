// The path join and the path functions.
#include "app/paths.h"

#include <cstring>

#include "app/state.h"
#include "common/file.h"

namespace {

// ---- Module state ----------------------------------------------------------------------------

PathRecord paths;

// The flip changes before the write, so the text given out by the previous call survives this one
// and is overwritten by the call after it. A null name lowers the count to 2, which leaves no
// trailing slash.
const char* joinInto(char (*buffers)[PathSize], int* flip, const char* root, const char* folder,
                     const char* name) {
    *flip = !*flip;
    char* out = buffers[*flip];
    const char* parts[3] = {root, folder, name};
    pathJoin(out, PathSize, "/", parts, name ? 3 : 2);
    return out;
}

}  // namespace

int pathJoin(char* out, size_t size, const char* separator, const char* const* parts, size_t count) {
    if (!out || size == 0) return 0;
    size_t sepLength = separator ? strlen(separator) : 0;
    size_t n = 0;
    for (size_t i = 0; i < count; i++) {
        // The separator goes with the text after it, so an empty or null text still gets its
        // separator.
        const char* texts[2] = {i > 0 ? separator : nullptr, parts ? parts[i] : nullptr};
        size_t lengths[2] = {i > 0 ? sepLength : 0, texts[1] ? strlen(texts[1]) : 0};
        for (int k = 0; k < 2; k++) {
            // n stays below size, so size - n cannot wrap. With size 8, joining "ab" and "cdefg"
            // by "/" reaches n = 3 and finds 5 >= 5: the eight characters would leave no byte for
            // the terminator, so the whole result is dropped.
            if (lengths[k] >= size - n) {  // no room for it and the terminator
                out[0] = '\0';
                return 0;
            }
            if (lengths[k] == 0) continue;  // also a missing text, which memcpy must not be given
            memcpy(out + n, texts[k], lengths[k]);
            n += lengths[k];
        }
    }
    out[n] = '\0';
    return 1;
}

const char* pathJoinAssetRoot(const char* folder, const char* name) {
    return joinInto(paths.asset, &paths.assetFlip, appState()->assetRoot, folder, name);
}

const char* pathJoinKitRoot(const char* folder, const char* name) {
    return joinInto(paths.kit, &paths.kitFlip, appState()->kitRoot, folder, name);
}

const char* pathUi(const char* name) { return pathJoinAssetRoot(appState()->uiFolder, name); }

const char* pathAudio(const char* name) { return pathJoinAssetRoot("audio", name); }

const char* pathKit(const char* name) { return pathJoinKitRoot("drummock", name); }

const char* pathKitImage(const char* name) {
    char file[256];
    const char* parts[3] = {"vantu/", name, ".tga"};
    // The fixed texts take 10 characters, so a name of up to 245 fits. The local buffer may end
    // with this function because pathKit copies it into its own.
    if (!pathJoin(file, sizeof file, nullptr, parts, 3)) return "";
    return pathKit(file);
}

int pathIsSafeName(const char* name, int plainId) { return fileIsRelativeName(name, plainId); }

// ---- Wiring: for the application's reset -----------------------------------------------------

void pathReset() { memset(&paths, 0, sizeof paths); }

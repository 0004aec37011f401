// Font lookup through fontconfig.
//
// A family is looked up the way fontconfig itself would: the pattern is substituted (aliases,
// defaults) and matched. fontconfig always answers with some font, so the answer only counts when
// its family is the asked one or one that the configuration binds strongly to it, such as a
// metric-compatible replacement ("Arial" -> Liberation Sans). The generic fallbacks that every
// pattern receives are bound weakly and do not count.
#include "platform/platform.h"

#include <fontconfig/fontconfig.h>

#include <cstring>

// ---- Module state --------------------------------------------------------------

static int fontconfigReady = 0;  // 1 after a successful FcInit, -1 after a failed one

// ---- Lookup --------------------------------------------------------------------

// 1 when the match has a family name equal (ignoring case) to one of the strongly bound families
// of the substituted pattern.
static int matchIsAskedFamily(FcPattern* substituted, FcPattern* match) {
    FcChar8* matchFamily = nullptr;
    for (int m = 0; FcPatternGetString(match, FC_FAMILY, m, &matchFamily) == FcResultMatch; m++) {
        FcValue value;
        FcValueBinding binding;
        for (int i = 0; FcPatternGetWithBinding(substituted, FC_FAMILY, i, &value, &binding) == FcResultMatch;
             i++) {
            if (binding != FcValueBindingStrong || value.type != FcTypeString) continue;
            if (FcStrCmpIgnoreCase(value.u.s, matchFamily) == 0) return 1;
        }
    }
    return 0;
}

int platformFindFont(const char* family, char* out, size_t outSize) {
    if (!out || outSize == 0) return -1;
    out[0] = '\0';
    if (!family || !family[0]) return 0;
    if (fontconfigReady == 0) fontconfigReady = FcInit() ? 1 : -1;
    if (fontconfigReady < 0) return 0;

    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return 0;
    int result = 0;
    if (FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family)) &&
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern)) {
        FcDefaultSubstitute(pattern);
        FcResult matchResult = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &matchResult);
        if (match) {
            FcChar8* file = nullptr;
            if (matchResult == FcResultMatch && matchIsAskedFamily(pattern, match) &&
                FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
                size_t length = strlen(reinterpret_cast<const char*>(file));
                if (length + 1 > outSize) {
                    result = -1;
                } else {
                    memcpy(out, file, length + 1);
                    result = 1;
                }
            }
            FcPatternDestroy(match);
        }
    }
    FcPatternDestroy(pattern);
    return result;
}

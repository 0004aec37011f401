// The finished-kit options bar.
#include "app/options.h"

#include <cstdio>
#include <cstring>

#include "app/bars.h"
#include "app/build.h"
#include "app/frame.h"
#include "app/parts.h"
#include "app/screens.h"
#include "app/sound.h"
#include "app/state.h"
#include "scene/options.h"
#include "toolkit/panel.h"
#include "common/strings.h"
#include "toolkit/widgetdraw.h"

// Shows the options bar and turns its toggles into the scene's render flags. uiShowOptionsBar lays
// out the kit icon and a button per word; a toggle calls uiOnOptionToggle, which looks up the
// word, writes its flag through OptionSlots and lets optionsApply push the flags to the scene. The
// flags live in the shared application state, not in the buttons. optionWords and OptionSlots are
// matched by position, so both must keep the same order.
const char* const optionWords[OptionCount] = {"wireframe", "textures", "transparency", "lighting",
                                              "reflect",   "mirror",   "normals",      "points",
                                              "triangles", "lines"};

namespace {

// Where each option word keeps its flag in renderOptions, and whether a checked toggle means on.
struct OptionSlot {
    int index;       // index into AppState::renderOptions
    int checkedIsOn; // 1: the option equals the checked state; 0: its inverse
};
// The flag order differs from the button order: reflect is the fifth button with flag 5, normals
// the seventh with flag 4. Where checkedIsOn is 0, checking "textures" writes 0 to flag 1.
const OptionSlot OptionSlots[OptionCount] = {
    {0, 1},  // wireframe
    {1, 0},  // textures
    {2, 0},  // transparency
    {3, 0},  // lighting
    {5, 0},  // reflect
    {6, 0},  // mirror
    {4, 1},  // normals
    {7, 1},  // points
    {8, 0},  // triangles
    {9, 0},  // lines
};

// "%s%s.tga" of a ui prefix and the word.
const char* optionImage(const char* prefix, const char* word) {
    char file[128];
    snprintf(file, sizeof file, "%s%s.tga", prefix, word);
    return pathUi(file);
}

}  // namespace

// Option 4 at difficulty 1 is caught by the second test (4 > 2 and 1 < 2), while option 2 passes
// all three. Option 0 is never locked.
int optionIsLocked(int32_t i, int32_t difficulty) {
    return (i > 5 && difficulty < 3) || (i > 2 && difficulty < 2) || (i > 0 && difficulty < 1);
}

void optionsApply() {
    AppState* s = appState();
    const int32_t* o = s->renderOptions;
    sceneSetWireframe(&s->scene, o[0]);
    sceneSetTextures(&s->scene, o[1]);
    sceneSetTransparency(&s->scene, o[2]);
    sceneSetLighting(&s->scene, o[3]);
    sceneSetNormals(&s->scene, o[4]);
    sceneSetReflect(&s->scene, o[5]);
    sceneSetMirror(&s->scene, o[6]);
    sceneSetPoints(&s->scene, o[7]);
    sceneSetTriangles(&s->scene, o[8]);
    sceneSetLines(&s->scene, o[9]);
}

void uiShowOptionsBar() {
    AppState* s = appState();
    UiLayout l = uiLayout(s);
    VantuPanel* panel = uiNewBottomPanel(0, l.rowY, s->width, s->height);
    s->barGlueTick = nullptr;
    uiAddModeButtons(panel);
    int x = (int)((float)l.B + 2.0f * l.m);
    VantuWidget* icon = vantuNewButton(panel, "toplevel", x, l.rowY, 0, l.B, l.B,
                                       pathKitImage(s->root ? s->root->id : ""), nullptr,
                                       uiOnOptionToggle);
    vantuSetWidgetAlpha(icon, UiAlphaActive);
    if (s->root) s->root->button = icon;
    float rate = 0.5f;
    for (int i = 0; i < OptionCount; i++) {
        x = (int)((float)x + (float)l.B + l.m);
        const char* word = optionWords[i];
        VantuWidget* w;
        if (optionIsLocked(i, s->difficulty)) {
            w = vantuNewButton(panel, word, x, l.rowY, 0, l.B, l.B, optionImage("locked_", word), nullptr,
                               uiOnLockedOption);
            vantuSetWidgetAlpha(w, UiAlphaInactive);
        } else {
            char off[AppPathSize];
            // Copied before the second optionImage call, so the off path stays intact whatever
            // that call does to the returned text.
            vantuStrCopyN(optionImage("off_", word), off, sizeof off);
            w = vantuNewToggleButton(panel, word, x, l.rowY, 0, l.B, l.B, off, optionImage("on_", word),
                                     uiOnOptionToggle, 0);
            vantuSetWidgetAlpha(w, UiAlphaActive);
        }
        // Staggers the buttons: at height 600 the first gets offset -1200 and rate 0.5, the tenth
        // -6600 and about 0.41.
        vantuSetWidgetOffset(w, 0.0f, -(float)s->height * (float)(i + 2), rate);
        rate -= 0.01f;
    }
    s->bottomPanel = panel;
}

void uiOnOptionToggle(const char* name) {
    AppState* s = appState();
    soundPlayEvent(SoundSelect);
    for (int i = 0; name && i < OptionCount; i++) {
        if (strcmp(name, optionWords[i]) != 0) continue;
        int c = vantuIsWidgetChecked(name) ? 1 : 0;
        s->renderOptions[OptionSlots[i].index] = OptionSlots[i].checkedIsOn ? c : !c;
    }
    optionsApply();
    // The kit icon matches no option word, so the loop changed no flag. The defaults must follow
    // optionsApply to win over the flags it pushed; the build then restarts at the root with the
    // options bar pending.
    if (name && strcmp(name, "toplevel") == 0) {
        viewSetRenderDefaults();
        uiShowKitIconBar();
        s->pendingBar = BarOptions;
        s->pendingNode = nullptr;
        buildStep(s->root, 1);
    }
    frameUpdate();
}

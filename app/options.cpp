// The finished-kit options bar.
#include "app/options.h"

#include <cstring>

#include "app/bars.h"
#include "app/build.h"
#include "app/parts.h"
#include "app/paths.h"
#include "app/state.h"
#include "app/sound.h"
#include "app/view.h"
#include "scene/options.h"
#include "toolkit/panel.h"
#include "common/strings.h"
#include "toolkit/widgetdraw.h"

namespace {

// The option buttons in bar order: the position of each in the render options, and whether a
// checked toggle means on.
struct OptionButton {
    int32_t position;  // SceneOption
    int checkedIsOn;   // 1: the option equals the checked state; 0: its inverse
};
// The row index is the button index, which optionsIsLocked also uses, so reordering rows changes
// what each difficulty unlocks. Button 1 has checkedIsOn 0: checking it stores 0 for textures.
const OptionButton OptionButtons[OptionsCount] = {
    {SceneOptionWireframe, 1}, {SceneOptionTextures, 0}, {SceneOptionTransparency, 0},
    {SceneOptionLighting, 0},  {SceneOptionReflect, 0},  {SceneOptionMirror, 0},
    {SceneOptionNormals, 1},   {SceneOptionPoints, 1},   {SceneOptionTriangles, 0},
    {SceneOptionLines, 0},
};

// The ui image prefix + word + ".tga".
const char* optionImage(const char* prefix, const char* word) {
    char file[128];
    const char* parts[3] = {prefix, word, ".tga"};
    if (!pathJoin(file, sizeof file, nullptr, parts, 3)) return "";
    return pathUi(file);
}

}  // namespace

const char* optionsWord(int32_t i) {
    if (i < 0 || i >= OptionsCount) return nullptr;
    return sceneOptionTable[OptionButtons[i].position].word;
}

// Difficulty 0 leaves button 0 open, 1 opens 0 to 2, 2 opens 0 to 5, and 3 or more opens all.
// Button 4 at difficulty 1 is locked by the middle test, as 4 > 2 and 1 < 2.
int optionsIsLocked(int32_t i, int32_t difficulty) {
    return (i > 5 && difficulty < 3) || (i > 2 && difficulty < 2) || (i > 0 && difficulty < 1);
}

void optionsApply() {
    AppState* s = appState();
    for (const SceneOptionEntry& e : sceneOptionTable) e.set(s->scene, s->renderOptions[e.position]);
}

void optionsShowBar() {
    AppState* s = appState();
    AppLayout l = appLayout(s);
    VantuPanel* panel = barsNewBottomPanel(0, l.rowY, s->width, s->height);
    // This bar creates no glue tick, so the state must not keep pointing at one from an earlier
    // bar.
    s->barGlueTick = nullptr;
    barsAddModeButtons(panel);
    int x = (int)((float)l.B + 2.0f * l.m);
    VantuWidget* icon = vantuNewButton(panel, "toplevel", x, l.rowY, 0, l.B, l.B,
                                       pathKitImage(s->root ? s->root->id : ""), nullptr,
                                       optionsOnToggle);
    vantuSetWidgetAlpha(icon, AppAlphaActive);
    if (s->root) s->root->button = icon;
    float rate = 0.5f;
    for (int i = 0; i < OptionsCount; i++) {
        // Advanced before the button is made, so the first option stands one step to the right of
        // the kit icon.
        x = (int)((float)x + (float)l.B + l.m);
        const char* word = optionsWord(i);
        VantuWidget* w;
        if (optionsIsLocked(i, s->difficulty)) {
            w = vantuNewButton(panel, word, x, l.rowY, 0, l.B, l.B, optionImage("locked_", word), nullptr,
                               optionsOnLockedButton);
            vantuSetWidgetAlpha(w, AppAlphaInactive);
        } else {
            // The "off" path is copied because optionImage runs again for the "on" path within the
            // same call, and both texts are needed together.
            char off[PathSize];
            vantuStrCopyN(optionImage("off_", word), off, sizeof off);
            w = vantuNewToggleButton(panel, word, x, l.rowY, 0, l.B, l.B, off, optionImage("on_", word),
                                     optionsOnToggle, 0);
            vantuSetWidgetAlpha(w, AppAlphaActive);
        }
        // Later buttons get a larger offset and a lower rate: button 0 has -2 heights at 0.5,
        // button 9 has -11 heights at about 0.41.
        vantuSetWidgetOffset(w, 0.0f, -(float)s->height * (float)(i + 2), rate);
        rate -= 0.01f;
    }
    s->bottomPanel = panel;
}

void optionsOnToggle(const char* name) {
    AppState* s = appState();
    soundPlayEvent(SoundSelect);
    // A NULL name skips the loop; the options are then applied unchanged.
    for (int i = 0; name && i < OptionsCount; i++) {
        if (strcmp(name, optionsWord(i)) != 0) continue;
        int c = vantuIsWidgetChecked(name) ? 1 : 0;
        s->renderOptions[OptionButtons[i].position] = OptionButtons[i].checkedIsOn ? c : !c;
    }
    optionsApply();
    // The kit icon shares this callback. It restores the render defaults and reopens the root; the
    // pending bar is set before buildStep so that the loader ends by showing the options bar
    // again.
    if (name && strcmp(name, "toplevel") == 0) {
        viewSetRenderDefaults();
        barsShowKitIconBar();
        s->pendingBar = BarOptions;
        s->pendingNode = nullptr;
        buildStep(s->root, 1);
    }
    appRedraw();
}

void optionsOnLockedButton(const char* name) {
    (void)name;
    appSetMenu("toggle");
}

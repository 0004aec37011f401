// The finished kit's options bar: ten toggles of the scene's render options, as many unlocked as
// the difficulty allows (1, 3, 6 or all 10), the others locked buttons that open the menu.
#pragma once

#include <cstdint>

enum { OptionsCount = 10 };

// The word of the option button i (0 to 9, in button order), or NULL.
const char* optionsWord(int32_t i);
// 1 when option button i is locked at that difficulty.
int optionsIsLocked(int32_t i, int32_t difficulty);
// Builds the options bar as the panel "bottom".
void optionsShowBar();
// Callback of the ten toggles and of the bar's kit icon "toplevel".
void optionsOnToggle(const char* name);
// Callback of a locked option: toggles the menu.
void optionsOnLockedButton(const char* name);
// Pushes the application's ten render options to the scene.
void optionsApply();

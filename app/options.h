// The finished kit's options bar: ten toggles of the scene's render options, as many unlocked as
// the difficulty allows (1, 3, 6 or all 10), the others locked buttons that open the menu.
#pragma once

#include <cstdint>

enum { OptionCount = 10 };

// The option words in button order.
extern const char* const optionWords[OptionCount];
// 1 when option i is locked at that difficulty.
int optionIsLocked(int32_t i, int32_t difficulty);
// Builds the options bar as the panel "bottom".
void uiShowOptionsBar();
// Callback of the ten toggles and of the bar's kit icon "toplevel".
void uiOnOptionToggle(const char* name);
// Pushes the application's ten render options to the scene.
void optionsApply();

// The fixed screens: the splash, the main screen (panels "screen", "topleft", "topright") and the
// menu, with the callbacks of the top buttons, the interaction-state buttons and the mode buttons.
#pragma once

#include <cstdint>

struct VantuPanel;
struct VantuWidget;

// Builds the splash screen (not in device mode).
void screensShowSplash();
// Adds a "start" button to the splash screen, when it shows.
void screensAddStartButton();
// Leaves the splash: the main screen is built and the root opened. Callback of "welcome" and "start".
void screensLeaveSplash(const char* name);
// Builds the main screen; nothing while the splash is pending or shown.
void screensBuildMain();
// "open", "close", any other name toggles (with the Select sound), NULL re-applies the menu state.
void screensSetMenu(const char* name);
// Callback of "build", "paint", "play": switches the mode or expands and collapses the mode list;
// "close" collapses it.
void screensOnModeButton(const char* name);
// Callback of "fullscreen".
void screensOnFullscreenButton(const char* name);
// Leaves full screen, closes the menu and the mode list.
void screensLeaveFullscreen();
// Callback of the two web-page buttons, named by their addresses.
void screensOnWebButton(const char* name);
// Callback of "diff0" to "diff3": the kit starts again at that difficulty (the file is not written).
void screensOnRestartButton(const char* name);
// Callback of the six interaction-state radio buttons and the six axis handles.
void screensOnStateButton(const char* name);
// Ends the program with exit code 0 (nothing is saved at exit). Callback of "cancel" and of Esc.
void screensQuit(const char* name);

// The two web-page addresses (the buttons' names).
extern const char* const screensWebAddresses[2];

// ---- Wiring: for the application's reset -----------------------------------------------------

// The widgets and panels that only the screens use.
struct ScreensRecord {
    VantuPanel* screenPanel;   // "screen": the axis handles and the screen's glue tick
    VantuPanel* topLeftPanel;
    VantuPanel* topRightPanel;
    VantuWidget* menuButton;
    VantuWidget* fullscreenButton;
    VantuWidget* webButtons[2];
    VantuWidget* restartButtons[4];
    VantuWidget* exitButton;
    VantuWidget* screenGlueTick;
    int32_t modeListOpen;      // the mode buttons are spread out
};

// Forgets the screens' widgets and panels.
void screensReset();

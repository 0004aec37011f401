// The fixed screens: the splash, the main screen (panels "screen", "topleft", "topright") and the
// menu, with the callbacks of the top buttons and the mode buttons.
#pragma once

// Builds the splash screen (not in device mode).
void uiShowSplash();
// Adds a "start" button to the splash screen, when it shows.
void uiAddStartButton();
// Leaves the splash: the main screen is built and the root opened. Callback of "welcome" and "start".
void uiLeaveSplash(const char* name);
// Builds the main screen; nothing while the splash is pending or shown.
void uiBuildMain();
// "open", "close", any other name toggles (with the Select sound), NULL re-applies the menu state.
void uiSetMenu(const char* name);
// Callback of "build", "paint", "play": switches the mode or expands and collapses the mode list;
// "close" collapses it.
void uiOnModeButton(const char* name);
// Callback of "fullscreen".
void uiOnFullscreenButton(const char* name);
// Leaves full screen, closes the menu and the mode list.
void uiLeaveFullscreen();
// Callback of the two web-page buttons, named by their addresses.
void uiOnWebButton(const char* name);
// Callback of a locked render option: toggles the menu.
void uiOnLockedOption(const char* name);

// The two web-page addresses (the buttons' names).
extern const char* const uiWebAddresses[2];

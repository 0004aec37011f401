// Splash, main screen, menu and the top buttons.
#include "app/screens.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/build.h"
#include "app/parts.h"
#include "app/paths.h"
#include "app/sound.h"
#include "app/state.h"
#include "platform/platform.h"
#include "toolkit/panel.h"
#include "toolkit/view.h"
#include "toolkit/widgetdraw.h"
#include "toolkit/window.h"

// Each string is both the address and the name of its button, which is how screensOnWebButton
// recognises it. The order must match webImages in screensBuildMain.
const char* const screensWebAddresses[2] = {"https://www.example.com/tessimo/",
                                       "https://www.example.org/quorbel/"};

namespace {

// ---- Module state ----------------------------------------------------------------------------

ScreensRecord screens;

// The splash image keeps the 4:3 shape: its width per height, and height per width.
const float SplashWidthPerHeight = 1.3333f;
const float SplashHeightPerWidth = 0.75f;

void setVisible(VantuWidget* const* widgets, int count, int visible) {
    for (int i = 0; i < count; i++) vantuSetWidgetVisible(widgets[i], visible);
}

// Row and column positions: each next one a step of B + s x 10 from the previous, truncated.
int nextPos(int previous, const AppLayout& l, int direction) {
    // The fraction is dropped at each step and not carried on: with a step of 70.5, position 6
    // leads to 76 and then to 146. A direction of -1 walks to the left.
    return (int)((float)previous + (float)direction * ((float)l.B + l.m));
}

}  // namespace

void screensShowSplash() {
    AppState* s = appState();
    vantuGetWindowSize(&s->width, &s->height);
    if (s->deviceMode) return;
    // Removes a splash shown earlier, so a repeated call replaces the panel under that name.
    vantuDeletePanel("splash");
    VantuPanel* panel = vantuNewPanel("splash", 0, 0, 0, s->width, s->height);
    vantuSetPanelMargin(panel, 0);
    // While this is set, screensBuildMain returns at once; screensLeaveSplash clears it.
    s->splash = panel;
    vantuNewImage(panel, "white", 0, 0, 0, s->width, s->height, pathUi("solid_white.tga"));
    float w, h;
    // The shorter side of the window sets the size. A 1000 x 600 window gives a width of 799.98,
    // cut to 799, at x = 100; a 600 x 800 window gives 600 x 450 at y = 175.
    if (s->width >= s->height) {
        w = (float)s->height * SplashWidthPerHeight;
        h = (float)s->height;
    } else {
        w = (float)s->width;
        h = (float)s->width * SplashHeightPerWidth;
    }
    int x = (int)((float)(s->width / 2) - w / 2.0f);
    int y = (int)((float)(s->height / 2) - h / 2.0f);
    vantuNewButton(panel, "welcome", x, y, 0, (int)w, (int)h, pathKitImage("splash"), nullptr,
                   screensLeaveSplash);
}

void screensAddStartButton() {
    AppState* s = appState();
    // appSplashPending gives a marker that stands for a splash still to come; it is not a panel
    // that can take a button.
    if (!s->splash || s->splash == appSplashPending()) return;
    AppLayout l = appLayout(s);
    vantuNewButton(s->splash, "start", (int)l.m, l.rowY, 0, l.B, l.B, pathUi("buildmode.tga"), nullptr,
                   screensLeaveSplash);
}

void screensLeaveSplash(const char* name) {
    (void)name;
    AppState* s = appState();
    vantuDeletePanel("splash");
    // Must be cleared before screensBuildMain, which does nothing while a splash is set.
    s->splash = nullptr;
    screensBuildMain();
    buildGoToRoot();
}

void screensBuildMain() {
    AppState* s = appState();
    if (s->splash) return;
    vantuGetWindowSize(&s->width, &s->height);
    AppLayout l = appLayout(s);
    // screenPanel stands for all three panels, which are built and deleted together. A second call
    // thus rebuilds the screen for the current window size, and every widget pointer kept from the
    // old panels is assigned again below.
    if (screens.screenPanel) {
        vantuDeletePanel("screen");
        vantuDeletePanel("topleft");
        vantuDeletePanel("topright");
    }
    int top = (int)((float)l.B + l.m);
    screens.screenPanel = vantuNewPanel("screen", 0, 0, 10, s->width, s->height);

    VantuPanel* tl = vantuNewPanel("topleft", 0, 0, 0, s->width, top);
    vantuSetPanelMargin(tl, (int)l.m);
    screens.topLeftPanel = tl;
    int m = (int)l.m;
    // The name "menu" is neither "open" nor "close", so a press takes the toggling branch of
    // screensSetMenu.
    screens.menuButton = vantuNewButton(tl, "menu", m, m, 0, l.B, l.B, pathUi("button_tsmo.tga"), nullptr,
                                   screensSetMenu);
    vantuSetWidgetAlpha(screens.menuButton, AppAlphaActive);
    vantuSetWidgetInvisibleColor(screens.menuButton, 0.0f, 0.0f, 0.0f);

    // These buttons are not made in device mode. Clearing them first keeps pointers to widgets of
    // the deleted panels out of the lists in screensSetMenu.
    screens.fullscreenButton = nullptr;
    screens.webButtons[0] = screens.webButtons[1] = nullptr;
    screens.exitButton = nullptr;
    if (!s->deviceMode) {
        // The column starts one step below the menu button, and each web button goes one step
        // further down.
        int y = nextPos(m, l, 1);
        screens.fullscreenButton = vantuNewToggleButton(tl, "fullscreen", m, y, 0, l.B, l.B,
                                                   pathUi("on_fullscreen.tga"),
                                                   pathUi("off_fullscreen.tga"), screensOnFullscreenButton,
                                                   s->fullScreen);
        vantuSetWidgetAlpha(screens.fullscreenButton, AppAlphaActive);
        static const char* const webImages[2] = {"button_tessimo.tga", "button_quorbel.tga"};
        for (int i = 0; i < 2; i++) {
            y = nextPos(y, l, 1);
            screens.webButtons[i] = vantuNewButton(tl, screensWebAddresses[i], m, y, 0, l.B, l.B,
                                              pathUi(webImages[i]), nullptr, screensOnWebButton);
            vantuSetWidgetAlpha(screens.webButtons[i], AppAlphaActive);
        }
    }
    static const char* const diffNames[4] = {"diff0", "diff1", "diff2", "diff3"};
    static const char* const diffImages[4] = {"button_restart_d0.tga", "button_restart_d1.tga",
                                              "button_restart_d2.tga", "button_restart_d3.tga"};
    // The menu button starts at one margin and is followed by another, hence the two margins
    // before the first restart button.
    int x = (int)((float)l.B + 2.0f * l.m);
    for (int i = 0; i < 4; i++) {
        screens.restartButtons[i] = vantuNewButton(tl, diffNames[i], x, m, 0, l.B, l.B, pathUi(diffImages[i]),
                                              nullptr, screensOnRestartButton);
        vantuSetWidgetAlpha(screens.restartButtons[i], AppAlphaActive);
        // After the fourth button x already holds the next free place, which the exit button
        // takes.
        x = nextPos(x, l, 1);
    }
    if (!s->deviceMode) {
        screens.exitButton = vantuNewButton(tl, "cancel", x, m, 0, l.B, l.B, pathUi("button_exit.tga"),
                                       nullptr, screensQuit);
        vantuSetWidgetAlpha(screens.exitButton, AppAlphaActive);
    }

    vantuSetClearColor(s->clearColor[0], s->clearColor[1], s->clearColor[2]);

    VantuPanel* tr = vantuNewPanel("topright", 0, 0, 5, s->width, top);
    screens.topRightPanel = tr;
    struct StateButton {
        const char* name;
        const char* image;
        VantuWidget** slot;
    };
    // Listed from the right edge inwards, so zoom ends up rightmost and red leftmost. The sticky
    // slots are indexed red 0, green 1, blue 2, the order screensOnStateButton uses, although they
    // are created in reverse.
    const StateButton row[6] = {
        {"zoom", "button_zoom.tga", &s->zoomButton},
        {"pan", "button_pan.tga", &s->panButton},
        {"rotate", "button_rotate.tga", &s->rotateButton},
        {"stickyblue", "button_move_blue.tga", &s->stickyButtons[2]},
        {"stickygreen", "button_move_green.tga", &s->stickyButtons[1]},
        {"stickyred", "button_move_red.tga", &s->stickyButtons[0]},
    };
    x = (int)((float)s->width - ((float)l.B + l.m));
    for (const StateButton& b : row) {
        // All six share the group "touchmode", and only "rotate" starts as the chosen one.
        VantuWidget* w = vantuNewRadioButton(tr, "touchmode", b.name, x, m, 0, l.B, l.B, pathUi(b.image),
                                             nullptr, screensOnStateButton, strcmp(b.name, "rotate") == 0);
        vantuSetWidgetAlpha(w, AppAlphaInactive);
        vantuSetWidgetInvisibleColor(w, 0.0f, 0.0f, 0.0f);
        *b.slot = w;
        x = nextPos(x, l, -1);
    }

    static const char* const handleNames[3] = {"red", "green", "blue"};
    static const char* const handleImages[3] = {"button_move_red.tga", "button_move_green.tga",
                                                "button_move_blue.tga"};
    // Two handles per colour: i / 2 gives 0, 0, 1, 1, 2, 2. Both handles of a pair have the same
    // name and so select the same axis.
    for (int i = 0; i < 6; i++) {
        VantuWidget* w = vantuNewButton(screens.screenPanel, handleNames[i / 2], 0, 0, 0, l.b, l.b,
                                        pathUi(handleImages[i / 2]), nullptr, screensOnStateButton);
        vantuSetWidgetAlpha(w, AppAlphaInactive);
        vantuSetWidgetFiresOnPress(w, 1);
        s->axisHandles[i] = w;
    }
    for (int i = 0; i < 6; i++) vantuSetWidgetInvisibleColor(s->axisHandles[i], 0.0f, 0.0f, 0.0f);
    screens.screenGlueTick = vantuNewButton(screens.screenPanel, "glue", 0, 0, 0, l.b, l.b,
                                       pathUi("button_tick.tga"), nullptr, buildGlue);

    // Hidden until a placement needs them. This has to come before screensSetMenu, which may show
    // the sticky buttons again when a part is being placed.
    setVisible(s->axisHandles, 6, 0);
    setVisible(s->stickyButtons, 3, 0);
    vantuSetWidgetVisible(screens.screenGlueTick, 0);
    // NULL applies the current menuOpen to the new widgets without a sound and without touching
    // the mode list. It comes last because it reads the button pointers assigned above.
    screensSetMenu(nullptr);
}

void screensSetMenu(const char* name) {
    AppState* s = appState();
    // Done for every call, including the NULL one that only re-applies the state.
    if (s->bucketPanel) vantuSetPanelVisible(s->bucketPanel, 0);
    if (name && strcmp(name, "open") == 0) {
        s->menuOpen = 1;
    } else if (name && strcmp(name, "close") == 0) {
        s->menuOpen = 0;
    } else if (name) {
        soundPlayEvent(SoundSelect);
        s->menuOpen = !s->menuOpen;
    }
    // These lists are filled on each call because screensBuildMain replaces the widgets. In device
    // mode topColumn and the last entry of topRow are null.
    VantuWidget* viewButtons[3] = {s->rotateButton, s->panButton, s->zoomButton};
    VantuWidget* topColumn[3] = {screens.fullscreenButton, screens.webButtons[0], screens.webButtons[1]};
    VantuWidget* topRow[5] = {screens.restartButtons[0], screens.restartButtons[1], screens.restartButtons[2],
                              screens.restartButtons[3], screens.exitButton};
    if (s->menuOpen) {
        setVisible(viewButtons, 3, 0);
        setVisible(topRow, 5, 1);
        setVisible(s->stickyButtons, 3, 0);
        vantuSetWidgetVisible(s->barGlueTick, 0);
        if (!s->deviceMode) {
            setVisible(topColumn, 3, 1);
            for (VantuWidget* w : topColumn) vantuScatterWidget(w);
        }
        for (VantuWidget* w : topRow) vantuScatterWidget(w);
    } else {
        setVisible(viewButtons, 3, 1);
        setVisible(topRow, 5, 0);
        // With the menu closed the sticky buttons belong to a placement in progress; otherwise
        // they stay as they are.
        if (s->placing) setVisible(s->stickyButtons, 3, 1);
        if (!s->deviceMode) setVisible(topColumn, 3, 0);
    }
    // Opening or toggling the menu folds the mode list. The two functions call each other, but
    // only with "close": that name returns early in screensOnModeButton and skips this line here,
    // so the calls end.
    if (name && strcmp(name, "close") != 0) screensOnModeButton("close");
    vantuLayoutPanels();
}

void screensOnModeButton(const char* name) {
    AppState* s = appState();
    if (!name) return;
    // The mode buttons can be pressed while the splash is set, so the main screen is built first;
    // the code below relies on its widgets.
    if (s->splash) screensLeaveSplash(nullptr);
    if (s->bucketPanel) vantuSetPanelVisible(s->bucketPanel, 0);
    // 0 means that the name is no mode. That works because modes count from 1, which is also why
    // mode - 1 indexes modeButtons.
    int pressed = 0;
    if (strcmp(name, "build") == 0) pressed = ModeBuild;
    else if (strcmp(name, "paint") == 0) pressed = ModePaint;
    else if (strcmp(name, "play") == 0) pressed = ModePlay;
    // Folds the list down to the button of the current mode. Returning here avoids both the sound
    // and the call back into screensSetMenu.
    if (strcmp(name, "close") == 0) {
        for (int i = 0; i < 3; i++)
            if (i != s->mode - 1) vantuSetWidgetVisible(s->modeButtons[i], 0);
        screens.modeListOpen = 0;
        return;
    }
    if (!pressed) return;
    soundPlayEvent(SoundSelect);
    // Three cases: another mode is switched to and opened at the root; the current mode with the
    // list folded spreads it; the current mode with the list spread folds it again.
    if (pressed != s->mode) {
        s->mode = pressed;
        buildGoToRoot();
        screens.modeListOpen = 0;
    } else if (!screens.modeListOpen) {
        // Multiples of the window width by button index: at a width of 800 the offsets are 800,
        // 2400 and 4800. The pressed button gets none and stays in place.
        static const float distance[3] = {1.0f, 3.0f, 6.0f};
        for (int i = 0; i < 3; i++) vantuSetWidgetVisible(s->modeButtons[i], 1);
        screens.modeListOpen = 1;
        for (int i = 0; i < 3; i++)
            if (i != pressed - 1)
                vantuSetWidgetOffset(s->modeButtons[i], distance[i] * (float)s->width, 0.0f, 0.5f);
    } else {
        for (int i = 0; i < 3; i++)
            if (i != pressed - 1) vantuSetWidgetVisible(s->modeButtons[i], 0);
        screens.modeListOpen = 0;
    }
    // Passing "close" does not call back into this function, so a list spread just above stays
    // spread.
    screensSetMenu("close");
    appRedraw();
}

void screensOnFullscreenButton(const char* name) {
    (void)name;
    AppState* s = appState();
    soundPlayEvent(SoundSelect);
    s->fullScreen = !s->fullScreen;
    vantuSetFullScreen(s->fullScreen);
    screensSetMenu("close");
    // Needed as well as the line before, because screensSetMenu leaves the mode list alone when it
    // is given "close".
    screensOnModeButton("close");
}

void screensLeaveFullscreen() {
    AppState* s = appState();
    // The toolkit is called only on a real change, so a window that is not in full screen is left
    // as it is.
    if (s->fullScreen) {
        s->fullScreen = 0;
        vantuSetFullScreen(0);
    }
    screensSetMenu("close");
    screensOnModeButton("close");
}

void screensOnWebButton(const char* name) {
    // Full screen is left, and the menu closed, before the name is compared, so this happens even
    // for a name that matches no address.
    screensLeaveFullscreen();
    // Only the two addresses of the web-page buttons are opened; the platform refuses anything that
    // is not an http or https address, and a failure is ignored.
    for (const char* address : screensWebAddresses)
        if (name && strcmp(name, address) == 0) platformOpenUrl(address);
}

void screensOnRestartButton(const char* name) {
    AppState* s = appState();
    soundPlayEvent(SoundSelect);
    static const char* const names[4] = {"diff0", "diff1", "diff2", "diff3"};
    // The names must match diffNames in screensBuildMain, where the index is the difficulty. NULL
    // or another name keeps the difficulty, but the kit still starts again.
    for (int i = 0; i < 4; i++)
        if (name && strcmp(name, names[i]) == 0) s->difficulty = i;
    // Cleared before buildGoToRoot, so that the root is opened with no part built.
    partsClearBuilt(s->root);
    screensSetMenu("close");
    screensOnModeButton("close");
    buildGoToRoot();
}

void screensOnStateButton(const char* name) {
    AppState* s = appState();
    soundPlayEvent(SoundSelect);
    if (!name) return;
    static const struct {
        const char* name;
        int32_t state;
    } viewStates[3] = {{"rotate", StateRotate}, {"pan", StatePan}, {"zoom", StateZoom}};
    // A view button is a lasting choice, so it also drops any state that was to be returned to.
    for (const auto& v : viewStates)
        if (strcmp(name, v.name) == 0) {
            s->state = v.state;
            s->returnState = StateNone;
            appRedraw();
            return;
        }
    // Remembers the view state only when leaving one. Going from pan to the red handle stores pan,
    // and a green handle pressed next finds StateMoveX and keeps pan.
    if (s->state == StateRotate || s->state == StatePan || s->state == StateZoom) s->returnState = s->state;
    if (strcmp(name, "red") == 0) s->state = StateMoveX;
    if (strcmp(name, "green") == 0) s->state = StateMoveY;
    if (strcmp(name, "blue") == 0) s->state = StateMoveZ;
    static const char* const sticky[3] = {"stickyred", "stickygreen", "stickyblue"};
    // A sticky button chooses its axis for good, so it discards the return state stored just
    // above. StateMoveX + i needs the X, Y and Z states to be consecutive, in the order red,
    // green, blue.
    for (int i = 0; i < 3; i++)
        if (strcmp(name, sticky[i]) == 0) {
            s->state = StateMoveX + i;
            s->returnState = StateNone;
        }
    appRedraw();
}

void screensQuit(const char* name) {
    (void)name;
    fflush(stdout);
    // Does not return to the caller; exit still runs the destructors of static objects.
    exit(0);
}

// ---- Wiring: for the application's reset -----------------------------------------------------

void screensReset() { screens = ScreensRecord{}; }

// The application's shared state record, its enumerations, the layout rule, the clock, and the
// functions the higher modules hand the lower ones. AppState holds what several modules share; what
// one module alone uses is that module's own record. The toolkit reaches the application only
// through its event handler, the widget callbacks and the kit-file line callbacks.
#pragma once

#include <cstdint>

#include "scene/options.h"
#include "scene/scene.h"

struct VantuPanel;
struct VantuWidget;
struct PartNode;

enum InteractionState : int32_t {
    StateNone = 0,  // only in returnState: nothing to return to
    StateRotate = 1,
    StatePan = 2,
    StateZoom = 3,
    StateMoveX = 4,
    StateMoveY = 5,
    StateMoveZ = 6,
};

enum AppMode : int32_t { ModeBuild = 1, ModePaint = 2, ModePlay = 3 };

enum BottomBarKind : int32_t { BarNone = 0, BarBuild = 1, BarOptions = 2, BarPlay = 3 };

// The difficulty 0 to 3 is kept as a plain int32_t: the number of displaced axes.
enum { DifficultyDefault = 2 };

struct AppState {
    const char* assetRoot;   // root of the button-image and sound folders
    const char* kitRoot;     // root of the kit folder
    const char* uiFolder;    // "ui", or "ui64" for a requested width of at most 480
    float clearColor[3];
    int32_t partModel;       // scene id of the part being placed or painted
    VantuWidget* axisHandles[6];  // red, red, green, green, blue, blue on "screen"
    VantuWidget* rotateButton;
    VantuWidget* panButton;
    VantuWidget* zoomButton;
    VantuWidget* stickyButtons[3];  // x, y, z
    VantuWidget* barGlueTick;
    VantuWidget* modeButtons[3];    // build, paint, play
    int32_t placing;
    int32_t fullScreen;
    int32_t menuOpen;
    int32_t deviceMode;
    float handleDistance;
    float offset[3];
    int32_t inPlace[3];
    int32_t loadingChildren;
    int32_t width, height;
    int32_t barEndX;
    int32_t difficulty;
    int32_t state;        // InteractionState
    int32_t returnState;  // InteractionState or StateNone
    int32_t renderOptions[SceneOptionCount];  // by position (SceneOption), as sceneOptionTable
    PartNode* root;
    PartNode* placedPart;  // none or the root: no part placed
    SceneContext* scene;   // the one scene, started and freed by sceneInit and sceneFree
    VantuPanel* splash;    // the splash panel, appSplashPending(), or none
    VantuPanel* bottomPanel;
    int32_t mode;          // AppMode
    int32_t pendingBar;    // BottomBarKind
    PartNode* pendingNode;
    VantuPanel* bucketPanel;  // paint's bucket grid, hidden by every bar and by the menu
};

// The one state record of the run.
AppState* appState();
// The marker that splash holds while the splash is pending: not a real panel, never drawn.
VantuPanel* appSplashPending();
// 1 when state says a real part is being placed (not none, not the root).
int appPartIsPlaced(const AppState* state);

// The application's clock in milliseconds.
float appTimeMs();

// ---- Calls up the order ------------------------------------------------------------------------
// A module calls only modules before it in the order (CONVENTIONS.md). Where a lower one must reach
// a higher one, it calls through these, which start-up hands over (appSetCalls); one not handed
// over does nothing (a NULL callback for a widget).

struct AppCalls {
    void (*redraw)();                          // updates and draws one frame
    void (*setMenu)(const char* name);         // the menu: "close", "toggle", ...
    void (*addStartButton)();                  // the splash's start button, when it shows
    void (*showOptionsBar)();                  // the finished kit's options bar
    void (*showPlayBar)();                     // the play bar
    void (*showTextures)();                    // paint buttons after the bar that shows
    void (*restActions)();                     // every action step at rest
    void (*onModeButton)(const char* name);    // callback of the mode buttons
    void (*onPartButton)(const char* name);    // callback of the build bar's part buttons
    void (*onGlue)(const char* name);          // callback of the glue ticks
};

// Keeps a copy of the calls for the run.
void appSetCalls(const AppCalls* calls);
// The calls handed over (every entry NULL until appSetCalls).
const AppCalls* appCalls();
// Updates and draws one frame through the calls.
void appRedraw();
// Sets the menu through the calls ("close" closes it).
void appSetMenu(const char* name);

// ---- Layout ------------------------------------------------------------------

// x truncated toward zero and clamped to 64..128 (128..256 on a high-resolution screen); the lower
// bound for not a number.
int32_t appClampSize(float x);

// The layout quantities of the current window size.
struct AppLayout {
    float s;        // width / 1024
    float m;        // s x 10
    int32_t B;      // big button size
    int32_t b;      // small button size
    int32_t rowY;   // y of the bottom bars' row
};
AppLayout appLayout(const AppState* state);

constexpr float AppAlphaInactive = 0.45f;
constexpr float AppAlphaActive = 1.0f;

// ---- Wiring: for the application's reset -----------------------------------------------------

// The record cleared, with its start values (splash pending, the render options' defaults) and the
// scene pointing at the one scene record, whose content is left as it is: sceneInit and sceneFree
// start and end it. The calls handed over are kept.
void appStateReset();

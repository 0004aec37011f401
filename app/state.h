// The application's one state record, its enumerations, the layout rule and the path functions.
// Every module of the application reads and writes the one AppState that appState() answers; the
// toolkit reaches the application only through its event handler, the widget callbacks and the
// kit-file line callbacks.
#pragma once

#include <cstdint>

#include "scene/scene.h"

struct VantuPanel;
struct VantuWidget;
struct PartNode;
struct ActionStep;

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
enum { DifficultyDefault = 2, AppActionSlots = 12, AppPathSize = 1024 };

struct AppState {
    const char* assetRoot;   // root of the button-image and sound folders
    const char* kitRoot;     // root of the kit folder
    const char* uiFolder;    // "ui", or "ui64" for a requested width of at most 480
    float clearColor[3];
    int32_t gizmoModel;      // scene id of the move handle, 0 = none
    int32_t partModel;       // scene id of the part being placed or painted
    VantuWidget* axisHandles[6];  // red, red, green, green, blue, blue on "screen"
    VantuWidget* screenGlueTick;
    VantuWidget* menuButton;
    VantuWidget* rotateButton;
    VantuWidget* panButton;
    VantuWidget* zoomButton;
    VantuWidget* webButtons[2];
    VantuWidget* restartButtons[4];
    VantuWidget* exitButton;
    VantuWidget* fullscreenButton;
    VantuWidget* stickyButtons[3];  // x, y, z
    VantuWidget* barGlueTick;
    VantuWidget* modeButtons[3];    // build, paint, play
    int32_t placing;
    int32_t fullScreen;
    int32_t menuOpen;
    int32_t modeListOpen;
    int32_t deviceMode;
    float handleDistance;
    float offset[3];
    float modelCentre[3];
    int32_t inPlace[3];
    int32_t loadingChildren;
    int32_t width, height;
    int32_t barEndX;
    int32_t difficulty;
    int32_t state;        // InteractionState
    int32_t returnState;  // InteractionState or StateNone
    int32_t renderOptions[10];  // wireframe, textures, transparency, lighting, normals, reflect,
                                // mirror, points, triangles, lines
    PartNode* root;
    PartNode* currentNode;
    PartNode* placedPart;  // none or the root: no part placed
    const char* paintTexture;
    SceneContext scene;
    VantuPanel* splash;    // the splash panel, appSplashPending(), or none
    VantuPanel* screenPanel;
    VantuPanel* topLeftPanel;
    VantuPanel* topRightPanel;
    VantuPanel* bottomPanel;
    int32_t mode;          // AppMode
    int32_t pendingBar;    // BottomBarKind
    PartNode* pendingNode;
    VantuPanel* bucketPanel;
    int32_t bucketImageCount, bucketRows, bucketAnchorX, bucketAnchorY, bucketColumn, bucketStep,
        bucketRowStartX;
    int32_t actionCount;
    ActionStep* actions[AppActionSlots];
};

// The one state record of the run.
AppState* appState();
// The application back to its start: frees the parts tree and the actions, forgets the loader's
// queue, the last bar's node, earlier input and the sound cache, then clears the record to zero
// and gives it its start values (splash pending). The scene record is cleared without being
// released: sceneFree it first when it was started. Tests call it between cases.
void appStateReset();
// The marker that splash holds while the splash is pending: not a real panel, never drawn.
VantuPanel* appSplashPending();
// 1 when state says a real part is being placed (not none, not the root).
int appPartIsPlaced(const AppState* state);

// ---- Layout ------------------------------------------------------------------

// x truncated toward zero and clamped to 64..128 (128..256 on a high-resolution screen); the lower
// bound for not a number.
int32_t uiClampSize(float x);

// The layout quantities of the current window size.
struct UiLayout {
    float s;        // width / 1024
    float m;        // s x 10
    int32_t B;      // big button size
    int32_t b;      // small button size
    int32_t rowY;   // y of the bottom bars' row
};
UiLayout uiLayout(const AppState* state);

constexpr float UiAlphaInactive = 0.45f;
constexpr float UiAlphaActive = 1.0f;

// ---- Paths -------------------------------------------------------------------
// Each family owns two buffers used in turn, so a result stays valid across exactly one further call
// of the same family. A path that would not fit its buffer gives the empty text (which opens nothing).

// assetRoot/folder/name (assetRoot/folder for a NULL name).
const char* pathJoinAssetRoot(const char* folder, const char* name);
// kitRoot/folder/name (kitRoot/folder for a NULL name).
const char* pathJoinKitRoot(const char* folder, const char* name);
// A file of the button-image folder.
const char* pathUi(const char* name);
// A file of the sound folder.
const char* pathAudio(const char* name);
// A file of the kit folder, or the kit folder itself for NULL.
const char* pathKit(const char* name);
// The kit image name.tga in the kit folder's "vantu" sub-folder.
const char* pathKitImage(const char* name);

// 1 when name may be joined below the kit folder as a relative file name (fileIsRelativeName, the
// rule the model library uses too). With plainId set, a single file name (a part id).
int pathIsSafeName(const char* name, int plainId);

// Start-up.
#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/actions.h"
#include "app/bars.h"
#include "app/build.h"
#include "app/frame.h"
#include "app/options.h"
#include "app/paint.h"
#include "app/parts.h"
#include "app/paths.h"
#include "app/savestate.h"
#include "app/screens.h"
#include "app/sound.h"
#include "app/state.h"
#include "common/file.h"
#include "common/script.h"
#include "scene/scene.h"
#include "toolkit/font.h"
#include "common/strings.h"
#include "platform/platform.h"
#include "toolkit/view.h"
#include "toolkit/window.h"

const char* const startupProductName = "Tessimo";
const char* const startupKitTitle = "Drummock";
const char* const startupVersion = "6.2";

namespace {

const char* const copyrightNotice = "Copyright (c) the Tessimo developers";

// Set once the kit folder is confined; the confinement lasts the process, so the reset keeps it.
int kitConfined = 0;

// An option and the window size it requests in device mode.
struct DeviceOption {
    const char* option;
    int32_t width, height;
};
const DeviceOption DeviceOptions[4] = {
    {"-ipad", 1024, 768}, {"-iphone", 480, 320}, {"-iphone4s", 960, 640}, {"-iphone5", 1136, 640}};

// What the higher modules hand the lower ones, entry by entry.
const AppCalls Calls = {
    frameUpdate,          // redraw
    screensSetMenu,       // setMenu
    screensAddStartButton,
    optionsShowBar,
    actionsShowBar,       // showPlayBar
    paintShowTextures,    // showTextures
    actionsReset,         // restActions
    screensOnModeButton,  // onModeButton
    buildOnPartButton,    // onPartButton
    buildGlue,            // onGlue
};

int readKitFile(const char* name, ScriptLineCallback callback) {
    char path[PathSize];
    vantuStrCopy(pathKit(name), path);
    return scriptRead(path, "#", 1, callback, appState());
}

}  // namespace

void startupReset() {
    // The modules in their order (CONVENTIONS.md); the parts tree and the actions are freed.
    appStateReset();
    pathReset();
    partsFreeAll();
    soundResetCache();
    barsReset();
    buildReset();
    actionsFreeAll();
    paintReset();
    screensReset();
    frameResetInput();
    AppState* s = appState();
    sceneFree(s->scene);
    sceneInit(s->scene);
    appSetCalls(&Calls);
}

void startupParseCommandLine(int argc, char** argv) {
    AppState* s = appState();
    for (int i = 0; argv && i < argc; i++) {
        const char* arg = argv[i];
        if (!arg || !arg[0]) continue;
        if (strcmp(arg, "-fullscreen") == 0 || strcmp(arg, "-window") == 0) s->fullScreen = 1;
        for (const DeviceOption& d : DeviceOptions)
            if (strcmp(arg, d.option) == 0) {
                s->deviceMode = 1;
                s->width = d.width;
                s->height = d.height;
            }
    }
}

int startupReadKitFiles() {
    AppState* s = appState();
    if (!fileExists(pathKit("database.tcl"))) return 0;
    readKitFile("database.tcl", partsOnDatabaseLine);
    // A database without a single part line has no kit to show.
    if (!s->root) return 0;
    readKitFile("custom.tcl", partsOnCustomLine);
    readKitFile("actions.tcl", actionsOnLine);
    actionsNormaliseDelays();
    return 1;
}

void startupInit(int argc, char** argv) {
    startupReset();
    AppState* s = appState();
    vantuInitFonts();
    fileTableInit();
    startupParseCommandLine(argc, argv);
    if (s->deviceMode) {
        printf("iOS mode enabled\n");
        s->splash = nullptr;
    }
    vantuInit(startupProductName, s->width, s->height, s->fullScreen, frameOnEvent);
    vantuSetZoomLimits(0.6f, 2.0f);
    s->assetRoot = ".";
    s->kitRoot = ".";
    s->uiFolder = s->width <= 480 ? "ui64" : "ui";
    // Every file named from the kit's data is opened inside the kit folder (once a process).
    if (!kitConfined) kitConfined = platformConfineBegin(pathKit(nullptr));
    vantuGetWindowSize(&s->width, &s->height);
    printf("Using folder %s\n", s->assetRoot);
    printf("Using folder %s\n", s->kitRoot);
    fflush(stdout);
    if (!startupReadKitFiles()) {
        printf("%s data files are not found...\n", startupKitTitle);
        printf("%s\n", pathKit("database.tcl"));
        fflush(stdout);
        exit(1);
    }
}

void startupMain(int argc, char** argv) {
    // A console whose reader went away, or a file size limit, fails a write instead of ending the run.
    platformIgnoreWriteSignals();
    printf("%s (%s) v%s %s\n", startupProductName, startupKitTitle, startupVersion, copyrightNotice);
    printf("\nLeft mouse = Rotate\nMiddle mouse = Pan\nRight mouse = Zoom\n");
    fflush(stdout);
    startupInit(argc, argv);
    screensShowSplash();
    screensBuildMain();
    saveStateRead();
    buildGoToRoot();
    vantuMainLoop();
}

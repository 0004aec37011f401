// Start-up.
#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/actions.h"
#include "app/build.h"
#include "app/frame.h"
#include "app/parts.h"
#include "app/savestate.h"
#include "app/screens.h"
#include "app/state.h"
#include "common/file.h"
#include "common/script.h"
#include "scene/scene.h"
#include "toolkit/font.h"
#include "common/strings.h"
#include "platform/platform.h"
#include "toolkit/view.h"
#include "toolkit/window.h"

const char* const appProductName = "Tessimo";
const char* const appKitTitle = "Drummock";
const char* const appVersion = "6.2";

namespace {

const char* const copyrightNotice = "Copyright (c) the Tessimo developers";

struct DeviceOption {
    const char* option;
    int32_t width, height;
};
const DeviceOption DeviceOptions[4] = {
    {"-ipad", 1024, 768}, {"-iphone", 480, 320}, {"-iphone4s", 960, 640}, {"-iphone5", 1136, 640}};

int readKitFile(const char* name, ScriptLineCallback callback) {
    char path[AppPathSize];
    vantuStrCopy(pathKit(name), path);
    return scriptRead(path, "#", 1, callback, appState());
}

}  // namespace

void appParseCommandLine(int argc, char** argv) {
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

int appReadKitFiles() {
    AppState* s = appState();
    if (!fileExists(pathKit("database.tcl"))) return 0;
    readKitFile("database.tcl", partsOnDatabaseLine);
    // A database without a single part line has no kit to show.
    if (!s->root) return 0;
    readKitFile("custom.tcl", appOnCustomLine);
    readKitFile("actions.tcl", actionsOnLine);
    actionsNormaliseDelays();
    return 1;
}

void appInit(int argc, char** argv) {
    appStateReset();
    AppState* s = appState();
    vantuInitFonts();
    fileTableInit();
    appParseCommandLine(argc, argv);
    if (s->deviceMode) {
        printf("iOS mode enabled\n");
        s->splash = nullptr;
    }
    viewSetRenderDefaults();
    sceneInit(&s->scene);
    vantuInit(appProductName, s->width, s->height, s->fullScreen, appOnEvent);
    vantuSetZoomLimits(0.6f, 2.0f);
    s->assetRoot = ".";
    s->kitRoot = ".";
    s->uiFolder = s->width <= 480 ? "ui64" : "ui";
    // Every file named from the kit's data is opened inside the kit folder (once a process).
    static int kitConfined = 0;
    if (!kitConfined) kitConfined = platformConfineBegin(pathKit(nullptr));
    vantuGetWindowSize(&s->width, &s->height);
    printf("Using folder %s\n", s->assetRoot);
    printf("Using folder %s\n", s->kitRoot);
    fflush(stdout);
    if (!appReadKitFiles()) {
        printf("%s data files are not found...\n", appKitTitle);
        printf("%s\n", pathKit("database.tcl"));
        fflush(stdout);
        exit(1);
    }
}

void appMain(int argc, char** argv) {
    // A console whose reader went away, or a file size limit, fails a write instead of ending the run.
    platformIgnoreWriteSignals();
    printf("%s (%s) v%s %s\n", appProductName, appKitTitle, appVersion, copyrightNotice);
    printf("\nLeft mouse = Rotate\nMiddle mouse = Pan\nRight mouse = Zoom\n");
    fflush(stdout);
    appInit(argc, argv);
    uiShowSplash();
    uiBuildMain();
    stateLoad();
    buildGoToRoot();
    vantuMainLoop();
}

// Paint mode.
#include "app/paint.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/bars.h"
#include "app/build.h"
#include "app/frame.h"
#include "app/parts.h"
#include "app/screens.h"
#include "app/sound.h"
#include "app/state.h"
#include "common/file.h"
#include "model/query.h"
#include "scene/select.h"
#include "toolkit/panel.h"
#include "common/strings.h"
#include "toolkit/tga.h"
#include "toolkit/widgetdraw.h"

const char* const paintTexturePrefix = "bucket.";
const char* const paintBonusPrefix = "extras.";

namespace {

// The texture name of the pressed paint button, kept here so it outlives the bar that held it.
char paintTextureName[AppPathSize];

// "%s/%s" of a kit folder path and a file name; the empty text when it does not fit.
void joinFile(const char* folder, const char* file, char* out, size_t size) {
    int n = snprintf(out, size, "%s/%s", folder, file);
    if (n < 0 || (size_t)n >= size) out[0] = '\0';
}

// A source is read as the grid shows it: an image beyond the toolkit's pixel budget is unreadable.
int withinImageBudget(int32_t width, int32_t height, void*) {
    return (long long)width * height <= VantuImagePixelBudget ? 1 : 0;
}

void addPaintButton(VantuPanel* panel, const char* name, int x, int y, int size) {
    char path[AppPathSize];
    joinFile(pathKit(nullptr), name, path, sizeof path);
    VantuWidget* w = vantuNewButton(panel, name, x, y, 0, size, size, path, nullptr, paintOnTextureButton);
    vantuSetWidgetAlpha(w, UiAlphaInactive);
    vantuScatterWidget(w);
}

void onBucketImage(const char* name, const char* folder) {
    AppState* s = appState();
    soundPlayEvent(SoundSelect);
    if (name && strlen(name) > PaintPrefixLength && s->paintTexture)
        paintCopyImage(folder, name + PaintPrefixLength, nullptr, s->paintTexture);
    vantuSetPanelVisible(s->bucketPanel, 0);
    paintReloadPart();
    frameUpdate();
}

}  // namespace

int paintIsImageName(const char* name) {
    size_t n = name ? strlen(name) : 0;
    return n > 3 && strcmp(name + n - 3, "tga") == 0;
}

void paintShowTextures() {
    AppState* s = appState();
    if (!s->placedPart || partsCountChildren(s->placedPart) > 0) return;
    UiLayout l = uiLayout(s);
    int x = s->barEndX;
    int y = l.rowY;
    VantuPanel* panel = s->bottomPanel;
    if (!s->partModel) return;
    sceneDeselect(&s->scene);
    sceneSelect(&s->scene, s->partModel);
    Model* model = sceneSelectedModel(&s->scene);
    if (!model) return;
    const char* list = modelTextureNames(model);
    if (!list) return;
    // Split " name name ..." into its names (the list lives in a buffer the next call overwrites).
    char copy[1024];
    vantuStrCopy(list, copy);
    const char* names[512];
    int count = 0;
    for (char* p = strtok(copy, " "); p && count < 512; p = strtok(nullptr, " ")) names[count++] = p;
    for (int i = 0; i < count; i++) {
        const char* name = names[i];
        // A texture outside the kit folder gets no button: paint mode never writes outside it.
        if (!pathIsSafeName(name, 0)) continue;
        if (i < count - 1) {
            if (vantuFindPanelWidget(name, "bottom")) continue;
            addPaintButton(panel, name, x, y, l.b);
            x = (int)((float)x + (float)l.b + l.m);
        } else if (!vantuFindWidget(name)) {
            addPaintButton(panel, name, x, y, l.b);
        }
    }
    vantuLayoutPanel(panel);
}

void paintOnTextureButton(const char* name) {
    AppState* s = appState();
    soundPlayEvent(SoundSelect);
    uiSetMenu("close");
    vantuStrCopy(name ? name : "", paintTextureName);
    s->paintTexture = paintTextureName;
    paintOpenBucket(name);
    frameUpdate();
}

void paintOpenBucket(const char* name) {
    (void)name;
    AppState* s = appState();
    soundPlayEvent(SoundSelect);
    VantuWidget* w = vantuFindWidget(s->paintTexture);
    if (!w) return;
    int x = 0, y = 0, depth = 0;
    vantuGetWidgetPosition(w, &x, &y, &depth);
    vantuSetWidgetAlpha(w, UiAlphaActive);
    UiLayout l = uiLayout(s);
    float small = (float)l.b + l.m;
    int ay = (int)((float)s->height - (small + small + ((float)l.B + l.m)));
    vantuDeletePanel("bucket");
    VantuPanel* panel = vantuNewPanel("bucket", x, ay, 0, l.b, l.b);
    vantuSetPanelMargin(panel, (int)l.m);
    s->bucketPanel = panel;
    s->bucketAnchorX = x;
    s->bucketAnchorY = ay;
    s->bucketImageCount = paintCountImages("textures") + paintCountImages("bonus");
    s->bucketColumn = 0;
    s->bucketStep = (int)small;
    s->bucketRows = 4;
    if (s->height <= 640) s->bucketRows = 3;
    if (s->height <= 320) s->bucketRows = 2;
    int x0 = x;
    while (small < (float)x0) x0 = (int)((float)x0 - small);
    s->bucketRowStartX = x0;
    int32_t fx = x0, fy = ay;
    paintFillBucket("textures", &fx, &fy);
    paintFillBucket("bonus", &fx, &fy);
    vantuLayoutPanel(panel);
}

int32_t paintCountImages(const char* folder) {
    char** list = fileListDir(pathKit(folder));
    if (!list) return 0;
    int32_t n = 0;
    for (char** p = list; *p; p++)
        if (paintIsImageName(*p)) n++;
    fileFreeList(list);
    return n;
}

void paintFillBucket(const char* folder, int32_t* x, int32_t* y) {
    AppState* s = appState();
    UiLayout l = uiLayout(s);
    int32_t perRow = s->bucketRows > 0 ? s->bucketImageCount / s->bucketRows : 0;
    char folderPath[AppPathSize];
    vantuStrCopy(pathKit(folder), folderPath);
    char** list = fileListDir(folderPath);
    if (!list) return;
    int bonus = strcmp(folder, "bonus") == 0;
    VantuWidgetCallback callback = bonus ? paintOnBucketBonus : paintOnBucketTexture;
    const char* prefix = bonus ? paintBonusPrefix : paintTexturePrefix;
    for (char** p = list; *p; p++) {
        if (!paintIsImageName(*p)) continue;
        char path[AppPathSize], name[AppPathSize];
        joinFile(folderPath, *p, path, sizeof path);
        snprintf(name, sizeof name, "%s%s", prefix, *p);
        float alpha = UiAlphaInactive;
        if (s->paintTexture && strcmp(*p, s->paintTexture) == 0) {
            VantuWidget* twin = vantuNewButton(s->bucketPanel, name, s->bucketAnchorX,
                                               (int)((float)s->bucketAnchorY + (float)l.b + l.m), 0, l.b,
                                               l.b, path, nullptr, callback);
            vantuSetWidgetAlpha(twin, UiAlphaActive);
            alpha = UiAlphaActive;
        }
        VantuWidget* w = vantuNewButton(s->bucketPanel, name, *x, *y, 0, l.b, l.b, path, nullptr, callback);
        vantuSetWidgetAlpha(w, alpha);
        vantuScatterWidget(w);
        s->bucketColumn++;
        *x += s->bucketStep;
        if (s->bucketColumn >= perRow) {
            *x = s->bucketRowStartX;
            *y -= s->bucketStep;
            s->bucketColumn = 0;
        }
    }
    fileFreeList(list);
}

void paintOnBucketTexture(const char* name) { onBucketImage(name, "textures"); }

void paintOnBucketBonus(const char* name) { onBucketImage(name, "bonus"); }

int paintCopyImage(const char* folder, const char* file, const char* targetFolder,
                   const char* targetName) {
    char source[AppPathSize], target[AppPathSize];
    joinFile(pathKit(folder), file ? file : "", source, sizeof source);
    joinFile(pathKit(targetFolder), targetName ? targetName : "", target, sizeof target);
    int copied = 0;
    // Only a readable TGA replaces the kit's texture: an empty or broken source must not empty it.
    if (source[0] && target[0] && pathIsSafeName(targetName, 0) && pathIsSafeName(file, 0)) {
        VantuTGAImage* image = vantuReadTGAAdmitted(source, withinImageBudget, nullptr, nullptr);
        if (image) {
            free(image->pixels);
            free(image);
            copied = fileCopy(source, target);
        }
    }
    printf("Copying %s\n", file ? file : "");
    printf("Source %s\n", source);
    printf("Target %s\n", target);
    fflush(stdout);
    return copied;
}

void paintReloadPart() {
    AppState* s = appState();
    PartNode* part = s->placedPart;
    s->placedPart = s->root;
    uiShowKitIconBar();
    s->pendingBar = BarBuild;
    s->pendingNode = part;
    if (part) buildStep(part, 1);
}

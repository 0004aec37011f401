// Paint mode.
#include "app/paint.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/bars.h"
#include "app/build.h"
#include "app/parts.h"
#include "app/paths.h"
#include "app/sound.h"
#include "app/state.h"
#include "common/file.h"
#include "model/query.h"
#include "scene/select.h"
#include "toolkit/panel.h"
#include "common/strings.h"
#include "toolkit/tga.h"
#include "toolkit/widgetdraw.h"

// onBucketImage cuts PaintPrefixLength characters off either name, so "bucket.wood.tga" becomes
// "wood.tga". A prefix of another length would break the file name.
const char* const paintTexturePrefix = "bucket.";
const char* const paintBonusPrefix = "extras.";

namespace {

// ---- Module state ----------------------------------------------------------------------------

PaintRecord paint;

// folder/file; the empty text when it does not fit.
void joinFile(const char* folder, const char* file, char* out, size_t size) {
    const char* parts[2] = {folder, file};
    pathJoin(out, size, "/", parts, 2);
}

// A source is read as the grid shows it: an image beyond the toolkit's pixel budget is unreadable.
int withinImageBudget(int32_t width, int32_t height, void*) {
    // Widened before multiplying, because two large 16-bit TGA sides overflow 32 bits: 65535 x
    // 65535 is 4294836225.
    return (long long)width * height <= VantuImagePixelBudget ? 1 : 0;
}

// The widget is named by the bare texture file name; paintOnTextureButton receives that name and
// paintOpenBucket finds the button by it.
void addPaintButton(VantuPanel* panel, const char* name, int x, int y, int size) {
    char path[PathSize];
    joinFile(pathKit(nullptr), name, path, sizeof path);
    VantuWidget* w = vantuNewButton(panel, name, x, y, 0, size, size, path, nullptr, paintOnTextureButton);
    vantuSetWidgetAlpha(w, AppAlphaInactive);
    vantuScatterWidget(w);
}

// The copy needs a name longer than the prefix and a texture chosen earlier. Whether or not a copy
// is made, the bucket is hidden and the part is loaded again.
void onBucketImage(const char* name, const char* folder) {
    AppState* s = appState();
    soundPlayEvent(SoundSelect);
    if (name && strlen(name) > PaintPrefixLength && paint.texture)
        paintCopyImage(folder, name + PaintPrefixLength, nullptr, paint.texture);
    vantuSetPanelVisible(s->bucketPanel, 0);
    paintReloadPart();
    appRedraw();
}

}  // namespace

// Tests the last three characters, with no dot required and case respected: "a.tga" counts, while
// "a.TGA" and plain "tga" do not.
int paintIsImageName(const char* name) {
    size_t n = name ? strlen(name) : 0;
    return n > 3 && strcmp(name + n - 3, "tga") == 0;
}

void paintShowTextures() {
    AppState* s = appState();
    // Only a part without children can be painted; an assembly gets no buttons.
    if (!s->placedPart || partsCountChildren(s->placedPart) > 0) return;
    AppLayout l = appLayout(s);
    int x = s->barEndX;
    int y = l.rowY;
    VantuPanel* panel = s->bottomPanel;
    if (!s->partModel) return;
    // The selection is cleared first, so that the model fetched next is the placed part's and not
    // one selected before.
    sceneDeselect(s->scene);
    sceneSelect(s->scene, s->partModel);
    Model* model = sceneSelectedModel(s->scene);
    if (!model) return;
    const char* list = modelTextureNames(model);
    if (!list) return;
    // Split " name name ..." into its names (the list lives in a buffer the next call overwrites,
    // so a copy of it, whole, is split).
    char* copy = vantuStrDup(list);
    if (!copy) return;
    std::vector<const char*> names;
    // strtok cuts the copy in place and the names point into it, so it may be freed only after the
    // loop below.
    for (char* p = strtok(copy, " "); p; p = strtok(nullptr, " ")) names.push_back(p);
    int count = (int)names.size();
    for (int i = 0; i < count; i++) {
        const char* name = names[i];
        // A texture outside the kit folder gets no button: paint mode never writes outside it.
        if (!pathIsSafeName(name, 0)) continue;
        // Names before the last are looked up in the bottom panel only, the last one among all
        // widgets. A repeated texture therefore gets one button, and x advances only when a button
        // was added.
        if (i < count - 1) {
            if (vantuFindPanelWidget(name, "bottom")) continue;
            addPaintButton(panel, name, x, y, l.b);
            x = (int)((float)x + (float)l.b + l.m);
        } else if (!vantuFindWidget(name)) {
            addPaintButton(panel, name, x, y, l.b);
        }
    }
    free(copy);
    vantuLayoutPanel(panel);
}

void paintOnTextureButton(const char* name) {
    soundPlayEvent(SoundSelect);
    appSetMenu("close");
    vantuStrCopy(name ? name : "", paint.textureName);
    // Must be set before paintOpenBucket, which looks up the pressed button through paint.texture
    // and ignores its own argument.
    paint.texture = paint.textureName;
    paintOpenBucket(name);
    appRedraw();
}

void paintOpenBucket(const char* name) {
    (void)name;
    AppState* s = appState();
    soundPlayEvent(SoundSelect);
    VantuWidget* w = vantuFindWidget(paint.texture);
    if (!w) return;
    int x = 0, y = 0, depth = 0;
    vantuGetWidgetPosition(w, &x, &y, &depth);
    vantuSetWidgetAlpha(w, AppAlphaActive);
    AppLayout l = appLayout(s);
    float small = (float)l.b + l.m;
    // Leaves room below for two small steps and one large one. With height 768, l.b 48, l.B 96 and
    // l.m 8, small is 56 and ay is 768 - (112 + 104) = 552.
    int ay = (int)((float)s->height - (small + small + ((float)l.B + l.m)));
    vantuDeletePanel("bucket");
    VantuPanel* panel = vantuNewPanel("bucket", x, ay, 0, l.b, l.b);
    vantuSetPanelMargin(panel, (int)l.m);
    s->bucketPanel = panel;
    paint.anchorX = x;
    paint.anchorY = ay;
    // Counted over both folders before filling, because paintFillBucket derives the row length
    // from this total.
    paint.imageCount = paintCountImages("textures") + paintCountImages("bonus");
    paint.column = 0;
    paint.step = (int)small;
    paint.rows = 4;
    if (s->height <= 640) paint.rows = 3;
    if (s->height <= 320) paint.rows = 2;
    // Steps left from the pressed button in whole columns until at most one step remains, which
    // keeps the grid aligned with that button. With x = 300 and a step of 56 the rows start at 20.
    int x0 = x;
    while (small < (float)x0) x0 = (int)((float)x0 - small);
    paint.rowStartX = x0;
    // The position and paint.column carry over between the two calls, so bonus images continue in
    // the row where the textures stopped.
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
    AppLayout l = appLayout(s);
    // The division drops the remainder: 10 images over 4 rows give 2 per row, hence five rows.
    // With fewer images than rows it is 0, and each image gets a row of its own.
    int32_t perRow = paint.rows > 0 ? paint.imageCount / paint.rows : 0;
    char folderPath[PathSize];
    vantuStrCopy(pathKit(folder), folderPath);
    char** list = fileListDir(folderPath);
    if (!list) return;
    int bonus = strcmp(folder, "bonus") == 0;
    VantuWidgetCallback callback = bonus ? paintOnBucketBonus : paintOnBucketTexture;
    const char* prefix = bonus ? paintBonusPrefix : paintTexturePrefix;
    for (char** p = list; *p; p++) {
        if (!paintIsImageName(*p)) continue;
        char path[PathSize], name[PathSize];
        joinFile(folderPath, *p, path, sizeof path);
        const char* nameParts[2] = {prefix, *p};
        if (!pathJoin(name, sizeof name, nullptr, nameParts, 2)) continue;
        float alpha = AppAlphaInactive;
        // The image named like the current texture is shown twice: once highlighted in the grid,
        // and once as a twin one step below the grid's first row. Both have the same name and
        // callback, so either one picks it.
        if (paint.texture && strcmp(*p, paint.texture) == 0) {
            VantuWidget* twin = vantuNewButton(s->bucketPanel, name, paint.anchorX,
                                               (int)((float)paint.anchorY + (float)l.b + l.m), 0, l.b,
                                               l.b, path, nullptr, callback);
            vantuSetWidgetAlpha(twin, AppAlphaActive);
            alpha = AppAlphaActive;
        }
        VantuWidget* w = vantuNewButton(s->bucketPanel, name, *x, *y, 0, l.b, l.b, path, nullptr, callback);
        vantuSetWidgetAlpha(w, alpha);
        vantuScatterWidget(w);
        paint.column++;
        *x += paint.step;
        // A full row returns x to the row start and moves y up by one step, since the grid grows
        // upwards from its anchor.
        if (paint.column >= perRow) {
            *x = paint.rowStartX;
            *y -= paint.step;
            paint.column = 0;
        }
    }
    fileFreeList(list);
}

void paintOnBucketTexture(const char* name) { onBucketImage(name, "textures"); }

void paintOnBucketBonus(const char* name) { onBucketImage(name, "bonus"); }

int paintCopyImage(const char* folder, const char* file, const char* targetFolder,
                   const char* targetName) {
    char source[PathSize], target[PathSize];
    joinFile(pathKit(folder), file ? file : "", source, sizeof source);
    joinFile(pathKit(targetFolder), targetName ? targetName : "", target, sizeof target);
    int copied = 0;
    // Only a readable TGA replaces the kit's texture: an empty or broken source must not empty it.
    if (source[0] && target[0] && pathIsSafeName(targetName, 0) && pathIsSafeName(file, 0)) {
        // The image is decoded only to prove that it can be read and fits the budget. The pixels
        // are freed at once and the file itself is copied.
        VantuTGAImage* image = vantuReadTGAAdmitted(source, withinImageBudget, nullptr, nullptr);
        if (image) {
            free(image->pixels);
            free(image);
            copied = fileCopy(source, target);
        }
    }
    // Printed whatever the outcome, so these lines do not show that a copy was made; the return
    // value does.
    printf("Copying %s\n", file ? file : "");
    printf("Source %s\n", source);
    printf("Target %s\n", target);
    fflush(stdout);
    return copied;
}

void paintReloadPart() {
    AppState* s = appState();
    PartNode* part = s->placedPart;
    // The part was saved above because placedPart is set to the root while the kit icon bar is
    // shown. The pending bar and node are set before buildStep opens the part again; with no part,
    // no step is taken here.
    s->placedPart = s->root;
    barsShowKitIconBar();
    s->pendingBar = BarBuild;
    s->pendingNode = part;
    if (part) buildStep(part, 1);
}

// ---- Wiring: for the application's reset and for tests -----------------------------------------

const PaintRecord* paintRecord() { return &paint; }

// Zeroing also makes paint.texture NULL, so a bucket image copies nothing until a paint button is
// pressed again.
void paintReset() { memset(&paint, 0, sizeof paint); }

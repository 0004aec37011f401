// Paint mode: a paint button per texture file of the part being painted, the "bucket" grid of the
// kit's "textures" and "bonus" images, and the copy of a chosen image over the part's texture file.
#pragma once

#include <cstdint>

#include "app/paths.h"

// Widget-name prefixes of the bucket's images (the same length, so the file name follows either).
extern const char* const paintTexturePrefix;  // "bucket."
extern const char* const paintBonusPrefix;    // "extras."
enum { PaintPrefixLength = 7 };

// Appends the paint buttons of the part being painted to the bottom bar.
void paintShowTextures();
// Callback of a paint button (named by its texture file name): opens the bucket.
void paintOnTextureButton(const char* name);
// Builds the bucket grid above the pressed paint button.
void paintOpenBucket(const char* name);
// Number of images (names longer than 3 ending in "tga") of a kit sub-folder; 0 when unlisted.
int32_t paintCountImages(const char* folder);
// Adds one button per image of the folder to the grid, from (*x, *y); both carry on.
void paintFillBucket(const char* folder, int32_t* x, int32_t* y);
// Callbacks of the bucket's images of "textures" and of "bonus".
void paintOnBucketTexture(const char* name);
void paintOnBucketBonus(const char* name);
// Copies folder/file over targetFolder/targetName (the kit folder itself for NULL) and prints
// "Copying", "Source" and "Target" lines. A source that is not a readable TGA image is not copied,
// so the kit's texture stays. 1 when the copy was made.
int paintCopyImage(const char* folder, const char* file, const char* targetFolder,
                   const char* targetName);
// Loads the painted part again (its new texture read afresh).
void paintReloadPart();
// 1 when a file name of a folder listing counts as an image.
int paintIsImageName(const char* name);

// ---- Wiring: for the application's reset and for tests -----------------------------------------

struct PaintRecord {
    char textureName[PathSize];  // the texture of the pressed paint button; outlives its bar
    const char* texture;         // textureName once a paint button was pressed, else NULL
    // The bucket grid: images of both folders, rows, the pressed button's x and the grid's y, the
    // column being filled, the step between images and the x each row starts at.
    int32_t imageCount, rows, anchorX, anchorY, column, step, rowStartX;
};

// The paint state (for tests).
const PaintRecord* paintRecord();
// Forgets the pressed texture and the bucket grid.
void paintReset();

// TGA images and their GL textures. The image table keeps every image the toolkit opens (read by
// common/tgaread.h) together with its GL texture (the texture name is the image's key); those
// functions need the window's GL context. Image errors go to a nine-line error history, newest first.
#pragma once

#include <cstdint>

#include "common/tgaread.h"

// One opened image of the toolkit.
struct VantuImage {
    uint32_t texture;       // GL texture name, also the key in the image table
    int32_t width;
    int32_t height;
    int32_t hasAlpha;       // 1: pixels are RGBA (4 bytes a pixel); 0: RGB
    unsigned char* pixels;  // owned by the record
};

// Lines of the error history, and characters a line keeps.
enum { VantuErrorHistoryLines = 9, VantuErrorLineLength = 255 };

// Pixels the toolkit's images (buttons, the splash, kit and paint images, their keyed copies) hold
// at most together: 64 Mi, some forty 1024 x 1024 images at once. An image that would go beyond it
// is not read (its header tells its size first) and counts as unreadable.
enum { VantuImagePixelBudget = 64 * 1024 * 1024 };

// ---- Image table and GL textures (need the GL context) ---------------------------

// Reads path and uploads it as a new texture. The texture name (above 0), or 0 (error recorded;
// "TGA image too large: %s" for one beyond the pixel budget).
uint32_t vantuOpenTGA(const char* path);
// Deletes the texture, its pixels and its record. 1, or 0 (error recorded).
int vantuCloseTGA(int texture);
// New RGBA copy of an image in which pixels of exactly that colour (components 0 to 1) have alpha 0
// and all others 255. The new texture name, or 0 (error recorded). The source stays as it was.
uint32_t vantuSetInvisibleColorTGA(int texture, float red, float green, float blue);
// 1 when an image of width x height fits in what the pixel budget still leaves, else 0 (user is
// unused); a VantuTGAAdmit for reading an image that the toolkit is to show.
int vantuImageFitsBudget(int32_t width, int32_t height, void* user);
// The image's record, or NULL for 0, before the first open, or a name not in the table.
VantuImage* vantuFindImage(int texture);
// Uploads the image's pixels to its texture (linear filters, no mipmaps). 1, or 0 (error recorded).
int vantuInitTexture(int texture);
// Binds the texture for drawing (blending on for RGBA images, off for RGB), or with 0 unbinds
// (texturing off). 1, or 0 (error recorded).
int vantuBindTexture(int texture);

// ---- Error history -------------------------------------------------------------

// Adds message (its first 255 characters) as the newest line; a message equal to the newest line is
// not stored again. A NULL message is ignored.
void vantuReportError(const char* message);
// Line n of the error history (0 the newest; "" when empty), or NULL for n outside 0 to 8.
const char* vantuGetErrorLine(int n);

// ---- Wiring: for tests ------------------------------------------------------------

// Empties the error history and forgets the image table as a fresh process has them: every
// image's pixels are freed, its GL texture is left alone (there may be no context).
void vantuResetTGA();

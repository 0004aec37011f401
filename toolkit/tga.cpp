// TGA images and their GL textures: the image table, the error history.
#include "toolkit/tga.h"

#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/colorkey.h"
#include "common/strings.h"
#include "common/table.h"

// ---- Module state ------------------------------------------------------------

// The toolkit's images keyed by texture name; created by the first vantuOpenTGA.
static VantuTable imageTable;
// Zero while imageTable has not been set up or has been freed. findImage and lookUp test it before
// any table call, so a texture number given too early is refused without touching the table.
static int imageTableReady = 0;
// Pixels the images of the table hold together, against VantuImagePixelBudget.
static long long heldPixels = 0;

// Newest first; an empty line is "".
static char errorHistory[VantuErrorHistoryLines][VantuErrorLineLength + 1];

// ---- Image table -------------------------------------------------------------

static VantuImage* findImage(int texture) {
    // addImage stores names from 1 to INT32_MAX, so a lower number cannot be a key and is answered
    // without a search.
    if (texture < 1 || !imageTableReady) return nullptr;
    return (VantuImage*)vantuTableFind(&imageTable, (VantuKey)texture);
}

// Reports "Error in <function> (bad input)" or "(cannot find image)" as fits and answers the
// image, or NULL after reporting.
static VantuImage* lookUp(const char* function, int texture, int badInput) {
    char line[128];
    // badInput is the caller's own range test. Before the first open, any number is reported as
    // bad input and not as a missing image.
    if (badInput || !imageTableReady) {
        snprintf(line, sizeof line, "Error in %s (bad input)", function);
        vantuReportError(line);
        return nullptr;
    }
    VantuImage* image = findImage(texture);
    if (!image) {
        snprintf(line, sizeof line, "Error in %s (cannot find image)", function);
        vantuReportError(line);
    }
    return image;
}

// Adds an image record under a new texture name and uploads it; takes over pixels (released on
// failure). The texture name, or 0.
static uint32_t addImage(int width, int height, int hasAlpha, unsigned char* pixels) {
    GLuint name = 0;
    glGenTextures(1, &name);
    // Keys and the public texture parameters are signed. A name above INT32_MAX would turn
    // negative and fail the range tests of the other functions, so it is refused here, as is 0,
    // which means that GL made no name.
    if (name == 0 || name > (GLuint)INT32_MAX) {
        free(pixels);
        return 0;
    }
    VantuImage* image = (VantuImage*)vantuTableAdd(&imageTable, (VantuKey)(int32_t)name);
    if (!image) {
        glDeleteTextures(1, &name);
        free(pixels);
        return 0;
    }
    // Counted once the record exists, so the failure returns above leave the total unchanged. One
    // side is widened first so that the product is not computed in 32 bits.
    heldPixels += (long long)width * height;
    image->texture = name;
    image->width = width;
    image->height = height;
    image->hasAlpha = hasAlpha;
    image->pixels = pixels;
    // The upload finds the record again by its name, so the record must be in the table with its
    // fields filled in before this call.
    vantuInitTexture((int)name);
    return name;
}

uint32_t vantuOpenTGA(const char* path) {
    if (!path) {
        vantuReportError("Error in vantuOpenTGA (no name) ");
        return 0;
    }
    if (!imageTableReady) {
        vantuTableInit(&imageTable, (int32_t)sizeof(VantuImage), VantuKeyValue);
        imageTableReady = 1;
    }
    const char* message = nullptr;
    // The callback lets the reader refuse an image by its size against the budget. On failure the
    // reason comes back in message.
    VantuTGAImage* read = vantuReadTGAAdmitted(path, vantuImageFitsBudget, nullptr, &message);
    if (!read) {
        vantuReportError(message);
        return 0;
    }
    uint32_t name = addImage(read->width, read->height, 0, read->pixels);
    // Frees the reader's struct alone. Its pixels now belong to the table record, or addImage has
    // already released them.
    free(read);
    return name;
}

int vantuCloseTGA(int texture) {
    VantuImage* image = lookUp("vantuCloseTGA", texture, texture < 1);
    if (!image) return 0;
    GLuint name = image->texture;
    glDeleteTextures(1, &name);
    free(image->pixels);
    image->pixels = nullptr;
    // The size is read from the record, so the budget must be given back before the record is
    // removed.
    heldPixels -= (long long)image->width * image->height;
    vantuTableRemove(&imageTable, (VantuKey)texture);
    return 1;
}

uint32_t vantuSetInvisibleColorTGA(int texture, float red, float green, float blue) {
    const VantuImage* source = lookUp("vantuSetInvisibleColorTGA", texture, texture < 1);
    if (!source) return 0;
    // The source stays in the table, so the copy needs room for the same number of pixels again:
    // keying a 1024 x 1024 image takes another 1,048,576 from the budget.
    if (!vantuImageFitsBudget(source->width, source->height, nullptr)) {
        vantuReportError("Error in vantuSetInvisibleColorTGA (image too large)");
        return 0;
    }
    // A source keyed before is RGBA already.
    unsigned char* keyed = colorKeyRGBA(source->pixels, source->width, source->height,
                                        source->hasAlpha ? 4 : 3, red, green, blue);
    if (!keyed) return 0;
    // The add below may move the source record: keep what is needed first.
    int width = source->width, height = source->height;
    return addImage(width, height, 1, keyed);
}

int vantuImageFitsBudget(int32_t width, int32_t height, void* user) {
    (void)user;
    // Negative sides are refused before multiplying: two of them would give a positive product,
    // and one would make the sum smaller.
    if (width < 0 || height < 0) return 0;
    // Counts pixels, not bytes, so RGB and RGBA cost the same. Filling the budget exactly is
    // allowed: with 66,060,288 held, a 1024 x 1024 image reaches 67,108,864 and fits, while 1024 x
    // 1025 does not.
    return heldPixels + (long long)width * height <= VantuImagePixelBudget ? 1 : 0;
}

VantuImage* vantuFindImage(int texture) { return findImage(texture); }

// ---- GL textures -------------------------------------------------------------

int vantuInitTexture(int texture) {
    const VantuImage* image = lookUp("vantuInitTexture", texture, texture < 1);
    if (!image) return 0;
    GLenum format = image->hasAlpha ? GL_RGBA : GL_RGB;
    glBindTexture(GL_TEXTURE_2D, image->texture);
    // Rows are packed without padding. A row of five RGB pixels is 15 bytes, which GL's default
    // alignment of 4 would read as 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL's default minifying filter expects mipmaps. As only level 0 is uploaded, the texture
    // would be incomplete without this setting.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexImage2D(GL_TEXTURE_2D, 0, (GLint)format, image->width, image->height, 0, format,
                 GL_UNSIGNED_BYTE, image->pixels);
    return 1;
}

int vantuBindTexture(int texture) {
    // Handled before the lookup, so unbinding works without an image table. Blending itself is
    // neither enabled nor disabled here.
    if (texture == 0) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_TEXTURE_2D);
        return 1;
    }
    const VantuImage* image = lookUp("vantuBindTexture", texture, texture < 0);
    if (!image) return 0;
    if (image->hasAlpha) {
        glEnable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, image->texture);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return 1;
}

// ---- Error history -----------------------------------------------------------

void vantuReportError(const char* message) {
    if (!message) return;
    char line[VantuErrorLineLength + 1];
    vantuStrCopy(message, line);
    // Compares the shortened line, so a long message that repeats still matches its stored form.
    // Just the newest line is checked: A, B, A takes three lines.
    if (strcmp(line, errorHistory[0]) == 0) return;
    memmove(errorHistory[1], errorHistory[0], sizeof errorHistory - sizeof errorHistory[0]);
    vantuStrCopy(line, errorHistory[0]);
}

const char* vantuGetErrorLine(int n) {
    if (n < 0 || n >= VantuErrorHistoryLines) return nullptr;
    // Points into the live history, so the text under this pointer changes when a later report
    // shifts the lines.
    return errorHistory[n];
}

// ---- Reset -------------------------------------------------------------------

void vantuResetTGA() {
    memset(errorHistory, 0, sizeof errorHistory);
    heldPixels = 0;
    if (!imageTableReady) return;
    for (VantuImage* image = (VantuImage*)vantuTableFirst(&imageTable, nullptr); image;
         image = (VantuImage*)vantuTableNext(&imageTable, nullptr))
        free(image->pixels);
    // The records hold the pointers to the pixels, so the loop above has to free those before the
    // table goes.
    vantuTableFree(&imageTable);
    imageTableReady = 0;
}

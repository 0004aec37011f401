// TGA images and their GL textures: the reader (no GL), the image table, the error history.
#include "toolkit/tga.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/file.h"
#include "platform/platform.h"
#include "toolkit/strings.h"
#include "toolkit/table.h"

// ---- Module state ------------------------------------------------------------

// The reader's message; each failure overwrites it.
static char readerMessage[1024];

// The toolkit's images keyed by texture name; created by the first vantuOpenTGA.
static VantuTable imageTable;
static int imageTableReady = 0;

// Newest first; an empty line is "".
static char errorHistory[VantuErrorHistoryLines][VantuErrorLineLength + 1];

// ---- Reader ------------------------------------------------------------------

static const size_t tgaHeaderSize = 18;

// Formats the reader's message, closes the file and answers NULL.
static VantuTGAImage* readFailed(const char* format, const char* path, FILE* file,
                                 const char** message) {
    snprintf(readerMessage, sizeof readerMessage, format, path);
    if (file) fclose(file);
    if (message) *message = readerMessage;
    return nullptr;
}

// Bytes from the file's current position to its end, or -1 when the stream cannot tell.
static long long bytesLeft(FILE* file) {
    long here = ftell(file);
    if (here < 0 || fseek(file, 0, SEEK_END) != 0) return -1;
    long end = ftell(file);
    if (end < 0 || fseek(file, here, SEEK_SET) != 0) return -1;
    return (long long)end - here;
}

VantuTGAImage* vantuReadTGA(const char* path, const char** message) {
    std::string fixed = path ? path : "";
    fileFixSlashes(&fixed[0]);
    const char* name = fixed.c_str();

    FILE* file = path ? platformOpen(name, "rb") : nullptr;
    // Only a regular file is read: a FIFO or a device could wait or never end.
    if (file && platformStreamSize(file) < 0) {
        fclose(file);
        file = nullptr;
    }
    if (!file) return readFailed("cannot open TGA file: %s", name, nullptr, message);

    unsigned char header[tgaHeaderSize];
    if (fread(header, 1, tgaHeaderSize, file) != tgaHeaderSize)
        return readFailed("TGA read failed: %s", name, file, message);
    if (header[2] != 2)
        return readFailed("TGA file is not type 2 (true color, uncompressed): %s", name, file, message);

    // A short image ID leaves nothing for the pixel data, which then fails below.
    unsigned char idField[256];
    size_t idLength = header[0];
    if (fread(idField, 1, idLength, file) != idLength) clearerr(file);

    int depth = header[16];
    if (depth != 24 && depth != 32)
        return readFailed("TGA image is not 24 or 32 bits per pixel: %s", name, file, message);

    int width = (int16_t)(uint16_t)(header[12] | (header[13] << 8));
    int height = (int16_t)(uint16_t)(header[14] | (header[15] << 8));
    if (width < 1 || height < 1 || width > VantuTGAMaxSide || height > VantuTGAMaxSide)
        return readFailed("TGA read failed: %s", name, file, message);

    // With each side at most 16384 these products fit a size_t; the file must hold the whole
    // pixel data before anything is allocated for it.
    size_t bytesPerPixel = (size_t)depth / 8;
    size_t pixelCount = (size_t)width * (size_t)height;
    if (pixelCount / (size_t)width != (size_t)height || pixelCount > SIZE_MAX / 4)
        return readFailed("TGA read failed: %s", name, file, message);
    size_t rawSize = pixelCount * bytesPerPixel;
    size_t resultSize = pixelCount * 3;
    long long left = bytesLeft(file);
    if (left < 0 || (unsigned long long)left < rawSize)
        return readFailed("TGA read failed: %s", name, file, message);

    unsigned char* raw = (unsigned char*)malloc(rawSize);
    unsigned char* pixels = (unsigned char*)malloc(resultSize);
    VantuTGAImage* image = (VantuTGAImage*)malloc(sizeof(VantuTGAImage));
    if (!raw || !pixels || !image || fread(raw, 1, rawSize, file) != rawSize) {
        free(raw);
        free(pixels);
        free(image);
        return readFailed("TGA read failed: %s", name, file, message);
    }
    fclose(file);

    // The file's last row becomes the first; B G R (A) becomes R G B.
    size_t rowBytes = (size_t)width * bytesPerPixel;
    for (size_t r = 0; r < (size_t)height; r++) {
        const unsigned char* source = raw + ((size_t)height - 1 - r) * rowBytes;
        unsigned char* target = pixels + r * (size_t)width * 3;
        for (size_t c = 0; c < (size_t)width; c++) {
            const unsigned char* p = source + c * bytesPerPixel;
            target[c * 3 + 0] = p[2];
            target[c * 3 + 1] = p[1];
            target[c * 3 + 2] = p[0];
        }
    }
    free(raw);

    image->width = width;
    image->height = height;
    image->pixels = pixels;
    return image;
}

// ---- Image table -------------------------------------------------------------

static VantuImage* findImage(int texture) {
    if (texture < 1 || !imageTableReady) return nullptr;
    return (VantuImage*)vantuTableFind(&imageTable, (VantuKey)texture);
}

// Reports "Error in <function> (bad input)" or "(cannot find image)" as fits and answers the
// image, or NULL after reporting.
static VantuImage* lookUp(const char* function, int texture, int badInput) {
    char line[128];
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
    image->texture = name;
    image->width = width;
    image->height = height;
    image->hasAlpha = hasAlpha;
    image->pixels = pixels;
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
    VantuTGAImage* read = vantuReadTGA(path, &message);
    if (!read) {
        vantuReportError(message);
        return 0;
    }
    uint32_t name = addImage(read->width, read->height, 0, read->pixels);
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
    vantuTableRemove(&imageTable, (VantuKey)texture);
    return 1;
}

// The low 8 bits of component x 255 truncated toward zero (1.0 gives 255, 0.5 gives 127).
static int keyComponent(float component) {
    double scaled = (double)component * 255.0;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e18) return 0;
    return (int)((long long)scaled & 0xFF);
}

uint32_t vantuSetInvisibleColorTGA(int texture, float red, float green, float blue) {
    const VantuImage* source = lookUp("vantuSetInvisibleColorTGA", texture, texture < 1);
    if (!source) return 0;
    int keyR = keyComponent(red), keyG = keyComponent(green), keyB = keyComponent(blue);

    size_t pixelCount = (size_t)source->width * (size_t)source->height;
    if (source->width < 1 || source->height < 1 || !source->pixels ||
        pixelCount / (size_t)source->width != (size_t)source->height || pixelCount > SIZE_MAX / 4)
        return 0;
    unsigned char* keyed = (unsigned char*)malloc(pixelCount * 4);
    if (!keyed) return 0;
    // A source keyed before is RGBA already.
    size_t stride = source->hasAlpha ? 4 : 3;
    for (size_t i = 0; i < pixelCount; i++) {
        const unsigned char* p = source->pixels + i * stride;
        unsigned char* q = keyed + i * 4;
        q[0] = p[0];
        q[1] = p[1];
        q[2] = p[2];
        q[3] = (p[0] == keyR && p[1] == keyG && p[2] == keyB) ? 0 : 255;
    }
    // The add below may move the source record: keep what is needed first.
    int width = source->width, height = source->height;
    return addImage(width, height, 1, keyed);
}

VantuImage* vantuFindImage(int texture) { return findImage(texture); }

// ---- GL textures -------------------------------------------------------------

int vantuInitTexture(int texture) {
    const VantuImage* image = lookUp("vantuInitTexture", texture, texture < 1);
    if (!image) return 0;
    GLenum format = image->hasAlpha ? GL_RGBA : GL_RGB;
    glBindTexture(GL_TEXTURE_2D, image->texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexImage2D(GL_TEXTURE_2D, 0, (GLint)format, image->width, image->height, 0, format,
                 GL_UNSIGNED_BYTE, image->pixels);
    return 1;
}

int vantuBindTexture(int texture) {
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
    if (strcmp(line, errorHistory[0]) == 0) return;
    memmove(errorHistory[1], errorHistory[0], sizeof errorHistory - sizeof errorHistory[0]);
    vantuStrCopy(line, errorHistory[0]);
}

const char* vantuGetErrorLine(int n) {
    if (n < 0 || n >= VantuErrorHistoryLines) return nullptr;
    return errorHistory[n];
}

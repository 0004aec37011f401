// TGA reader.
#include "common/tgaread.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/file.h"
#include "common/sizes.h"
#include "platform/platform.h"

// ---- Module state ------------------------------------------------------------

// The reader's message; each failure overwrites it.
static char readerMessage[1024];

// ---- Reader ------------------------------------------------------------------

static const size_t TgaHeaderSize = 18;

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
    return vantuReadTGAAdmitted(path, nullptr, nullptr, message);
}

VantuTGAImage* vantuReadTGAAdmitted(const char* path, VantuTGAAdmit admit, void* user, const char** message) {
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

    unsigned char header[TgaHeaderSize];
    if (fread(header, 1, TgaHeaderSize, file) != TgaHeaderSize)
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
    if (admit && !admit(width, height, user)) return readFailed("TGA image too large: %s", name, file, message);

    // The file must hold the whole pixel data before anything is allocated for it.
    size_t bytesPerPixel = (size_t)depth / 8;
    size_t pixelCount, rawSize, resultSize;
    if (!sizeProduct((size_t)width, (size_t)height, &pixelCount) ||
        !sizeProduct(pixelCount, bytesPerPixel, &rawSize) || !sizeProduct(pixelCount, 3, &resultSize))
        return readFailed("TGA read failed: %s", name, file, message);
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

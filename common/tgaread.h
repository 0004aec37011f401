// TGA reader: an uncompressed true-colour TGA file (24 or 32 bits a pixel) as RGB pixels. Needs
// neither a window nor GL, so the model library reads its textures with it too.
#pragma once

#include <cstdint>

// The reader's result. The record and its pixels are two separate malloc blocks, both released by
// the caller with free(); whoever keeps the pixels takes that block over.
struct VantuTGAImage {
    int32_t width;
    int32_t height;
    unsigned char* pixels;  // width x height x 3 bytes, red green blue; the file's last row first
};

// Longest side, in pixels, the reader accepts.
enum { VantuTGAMaxSide = 16384 };

// Reads the TGA file at path ('\' read as '/', letter case resolved by the platform); only a regular
// file is read. The new image, or NULL with *message (when message is not NULL) pointing to the
// reader's message buffer, which the next failure overwrites: "cannot open TGA file: %s" (also for
// a folder, FIFO or device), "TGA read failed: %s" (short header or
// pixel data, a side below 1 or above VantuTGAMaxSide, a file too small for its pixels, no memory),
// "TGA file is not type 2 (true color, uncompressed): %s", "TGA image is not 24 or 32 bits per pixel: %s"
// ("TGA image too large: %s" only from vantuReadTGAAdmitted).
VantuTGAImage* vantuReadTGA(const char* path, const char** message);
// Called with the header's width and height before any memory is taken for the pixels (and before
// they are read); 0 refuses the image. user is the pointer given to the reader.
typedef int (*VantuTGAAdmit)(int32_t width, int32_t height, void* user);
// Reads like vantuReadTGA, with admit (when not NULL) asked first: an image it refuses fails with
// "TGA image too large: %s", so an image over a budget costs no more than its header.
VantuTGAImage* vantuReadTGAAdmitted(const char* path, VantuTGAAdmit admit, void* user, const char** message);

// Bytes of small uncompressed 24-bit TGA images, for the programs that make their own test,
// demo and benchmark images.
#pragma once

#include <string>

// An uncompressed 24-bit TGA of width x height (each 1 to 65535). pixel(row, column) answers
// 0xRRGGBB with row 0 the top row; rows are stored bottom row first, as TGA files usually are.
template <class PixelFn>
std::string tgaBytes24(int width, int height, PixelFn pixel) {
    std::string bytes(18, '\0');
    bytes[2] = 2;  // uncompressed true colour
    bytes[12] = (char)(width & 255);
    bytes[13] = (char)((width >> 8) & 255);
    bytes[14] = (char)(height & 255);
    bytes[15] = (char)((height >> 8) & 255);
    bytes[16] = 24;
    bytes.reserve(18 + (size_t)width * (size_t)height * 3);
    for (int row = height - 1; row >= 0; row--)
        for (int column = 0; column < width; column++) {
            unsigned rgb = pixel(row, column);
            bytes.push_back((char)(rgb & 255));           // blue
            bytes.push_back((char)((rgb >> 8) & 255));    // green
            bytes.push_back((char)((rgb >> 16) & 255));   // red
        }
    return bytes;
}

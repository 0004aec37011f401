// Fixture TGA files for the model tests: small uncompressed 24-bit images written by the tests.
#pragma once

#include <string>

// RGB pixel colour of a fixture image at (row, column), row 0 the top row.
typedef unsigned (*ModelTestPixel)(int row, int column);

// Bytes of a bottom-up 24-bit TGA of width x height whose rows, as the TGA reader returns them
// (top row first), hold pixel(row, column) as 0xRRGGBB.
std::string modelTestTGA(int width, int height, ModelTestPixel pixel);
// The same image of one colour (0xRRGGBB).
std::string modelTestTGAColour(int width, int height, unsigned rgb);
// Writes bytes to folder/name; true on success.
bool modelTestWrite(const std::string& folder, const std::string& name, const std::string& bytes);

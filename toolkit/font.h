// Fonts and text: 13 font slots of TrueType texture fonts and one current text state from which
// texts are drawn and measured. Texts are single-byte Latin-1 strings.
#pragma once

#include <cstdint>

class FTTextureFont;

enum { VantuFontSlotCount = 13 };

enum VantuTextAlign : int32_t {
    VantuAlignLeft = 1,    // the text starts at the position (also every other value, 0 included)
    VantuAlignRight = 2,   // the text ends at the position
    VantuAlignCenter = 3,  // the text is centred on the position
};

struct VantuFontSlot {
    int32_t loaded;        // the slot holds a usable font
    char path[1024];       // file path of the last load attempt
    float size;            // face size in points
    FTTextureFont* font;   // owned, or null
    float scaleX, scaleY, scaleZ;  // applied when drawing and measuring; 1 after a load
};

struct VantuTextState {
    float positionX, positionY, positionZ;  // baseline origin, pixels, y growing downward
    float colorR, colorG, colorB;           // drawn with alpha 1; white
    int32_t currentSlot;
    int32_t alignment;                      // VantuTextAlign
};

// Empties all slots (releasing their fonts), resets the text state and loads "Arial" 36 into slot 0.
void vantuFontReset();
// Loads name (a file path, else a font family looked up by the platform) into slot at size points.
// 1 on success; 0 for a bad slot, a name over 984 characters, no font found or a font that fails.
// A loaded slot is emptied first, even when the new load fails.
int vantuFontLoad(int slot, const char* name, int size);
// Deletes the slot's font and marks it not loaded (path, size and scale stay); nothing for a bad slot.
void vantuFontUnload(int slot);
// Makes the slot current. 1, or 0 (current slot unchanged) for a bad or empty slot.
int vantuFontSelect(int slot);
// Sets the slot's scale. 1, or 0 for a bad or empty slot.
int vantuFontSetScale(int slot, float x, float y, float z);
// Sets the text position.
void vantuFontSetPosition(float x, float y, float z);
// Sets the text alignment (VantuTextAlign).
void vantuFontSetAlignment(int alignment);
// Draws text at the position with the current slot and alignment; nothing for a null text or empty slot.
void vantuFontDraw(const char* text);
// Width and height of text at the current slot's scale. 1; 0 with both sizes 0 for a null text or an
// empty slot; 0 (nothing written) when an out pointer is null.
int vantuFontMeasure(const char* text, float* width, float* height);
// 1 when path names an existing file, else 0.
int vantuPathExists(const char* path);
// The slot's record (read only), or null for a slot outside 0 to 12.
const VantuFontSlot* vantuFontGetSlot(int slot);
// The current text state (read only).
const VantuTextState* vantuFontGetState();

// The public names of the operations above.
void vantuInitFonts();
int vantuLoadFont(int slot, const char* name, int size);
void vantuDrawText(const char* text);
void vantuSetTextPosition(float x, float y, float z);
int vantuMeasureText(const char* text, float* width, float* height);
void vantuSetTextAlignment(int alignment);
int vantuSelectFont(int slot);

// Fonts and text over FTGL's texture font.
//
// The system's texts are single-byte Latin-1 strings, while FTGL reads `char` strings as UTF-8;
// every byte is therefore widened to one wchar_t and FTGL's wchar_t calls are used.
#include "toolkit/font.h"

#include <FTGL/ftgl.h>
#include <GL/gl.h>

#include <cstring>
#include <new>
#include <string>

#include "platform/platform.h"
#include "common/strings.h"

// ---- Module state --------------------------------------------------------------

static VantuFontSlot slots[VantuFontSlotCount];
static VantuTextState textState;

static const size_t MaxNameLength = 984;

// ---- Helpers -------------------------------------------------------------------

static bool validSlot(int slot) { return slot >= 0 && slot < VantuFontSlotCount; }

static VantuFontSlot* loadedSlot(int slot) {
    if (!validSlot(slot) || !slots[slot].loaded || !slots[slot].font) return nullptr;
    return &slots[slot];
}

// Each byte becomes the character of the same code (Latin-1 is the first 256 of Unicode).
static std::wstring widen(const char* text) {
    std::wstring wide;
    wide.reserve(strlen(text));
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
        wide.push_back(static_cast<wchar_t>(*p));
    return wide;
}

// ---- Slots ---------------------------------------------------------------------

void vantuFontUnload(int slot) {
    if (!validSlot(slot) || !slots[slot].loaded) return;
    delete slots[slot].font;
    slots[slot].font = nullptr;
    slots[slot].loaded = 0;
}

void vantuFontReset() {
    for (int i = 0; i < VantuFontSlotCount; i++) {
        delete slots[i].font;
        memset(&slots[i], 0, sizeof slots[i]);
    }
    textState = VantuTextState{0, 0, 0, 1, 1, 1, 0, 0};
    vantuFontLoad(0, "Arial", 36);
}

int vantuPathExists(const char* path) { return path && platformIsRegularFile(path) ? 1 : 0; }

int vantuFontLoad(int slot, const char* name, int size) {
    if (!validSlot(slot)) return 0;
    VantuFontSlot* s = &slots[slot];
    if (s->loaded) vantuFontUnload(slot);
    if (!name || strlen(name) > MaxNameLength) return 0;

    // A name that is a file is loaded directly (with its letter case as on disk); any other name
    // is a font family for the platform's font lookup.
    if (vantuPathExists(name)) {
        if (platformResolvePath(name, s->path, sizeof s->path) != 1) return 0;
    } else {
        vantuStrCopy(name, s->path);
        char found[sizeof s->path];
        if (platformFindFont(name, found, sizeof found) != 1) return 0;
        vantuStrCopy(found, s->path);
    }

    FTTextureFont* font = new (std::nothrow) FTTextureFont(s->path);
    if (!font) return 0;
    if (font->Error()) {
        delete font;
        return 0;
    }
    s->font = font;
    s->loaded = 1;
    s->size = static_cast<float>(size);
    font->FaceSize(static_cast<unsigned int>(size > 0 ? size : 0), 72);
    // TrueType fonts carry Unicode maps only, so this fails there; the Unicode map then stays,
    // which serves the widened Latin-1 text just as well.
    font->CharMap(FT_ENCODING_ADOBE_LATIN_1);
    s->scaleX = s->scaleY = s->scaleZ = 1.0f;
    return 1;
}

int vantuFontSelect(int slot) {
    if (!loadedSlot(slot)) return 0;
    textState.currentSlot = slot;
    return 1;
}

int vantuFontSetScale(int slot, float x, float y, float z) {
    VantuFontSlot* s = loadedSlot(slot);
    if (!s) return 0;
    s->scaleX = x;
    s->scaleY = y;
    s->scaleZ = z;
    return 1;
}

const VantuFontSlot* vantuFontGetSlot(int slot) { return validSlot(slot) ? &slots[slot] : nullptr; }

// ---- Text state, drawing and measuring ---------------------------------------

void vantuFontSetPosition(float x, float y, float z) {
    textState.positionX = x;
    textState.positionY = y;
    textState.positionZ = z;
}

void vantuFontSetAlignment(int alignment) { textState.alignment = alignment; }

const VantuTextState* vantuFontGetState() { return &textState; }

void vantuFontDraw(const char* text) {
    VantuFontSlot* s = loadedSlot(textState.currentSlot);
    if (!text || !s) return;
    std::wstring wide = widen(text);

    glColor4f(textState.colorR, textState.colorG, textState.colorB, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(textState.positionX, -textState.positionY, textState.positionZ);
    glScalef(s->scaleX, s->scaleY, s->scaleZ);
    if (textState.alignment == VantuAlignRight || textState.alignment == VantuAlignCenter) {
        FTBBox box = s->font->BBox(wide.c_str(), -1, FTPoint(), FTPoint());
        float width = box.Upper().Xf() - box.Lower().Xf();
        float shift = textState.alignment == VantuAlignRight ? width : width * 0.5f;
        // In the font's own units: the scale above turns it into shift x scaleX pixels, so the
        // text ends at (or is centred on) the position at any scale.
        glTranslatef(-shift, 0.0f, 0.0f);
    }
    s->font->Render(wide.c_str(), -1, FTPoint(), FTPoint(), FTGL::RENDER_FRONT);
    glPopMatrix();
    glFlush();
}

int vantuFontMeasure(const char* text, float* width, float* height) {
    if (!width || !height) return 0;
    *width = 0.0f;
    *height = 0.0f;
    VantuFontSlot* s = loadedSlot(textState.currentSlot);
    if (!text || !s) return 0;
    std::wstring wide = widen(text);
    FTBBox box = s->font->BBox(wide.c_str(), -1, FTPoint(), FTPoint());
    *width = (box.Upper().Xf() - box.Lower().Xf()) * s->scaleX;
    *height = (box.Upper().Yf() - box.Lower().Yf()) * s->scaleY;
    return 1;
}

// ---- Public names ----------------------------------------------------------------

void vantuInitFonts() { vantuFontReset(); }
int vantuLoadFont(int slot, const char* name, int size) { return vantuFontLoad(slot, name, size); }
void vantuDrawText(const char* text) { vantuFontDraw(text); }
void vantuSetTextPosition(float x, float y, float z) { vantuFontSetPosition(x, y, z); }
int vantuMeasureText(const char* text, float* width, float* height) {
    return vantuFontMeasure(text, width, height);
}
void vantuSetTextAlignment(int alignment) { vantuFontSetAlignment(alignment); }
int vantuSelectFont(int slot) { return vantuFontSelect(slot); }

// The application's paths: one join that reports a cut, and the path functions of the asset and kit
// folders built on it. A path that would not fit its buffer gives the empty text (which opens
// nothing); no path or name list is ever cut short.
#pragma once

#include <cstddef>

enum { PathSize = 1024 };  // the buffers of the path functions, terminator included

// Writes the count texts (NULL counts as empty) one after another into out, size bytes, with
// separator (NULL: none) between each two. 1; 0 with the empty text when they would not fit.
int pathJoin(char* out, size_t size, const char* separator, const char* const* parts, size_t count);

// Each family below owns two buffers used in turn, so a result stays valid across exactly one further
// call of the same family.

// assetRoot/folder/name (assetRoot/folder for a NULL name).
const char* pathJoinAssetRoot(const char* folder, const char* name);
// kitRoot/folder/name (kitRoot/folder for a NULL name).
const char* pathJoinKitRoot(const char* folder, const char* name);
// A file of the button-image folder.
const char* pathUi(const char* name);
// A file of the sound folder.
const char* pathAudio(const char* name);
// A file of the kit folder, or the kit folder itself for NULL.
const char* pathKit(const char* name);
// The kit image name.tga in the kit folder's "vantu" sub-folder.
const char* pathKitImage(const char* name);

// 1 when name may be joined below the kit folder as a relative file name (fileIsRelativeName, the
// rule the model library uses too). With plainId set, a single file name (a part id).
int pathIsSafeName(const char* name, int plainId);

// ---- Wiring: for the application's reset -----------------------------------------------------

// The buffers of the path functions.
struct PathRecord {
    char asset[2][PathSize];
    char kit[2][PathSize];
    int assetFlip, kitFlip;
};

// Clears the buffers.
void pathReset();

// The saved progress, saved_state.dat in the kit folder: version 1, a checksum (the sum modulo 256
// of every byte after it), the difficulty, then one built flag per node of the parts tree in
// post-order (children first, the root last). Rewritten after every glue, read once at start-up.
#pragma once

#include <cstddef>
#include <cstdint>

struct PartNode;

enum { SaveStateVersion = 1, SaveStateRecordSize = 1024 };

// Forms the record for the tree under root at that difficulty into out (outSize bytes). Its length,
// or 0 when the tree does not fit (more than outSize - 3 nodes) or out is too small.
size_t saveStateEncode(const PartNode* root, int32_t difficulty, unsigned char* out, size_t outSize);
// Applies a record read from disk: a record shorter than 3 bytes, of another version or with a wrong
// checksum changes nothing and answers 0; else sets *difficulty and the built flags by position
// (extra bytes ignored, missing ones leave the last nodes as they are) and answers 1.
int saveStateDecode(PartNode* root, int32_t* difficulty, const unsigned char* bytes, size_t size);

// Writes saved_state.dat (replacing it in one step). 1, or 0 when nothing was written.
int saveStateWrite();
// Reads saved_state.dat and, when it is valid, sets the difficulty and the built flags.
void saveStateRead();

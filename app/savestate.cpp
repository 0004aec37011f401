// Saved progress.
#include "app/savestate.h"

#include <cstdlib>
#include <cstring>

#include "app/parts.h"
#include "app/paths.h"
#include "app/state.h"
#include "common/file.h"

namespace {

// Starts at index 2, past the version and the checksum byte itself, so the sum is the same whether
// or not byte 1 has been filled in. Difficulty 2 with flags 1, 0, 1 gives 4.
unsigned char checksum(const unsigned char* bytes, size_t size) {
    unsigned sum = 0;
    for (size_t i = 2; i < size; i++) sum += bytes[i];
    return (unsigned char)(sum & 255);
}

}  // namespace

size_t saveStateEncode(const PartNode* root, int32_t difficulty, unsigned char* out, size_t outSize) {
    if (!out || outSize < 3) return 0;
    size_t nodes = partsStoreBuilt(root, out + 3, outSize - 3);
    // partsStoreBuilt counts the nodes it walked, not the bytes it wrote, so a larger count means
    // that flags were cut off. A 1024-byte record holds at most 1021 nodes.
    if (nodes > outSize - 3) return 0;  // the tree does not fit the record
    out[0] = SaveStateVersion;
    out[2] = (unsigned char)(difficulty & 255);
    out[1] = checksum(out, nodes + 3);
    return nodes + 3;
}

int saveStateDecode(PartNode* root, int32_t* difficulty, const unsigned char* bytes, size_t size) {
    if (!bytes || size < 3) return 0;
    if (bytes[0] != SaveStateVersion) return 0;
    if (checksum(bytes, size) != bytes[1]) return 0;
    if (difficulty) *difficulty = bytes[2];
    // The flags carry no ids, so the tree must already be read and have the same node order as
    // when it was saved.
    partsLoadBuilt(root, bytes + 3, size - 3);
    return 1;
}

int saveStateWrite() {
    AppState* s = appState();
    unsigned char record[SaveStateRecordSize];
    size_t size = saveStateEncode(s->root, s->difficulty, record, sizeof record);
    if (size == 0) return 0;
    return fileWriteAll(pathKit("saved_state.dat"), record, size);
}

void saveStateRead() {
    AppState* s = appState();
    const char* path = pathKit("saved_state.dat");
    if (!fileExists(path)) return;
    // A record never exceeds its buffer: a longer file is read as its first bytes say.
    unsigned char record[SaveStateRecordSize];
    long long size = fileReadPrefix(path, record, sizeof record);
    // Tested before the cast, which would turn a negative result into a huge size.
    if (size < 0) return;
    saveStateDecode(s->root, &s->difficulty, record, (size_t)size);
}

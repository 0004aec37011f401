// Keyed growable table. Slots are claimed lowest-free first and iterated in slot order; a private
// index (open-addressing hash from key to slot, plus a min-heap of freed slots) answers add, find,
// remove and index-of without scanning the slots. Keys are unique among used slots (add answers the
// existing element), so the one slot the hash knows is also the first match in slot order.
#include "common/table.h"

#include <cstdlib>
#include <cstring>

#include "common/sizes.h"
#include "platform/platform.h"

// ---- Module state --------------------------------------------------------------

// Slots that iteration has stepped over or onto, in every table: the tests' measure of work.
static long long slotsWalked = 0;

// ---- Index block ---------------------------------------------------------------

namespace {

// One hash entry: the key's hash and the slot it lives in, plus one (0 marks an empty entry).
struct IndexEntry {
    uint32_t hash;
    int32_t slotPlusOne;
};

// Header of the index block; the free-slot heap (capacity entries) and the hash entries
// (hashSize entries, 0 for None tables) follow it in the same allocation.
struct TableIndex {
    int32_t top;        // slots at and above top have never been used
    int32_t freeCount;  // freed slots below top, kept in the min-heap
    uint32_t hashSize;  // power of two, twice the capacity; 0 for None tables
    int32_t* freeHeap;
    IndexEntry* entries;
    int64_t keyOffset;  // Value tables: the key of slot 0 minus 0, the guess of finds
    int32_t dense;      // Value tables: 1 while slot s holds key keyOffset + s for every s below
                        // top (added in that order, none removed); the hash entries are then
                        // left empty, and filled from the key slots when the table stops being dense
    size_t blockBytes;  // size of the whole index block
};

}  // namespace

static const int32_t FirstCapacity = 16;

static bool kindValid(int32_t keyKind) { return keyKind >= VantuKeyNone && keyKind <= VantuKeyText; }

static bool tableUsable(const VantuTable* table) {
    return table && table->elementSize > 0 && kindValid(table->keyKind);
}

static TableIndex* tableIndex(const VantuTable* table) { return (TableIndex*)table->index; }

// True when the table's hash entries hold its keys: always for a Text table; for a Value table
// once it has stopped being dense. A Value table before its first add and a dense one read no
// hash entries, so theirs are neither cleared nor kept.
static bool hashInUse(const VantuTable* table) {
    const TableIndex* index = tableIndex(table);
    return table->keyKind == VantuKeyText || (table->keyKind == VantuKeyValue && !index->dense && index->top > 0);
}

static size_t keySlotSize(int32_t keyKind) {
    return keyKind == VantuKeyText ? sizeof(VantuTextKeySlot) : sizeof(VantuKeySlot);
}

// ---- Blocks ------------------------------------------------------------------

// Blocks of at least this many bytes are the platform's large blocks: their memory is taken as it
// is first written (in huge pages where the system has them, far fewer page faults), and comes
// zero-filled, so nothing is cleared by hand; smaller blocks come from malloc. A block is given
// back with the size it was made with.
static const size_t LargeBlockBytes = (size_t)2 << 20;

// A zero-filled block of bytes (above 0), or NULL.
static void* blockCleared(size_t bytes) {
    return bytes >= LargeBlockBytes ? platformLargeBlock(bytes) : calloc(1, bytes);
}

// A block of bytes (above 0) whose contents do not matter, or NULL.
static void* blockRaw(size_t bytes) {
    return bytes >= LargeBlockBytes ? platformLargeBlock(bytes) : malloc(bytes);
}

// Gives back a block made with that size. Nothing for NULL.
static void blockFree(void* block, size_t bytes) {
    if (bytes >= LargeBlockBytes) platformLargeBlockFree(block, bytes);
    else free(block);
}

// An index block for a table of this kind and capacity, or NULL when memory runs out. Its header
// is cleared, and its hash entries when clearHash is set; the free-slot heap is left as it comes
// (only its first freeCount entries are ever read). Hash entries not in use (hashInUse) need no
// clearing: hashBuild clears them when a Value table stops being dense.
static TableIndex* indexCreate(int32_t keyKind, int32_t capacity, bool clearHash) {
    size_t hashSize = keyKind == VantuKeyNone ? 0 : (size_t)capacity * 2;
    size_t heapBytes, hashBytes;
    if (!sizeProduct((size_t)capacity, sizeof(int32_t), &heapBytes)) return nullptr;
    if (!sizeProduct(hashSize, sizeof(IndexEntry), &hashBytes)) return nullptr;
    size_t headerBytes = (sizeof(TableIndex) + 7) & ~(size_t)7;
    heapBytes = (heapBytes + 7) & ~(size_t)7;
    size_t blockBytes;
    if (!sizeSum(headerBytes, heapBytes, &blockBytes) || !sizeSum(blockBytes, hashBytes, &blockBytes))
        return nullptr;
    unsigned char* block = (unsigned char*)blockRaw(blockBytes);
    if (!block) return nullptr;
    memset(block, 0, headerBytes);
    if (clearHash) memset(block + headerBytes + heapBytes, 0, hashBytes);
    TableIndex* index = (TableIndex*)block;
    index->blockBytes = blockBytes;
    index->hashSize = (uint32_t)hashSize;
    index->freeHeap = (int32_t*)(block + headerBytes);
    index->entries = (IndexEntry*)(block + headerBytes + heapBytes);
    return index;
}

// Gives back an index block. Nothing for NULL.
static void indexFree(TableIndex* index) {
    if (index) blockFree(index, index->blockBytes);
}

// ---- Keys --------------------------------------------------------------------

static VantuKeySlot* valueSlot(const VantuTable* table, int32_t slot) {
    return (VantuKeySlot*)table->keySlots + slot;
}

static VantuTextKeySlot* textSlot(const VantuTable* table, int32_t slot) {
    return (VantuTextKeySlot*)table->keySlots + slot;
}

static int32_t slotUsed(const VantuTable* table, int32_t slot) {
    return table->keyKind == VantuKeyText ? textSlot(table, slot)->used : valueSlot(table, slot)->used;
}

static unsigned char* elementAt(const VantuTable* table, int32_t slot) {
    return table->storage + (size_t)slot * (size_t)table->elementSize;
}

static uint32_t mix32(uint32_t h) {
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

// A one-to-one scramble of the values 0 to mask, mask being 2^n - 1: shifts that fold high bits
// down and multiplications by odd numbers modulo 2^n can each be undone.
static uint32_t scrambleBits(uint32_t x, uint32_t mask) {
    x ^= x >> 15;
    x = (x * 0x2c1b3c6du) & mask;
    x ^= x >> 12;
    x = (x * 0x297a2d39u) & mask;
    x ^= x >> 15;
    return x;
}

// Hashes a lookup key. False for a key that no element can carry (a NULL Text key or a text
// longer than the slots hold). A Value key keeps its low 4 bits and scrambles the rest: the ids of
// one aligned run of 16 (points and primitives arrive in sequence) share two cache lines of the
// index, while the runs are scattered over it. The hash is one-to-one, so two Value keys are
// equal exactly when their hashes are.
static bool keyHash(int32_t keyKind, VantuKey key, uint32_t* hash) {
    if (keyKind == VantuKeyValue) {
        uint32_t value = (uint32_t)(int32_t)key;
        *hash = (value & 0xfu) | (scrambleBits(value >> 4, 0x0fffffffu) << 4);
        return true;
    }
    const unsigned char* text = (const unsigned char*)key;
    if (!text) return false;
    uint32_t h = 2166136261u;
    size_t length = 0;
    for (; text[length]; length++) {
        if (length == VantuTableMaxText) return false;
        h = (h ^ text[length]) * 16777619u;
    }
    *hash = mix32(h);
    return true;
}

static bool slotHasText(const VantuTable* table, int32_t slot, VantuKey key) {
    return strcmp(textSlot(table, slot)->text, (const char*)key) == 0;
}

// ---- Hash index ----------------------------------------------------------------

// Position of the key's hash entry, or -1 when the key is not in the table.
static int64_t hashFind(const VantuTable* table, VantuKey key, uint32_t hash) {
    if (!hashInUse(table)) return -1;  // no key yet (a dense table is never looked up here)
    const TableIndex* index = tableIndex(table);
    uint32_t mask = index->hashSize - 1;
    for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
        const IndexEntry& e = index->entries[i];
        if (e.slotPlusOne == 0) return -1;
        if (e.hash != hash) continue;
        // Equal Value hashes mean equal keys; texts are compared in full.
        if (table->keyKind == VantuKeyValue || slotHasText(table, e.slotPlusOne - 1, key)) return i;
    }
}

static void hashInsert(TableIndex* index, uint32_t hash, int32_t slot) {
    uint32_t mask = index->hashSize - 1;
    uint32_t i = hash & mask;
    while (index->entries[i].slotPlusOne != 0) i = (i + 1) & mask;
    index->entries[i].hash = hash;
    index->entries[i].slotPlusOne = slot + 1;
}

// Empties entry i and shifts later entries of its probe run back, so no lookup stops early.
static void hashErase(TableIndex* index, uint32_t i) {
    uint32_t mask = index->hashSize - 1;
    uint32_t j = i;
    for (;;) {
        j = (j + 1) & mask;
        if (index->entries[j].slotPlusOne == 0) break;
        uint32_t home = index->entries[j].hash & mask;
        bool staysPut = (i <= j) ? (i < home && home <= j) : (i < home || home <= j);
        if (staysPut) continue;
        index->entries[i] = index->entries[j];
        i = j;
    }
    index->entries[i].slotPlusOne = 0;
    index->entries[i].hash = 0;
}

// Fills the empty hash of a Value table that stops being dense from its used key slots.
static void hashBuild(VantuTable* table) {
    TableIndex* index = tableIndex(table);
    memset(index->entries, 0, (size_t)index->hashSize * sizeof(IndexEntry));
    for (int32_t slot = 0; slot < index->top; slot++) {
        const VantuKeySlot* ks = valueSlot(table, slot);
        uint32_t hash;
        if (ks->used && keyHash(VantuKeyValue, (VantuKey)ks->key, &hash)) hashInsert(index, hash, slot);
    }
}

// Slot of the key's element, or -1. The table must have storage and keys.
static int32_t findSlot(const VantuTable* table, VantuKey key) {
    // Ids usually arrive in order and take the slots in order: the slot the key would then hold
    // is tried first (and checked), which spares the hash index for most lookups while loading;
    // while the table is dense that slot is the only place the key can be.
    if (table->keyKind == VantuKeyValue) {
        const TableIndex* index = tableIndex(table);
        int64_t guess = (int64_t)(int32_t)key - index->keyOffset;
        if (index->dense) return guess >= 0 && guess < index->top ? (int32_t)guess : -1;
        if (guess >= 0 && guess < index->top) {
            const VantuKeySlot* ks = valueSlot(table, (int32_t)guess);
            if (ks->used && ks->key == (int32_t)key) return (int32_t)guess;
        }
    }
    uint32_t hash;
    if (!keyHash(table->keyKind, key, &hash)) return -1;
    int64_t at = hashFind(table, key, hash);
    return at < 0 ? -1 : tableIndex(table)->entries[at].slotPlusOne - 1;
}

// ---- Free slots ----------------------------------------------------------------

static void heapPush(TableIndex* index, int32_t slot) {
    int32_t* heap = index->freeHeap;
    int32_t i = index->freeCount++;
    while (i > 0) {
        int32_t parent = (i - 1) / 2;
        if (heap[parent] <= slot) break;
        heap[i] = heap[parent];
        i = parent;
    }
    heap[i] = slot;
}

static int32_t heapPop(TableIndex* index) {
    int32_t* heap = index->freeHeap;
    int32_t lowest = heap[0];
    int32_t last = heap[--index->freeCount];
    int32_t n = index->freeCount;
    int32_t i = 0;
    for (;;) {
        int32_t child = 2 * i + 1;
        if (child >= n) break;
        if (child + 1 < n && heap[child + 1] < heap[child]) child++;
        if (heap[child] >= last) break;
        heap[i] = heap[child];
        i = child;
    }
    if (n > 0) heap[i] = last;
    return lowest;
}

// ---- Storage -----------------------------------------------------------------

// Gives an empty table its first capacity cleared slots (fresh blocks, so nothing is copied).
// False when the size overflows or memory runs out (table unchanged).
static bool allocate(VantuTable* table, int32_t capacity) {
    size_t storageBytes, keyBytes;
    if (!sizeProduct((size_t)capacity, (size_t)table->elementSize, &storageBytes)) return false;
    if (!sizeProduct((size_t)capacity, keySlotSize(table->keyKind), &keyBytes)) return false;
    void* storage = blockCleared(storageBytes);
    void* keySlots = blockCleared(keyBytes);
    TableIndex* index = indexCreate(table->keyKind, capacity, table->keyKind == VantuKeyText);
    if (!storage || !keySlots || !index) {
        blockFree(storage, storageBytes);
        blockFree(keySlots, keyBytes);
        indexFree(index);
        return false;
    }
    table->storage = (unsigned char*)storage;
    table->keySlots = keySlots;
    table->index = index;
    table->capacity = capacity;
    return true;
}

// Gives a table with storage newCapacity slots (a power of two times 16, at least the slots below
// top), clearing new ones. A doubling of small blocks resizes them where they stand if it can;
// any other change (a larger step, a shrink, a large block) takes fresh zero-filled blocks and
// copies, so that nothing is cleared by hand and fresh memory is touched only where written.
// False when the size overflows or memory runs out; the table's contents and answers are then
// unchanged.
static bool resize(VantuTable* table, int32_t newCapacity) {
    int32_t oldCapacity = table->capacity;
    size_t slotSize = keySlotSize(table->keyKind);
    size_t newStorageBytes, newKeyBytes;
    if (!sizeProduct((size_t)newCapacity, (size_t)table->elementSize, &newStorageBytes)) return false;
    if (!sizeProduct((size_t)newCapacity, slotSize, &newKeyBytes)) return false;
    size_t oldStorageBytes = (size_t)oldCapacity * (size_t)table->elementSize;
    size_t oldKeyBytes = (size_t)oldCapacity * slotSize;

    bool hashed = hashInUse(table);
    TableIndex* newIndex = indexCreate(table->keyKind, newCapacity, hashed);
    if (!newIndex) return false;
    bool inPlace = newCapacity == 2 * oldCapacity && newStorageBytes < LargeBlockBytes && newKeyBytes < LargeBlockBytes;
    if (inPlace) {
        // A failure between the two leaves the storage larger than the capacity says: harmless,
        // as malloc's blocks are given back whatever their size.
        unsigned char* storage = (unsigned char*)realloc(table->storage, newStorageBytes);
        if (!storage) {
            indexFree(newIndex);
            return false;
        }
        table->storage = storage;
        unsigned char* keySlots = (unsigned char*)realloc(table->keySlots, newKeyBytes);
        if (!keySlots) {
            indexFree(newIndex);
            return false;
        }
        table->keySlots = keySlots;
        memset(storage + oldStorageBytes, 0, newStorageBytes - oldStorageBytes);
        memset(keySlots + oldKeyBytes, 0, newKeyBytes - oldKeyBytes);
    } else {
        unsigned char* storage = (unsigned char*)blockCleared(newStorageBytes);
        unsigned char* keySlots = (unsigned char*)blockCleared(newKeyBytes);
        if (!storage || !keySlots) {
            blockFree(storage, newStorageBytes);
            blockFree(keySlots, newKeyBytes);
            indexFree(newIndex);
            return false;
        }
        memcpy(storage, table->storage, oldStorageBytes < newStorageBytes ? oldStorageBytes : newStorageBytes);
        memcpy(keySlots, table->keySlots, oldKeyBytes < newKeyBytes ? oldKeyBytes : newKeyBytes);
        blockFree(table->storage, oldStorageBytes);
        blockFree(table->keySlots, oldKeyBytes);
        table->storage = storage;
        table->keySlots = keySlots;
    }

    TableIndex* oldIndex = tableIndex(table);
    newIndex->top = oldIndex->top;
    newIndex->keyOffset = oldIndex->keyOffset;
    newIndex->dense = oldIndex->dense;
    newIndex->freeCount = oldIndex->freeCount;
    memcpy(newIndex->freeHeap, oldIndex->freeHeap, (size_t)oldIndex->freeCount * sizeof(int32_t));
    if (hashed) {
        for (uint32_t i = 0; i < oldIndex->hashSize; i++) {
            const IndexEntry& e = oldIndex->entries[i];
            if (e.slotPlusOne != 0) hashInsert(newIndex, e.hash, e.slotPlusOne - 1);
        }
    }
    indexFree(oldIndex);
    table->index = newIndex;
    table->capacity = newCapacity;
    return true;
}

// Doubles a full table.
static bool grow(VantuTable* table) {
    if (table->capacity > INT32_MAX / 2) return false;
    return resize(table, table->capacity * 2);
}

// ---- Life cycle --------------------------------------------------------------

int vantuTableInit(VantuTable* table, int32_t elementSize, int32_t keyKind) {
    if (!table || elementSize <= 0 || !kindValid(keyKind)) return 0;
    memset(table, 0, sizeof *table);
    table->elementSize = elementSize;
    table->keyKind = keyKind;
    return 1;
}

int vantuTableCopy(const VantuTable* source, VantuTable* destination) {
    if (!source || !destination) return 0;
    *destination = *source;
    if (source->capacity <= 0 || !source->storage) return 1;
    const TableIndex* sourceIndex = tableIndex(source);
    size_t storageBytes = (size_t)source->capacity * (size_t)source->elementSize;
    size_t keyBytes = (size_t)source->capacity * keySlotSize(source->keyKind);
    unsigned char* storage = (unsigned char*)blockRaw(storageBytes);
    void* keySlots = blockRaw(keyBytes);
    bool hashed = hashInUse(source);
    TableIndex* index = indexCreate(source->keyKind, source->capacity, false);
    if (!storage || !keySlots || !index) {
        blockFree(storage, storageBytes);
        blockFree(keySlots, keyBytes);
        indexFree(index);
        vantuTableInit(destination, source->elementSize, source->keyKind);
        return 0;
    }
    memcpy(storage, source->storage, storageBytes);
    memcpy(keySlots, source->keySlots, keyBytes);
    index->top = sourceIndex->top;
    index->keyOffset = sourceIndex->keyOffset;
    index->dense = sourceIndex->dense;
    index->freeCount = sourceIndex->freeCount;
    memcpy(index->freeHeap, sourceIndex->freeHeap, (size_t)sourceIndex->freeCount * sizeof(int32_t));
    if (hashed) memcpy(index->entries, sourceIndex->entries, (size_t)index->hashSize * sizeof(IndexEntry));
    destination->storage = storage;
    destination->keySlots = keySlots;
    destination->index = index;
    return 1;
}

int vantuTableFree(VantuTable* table) {
    if (!table) return 0;
    if (table->storage) {
        blockFree(table->storage, (size_t)table->capacity * (size_t)table->elementSize);
        blockFree(table->keySlots, (size_t)table->capacity * keySlotSize(table->keyKind));
        indexFree(tableIndex(table));
    }
    memset(table, 0, sizeof *table);
    return 1;
}

int vantuTableClear(VantuTable* table) {
    if (!table) return 0;
    int32_t elementSize = table->elementSize;
    int32_t keyKind = table->keyKind;
    vantuTableFree(table);
    table->elementSize = elementSize;
    table->keyKind = keyKind;
    return 1;
}

int vantuTableReserve(VantuTable* table, int32_t count) {
    if (!tableUsable(table) || count < 0) return 0;
    int32_t capacity = table->storage ? table->capacity : 0;
    if (count <= capacity) return 1;
    int32_t wanted = capacity > 0 ? capacity : FirstCapacity;
    while (wanted < count) {
        if (wanted > INT32_MAX / 2) return 0;
        wanted *= 2;
    }
    if (!table->storage) return allocate(table, wanted) ? 1 : 0;
    return resize(table, wanted) ? 1 : 0;
}

int vantuTableFit(VantuTable* table) {
    if (!tableUsable(table)) return 0;
    if (!table->storage) return 1;
    int32_t top = tableIndex(table)->top;
    int32_t wanted = FirstCapacity;
    while (wanted < top) wanted *= 2;
    if (wanted >= table->capacity) return 1;
    return resize(table, wanted) ? 1 : 0;
}

// ---- Keyed access --------------------------------------------------------------

// The index of a usable Value table with storage while it is dense (slot s holds key
// keyOffset + s), the state the short paths of add and find answer from; NULL otherwise.
static TableIndex* denseIndex(const VantuTable* table) {
    if (!table || table->keyKind != VantuKeyValue || table->elementSize <= 0 || !table->storage) return nullptr;
    TableIndex* index = tableIndex(table);
    return index->dense ? index : nullptr;
}

// vantuTableAdd past its fast path: every case, the fast path's included.
static void* addGeneral(VantuTable* table, VantuKey key);

void* vantuTableAdd(VantuTable* table, VantuKey key) {
    // A dense Value table answers a present key at its guessed slot and takes the next key in the
    // next slot without hashing (a dense table has no freed slots); the general path gives the
    // same answers, and takes over when the table must grow. The fast path is kept apart from it
    // so that it costs no more than it does.
    if (TableIndex* index = denseIndex(table)) {
        int64_t at = (int64_t)(int32_t)key - index->keyOffset;
        if (at >= 0 && at < index->top) return elementAt(table, (int32_t)at);
        if (at == index->top && index->top < table->capacity && index->freeCount == 0) {
            VantuKeySlot* ks = valueSlot(table, index->top);
            ks->used = 1;
            ks->key = (int32_t)key;
            index->top++;
            table->count++;
            return elementAt(table, (int32_t)at);
        }
    }
    return addGeneral(table, key);
}

__attribute__((noinline)) static void* addGeneral(VantuTable* table, VantuKey key) {
    if (!tableUsable(table)) return nullptr;
    if (!table->storage) {
        if (!allocate(table, FirstCapacity)) return nullptr;
    } else if (table->keyKind != VantuKeyNone) {
        int32_t slot = findSlot(table, key);
        if (slot >= 0) return elementAt(table, slot);
    }
    uint32_t hash = 0;
    if (table->keyKind != VantuKeyNone && !keyHash(table->keyKind, key, &hash)) return nullptr;

    TableIndex* index = tableIndex(table);
    int32_t slot;
    if (index->freeCount > 0) {
        slot = heapPop(index);
    } else {
        if (index->top == table->capacity && !grow(table)) return nullptr;
        index = tableIndex(table);
        slot = index->top++;
    }
    if (table->keyKind == VantuKeyText) {
        VantuTextKeySlot* ks = textSlot(table, slot);
        ks->used = 1;
        memmove(ks->text, (const char*)key, strlen((const char*)key) + 1);
    } else {
        VantuKeySlot* ks = valueSlot(table, slot);
        ks->used = 1;
        ks->key = (int32_t)key;
    }
    if (table->keyKind == VantuKeyText) {
        hashInsert(index, hash, slot);
    } else if (table->keyKind == VantuKeyValue) {
        if (table->count == 0 && slot == 0 && index->top == 1) {
            // No used slot before this one, so the hash is empty, as a dense table's stays.
            index->keyOffset = (int64_t)(int32_t)key;
            index->dense = 1;
        } else if (!index->dense) {
            hashInsert(index, hash, slot);
        } else if (slot != index->top - 1 || (int64_t)(int32_t)key != index->keyOffset + slot) {
            index->dense = 0;
            hashBuild(table);  // takes this slot's key too
        }
    }
    table->count++;
    return elementAt(table, slot);
}

int vantuTableRemove(VantuTable* table, VantuKey key) {
    if (!table) return 0;
    if (table->keyKind == VantuKeyValue && (int32_t)key <= 0) return 0;
    if (table->keyKind == VantuKeyText && key == 0) return 0;
    if (!tableUsable(table) || !table->storage || table->keyKind == VantuKeyNone) return 0;
    TableIndex* index = tableIndex(table);
    if (table->keyKind == VantuKeyValue && index->dense) {
        if (findSlot(table, key) < 0) return 0;
        index->dense = 0;
        hashBuild(table);
    }
    uint32_t hash;
    if (!keyHash(table->keyKind, key, &hash)) return 0;
    int64_t at = hashFind(table, key, hash);
    if (at < 0) return 0;
    int32_t slot = index->entries[at].slotPlusOne - 1;
    hashErase(index, (uint32_t)at);
    index->dense = 0;
    heapPush(index, slot);
    if (table->keyKind == VantuKeyText) {
        textSlot(table, slot)->used = 0;
    } else {
        valueSlot(table, slot)->used = 0;
        valueSlot(table, slot)->key = 0;
    }
    table->count--;
    return 1;
}

// vantuTableFind past its fast path: every case, the fast path's included.
__attribute__((noinline)) static void* findGeneral(const VantuTable* table, VantuKey key) {
    if (!tableUsable(table) || !table->storage || table->keyKind == VantuKeyNone) return nullptr;
    int32_t slot = findSlot(table, key);
    return slot < 0 ? nullptr : elementAt(table, slot);
}

void* vantuTableFind(const VantuTable* table, VantuKey key) {
    // A dense Value table can hold the key only in its guessed slot (as findSlot answers); the
    // fast path is kept apart from the general one, as for add.
    if (const TableIndex* index = denseIndex(table)) {
        int64_t at = (int64_t)(int32_t)key - index->keyOffset;
        return at >= 0 && at < index->top ? elementAt(table, (int32_t)at) : nullptr;
    }
    return findGeneral(table, key);
}

int vantuTableFindValues(const VantuTable* table, int32_t count, const int32_t* keys, void** elements) {
    if (!tableUsable(table) || table->keyKind != VantuKeyValue || !keys || !elements) return 0;
    const TableIndex* index = tableIndex(table);
    if (table->storage && index->dense) {
        // Each key can only be in its guessed slot.
        for (int32_t i = 0; i < count; i++) {
            int64_t at = (int64_t)keys[i] - index->keyOffset;
            if (at < 0 || at >= index->top) return 0;
            elements[i] = elementAt(table, (int32_t)at);
        }
        return 1;
    }
    for (int32_t i = 0; i < count; i++) {
        int32_t slot = table->storage ? findSlot(table, (VantuKey)keys[i]) : -1;
        if (slot < 0) return 0;
        elements[i] = elementAt(table, slot);
    }
    return 1;
}

int vantuTableKeyRun(const VantuTable* table, int64_t* firstKey, int32_t* slots) {
    if (!tableUsable(table) || table->keyKind != VantuKeyValue || !table->storage) return 0;
    const TableIndex* index = tableIndex(table);
    if (!index->dense || index->top <= 0) return 0;
    if (firstKey) *firstKey = index->keyOffset;
    if (slots) *slots = index->top;
    return 1;
}

// ---- Iteration and positions ---------------------------------------------------

// Stores the key of a used slot as the iteration hands it out.
static void giveKey(const VantuTable* table, int32_t slot, VantuKey* key) {
    if (!key) return;
    if (table->keyKind == VantuKeyText) *key = (VantuKey)textSlot(table, slot)->text;
    else *key = (VantuKey)valueSlot(table, slot)->key;
}

// Moves the cursor to the first used slot at or above from; NULL (cursor past the end) if none.
static void* advanceFrom(VantuTable* table, int32_t from, VantuKey* key) {
    int32_t top = tableIndex(table)->top;
    int32_t slot = from;
    while (slot < top && !slotUsed(table, slot)) slot++;
    slotsWalked += slot - from + 1;
    if (slot >= top) {
        table->cursor = table->capacity;
        return nullptr;
    }
    table->cursor = slot;
    giveKey(table, slot, key);
    return elementAt(table, slot);
}

void* vantuTableFirst(VantuTable* table, VantuKey* key) {
    if (!tableUsable(table) || !table->storage || table->count == 0) return nullptr;
    return advanceFrom(table, 0, key);
}

void* vantuTableNext(VantuTable* table, VantuKey* key) {
    if (!tableUsable(table) || !table->storage) return nullptr;
    if (table->cursor >= table->capacity) return nullptr;
    int32_t from = table->cursor < 0 ? 0 : table->cursor + 1;
    return advanceFrom(table, from, key);
}

int32_t vantuTableCount(const VantuTable* table) {
    if (!tableUsable(table) || !table->storage) return 0;
    return table->count;
}

int32_t vantuTableIndexOf(const VantuTable* table, VantuKey key, int dense) {
    if (!tableUsable(table) || !table->storage || table->keyKind == VantuKeyNone) return -1;
    int32_t slot = findSlot(table, key);
    if (slot < 0 || !dense) return slot;
    // Used slots before it: every slot below it, less the freed ones among them.
    const TableIndex* index = tableIndex(table);
    int32_t position = slot;
    for (int32_t i = 0; i < index->freeCount; i++) {
        if (index->freeHeap[i] < slot) position--;
    }
    return position;
}

void* vantuTableAt(const VantuTable* table, int32_t n, int dense) {
    if (!tableUsable(table) || !table->storage || table->count == 0) return nullptr;
    if (!dense) {
        if (n < 0 || n >= table->capacity || !slotUsed(table, n)) return nullptr;
        return elementAt(table, n);
    }
    if (n < 0 || n >= table->count) return nullptr;
    const TableIndex* index = tableIndex(table);
    if (index->freeCount == 0) return elementAt(table, n);  // no holes: position n is slot n
    for (int32_t slot = 0; slot < index->top; slot++) {
        if (slotUsed(table, slot) && n-- == 0) return elementAt(table, slot);
    }
    return nullptr;
}

// ---- Wiring for tests ----------------------------------------------------------

long long vantuTableSlotsWalked() { return slotsWalked; }

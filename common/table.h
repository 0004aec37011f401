// Keyed growable table: fixed-size elements stored by value in slots that may carry a key.
// Slots are stable, addresses are not: a slot index stays valid for the life of its element,
// while every growth may move all elements (and the texts stored in Text key slots).
#pragma once

#include <cstdint>

// How the elements of a table are keyed.
enum VantuKeyKind : int32_t {
    VantuKeyNone = 0,   // no key: add always takes a new slot; find, index-of and remove never match
    VantuKeyValue = 1,  // a 32-bit signed integer, compared by value
    VantuKeyText = 2,   // a text of at most 255 characters, copied into the slot, compared byte for byte
};

// The key argument is one word: the integer for a Value table, a pointer to the NUL-terminated
// text for a Text table (pass `(VantuKey)text`), anything (usually 0) for a None table.
typedef intptr_t VantuKey;

// Longest Text key, in characters; a longer key is refused.
enum { VantuTableMaxText = 255 };

// Key slot of None and Value tables.
struct VantuKeySlot {
    int32_t used;  // 1 or 0
    int32_t key;
};

// Key slot of Text tables.
struct VantuTextKeySlot {
    int32_t used;  // 1 or 0
    char text[VantuTableMaxText + 1];
};

// The table header lives wherever the caller puts it; the table owns only its blocks.
// A header cleared to zero is an unusable (uninitialised) table; call vantuTableInit first.
struct VantuTable {
    int32_t keyKind;      // VantuKeyKind, fixed at initialisation
    void* keySlots;       // capacity VantuKeySlot or VantuTextKeySlot, allocated with the storage
    int32_t cursor;       // slot index of the table's single iteration
    int32_t count;        // number of used slots
    int32_t elementSize;  // bytes per element, above 0
    int32_t capacity;     // number of slots: 0 until the first add or reserve, then 16, 32, 64 ...
    unsigned char* storage;  // capacity x elementSize bytes; element i at storage + i x elementSize
    void* index;          // owned lookup block (key to slot, free slots); private to the table
};

// Clears the header and sets elementSize and keyKind; allocates nothing.
// 1; 0 for a NULL table, elementSize <= 0 or keyKind outside 0 to 2.
int vantuTableInit(VantuTable* table, int32_t elementSize, int32_t keyKind);
// Gives destination the source's header and its own copies of the blocks (destination's old
// blocks are not released). 1; 0 for a NULL source or destination, or when memory runs out
// (destination is then an empty table of the source's kind).
int vantuTableCopy(const VantuTable* source, VantuTable* destination);
// Releases the blocks and clears the whole header. 1; 0 for NULL.
int vantuTableFree(VantuTable* table);
// Releases the blocks, keeping elementSize and keyKind: count 0, capacity 0. 1; 0 for NULL.
int vantuTableClear(VantuTable* table);
// Makes room for count elements at once (capacity becomes the smallest of 16, 32, 64 ... that
// holds them; a larger one stays), so that adding them grows the table no further: an empty table
// gets its blocks in one allocation, without the copies of growing step by step. Slots, keys and
// answers stay as they were. 1; 0 for a bad table, a count below 0 or too large, or no memory
// (the table is then unchanged).
int vantuTableReserve(VantuTable* table, int32_t count);
// Gives back the capacity above what the slots in use need: capacity becomes the smallest of 16,
// 32, 64 ... that holds every slot up to the highest one used (a table that was reserved too large
// returns the rest). Slots, keys and answers stay as they were. 1; 0 for a bad table or no memory
// (the table is then unchanged).
int vantuTableFit(VantuTable* table);
// Address of the key's element, existing or new (lowest free slot; a reused slot keeps the
// removed element's bytes). NULL for a bad table, a NULL or over-long Text key, or no memory
// (the table is then unchanged).
void* vantuTableAdd(VantuTable* table, VantuKey key);
// Frees the key's slot (its bytes and text stay). 1 if an element was removed, else 0; a Value
// table refuses keys of 0 or less, a Text table a NULL key.
int vantuTableRemove(VantuTable* table, VantuKey key);
// Address of the key's element, or NULL (also for None tables and NULL Text keys).
void* vantuTableFind(const VantuTable* table, VantuKey key);
// vantuTableFind for count keys of a Value table at once (the points of a polygon): elements[i]
// gets the element of keys[i]. 1 when every key was found; 0 at the first one missing (the
// elements before it filled), for a table that is not a Value table, or for NULL arrays.
int vantuTableFindValues(const VantuTable* table, int32_t count, const int32_t* keys, void** elements);
// A Value table whose elements were added in the order of their keys, each key one above the one
// before, and none removed: slot s holds key *firstKey + s for every s below *slots, and no other
// key is in the table, so a key is found without its key slot being read. 1 then; 0 (nothing
// stored) for any other table, an empty one included.
int vantuTableKeyRun(const VantuTable* table, int64_t* firstKey, int32_t* slots);
// Moves the cursor to the first used slot; stores its key in *key (if key is not NULL).
// The element's address, or NULL for a bad or empty table (the cursor then stays).
void* vantuTableFirst(VantuTable* table, VantuKey* key);
// Moves the cursor to the next used slot; stores its key in *key (if not NULL).
// The element's address, or NULL past the last slot (and on every later call).
void* vantuTableNext(VantuTable* table, VantuKey* key);
// Number of used slots; 0 for a bad table or before the first add.
int32_t vantuTableCount(const VantuTable* table);
// Slot index of the key's element or, with dense set, its position among used slots; -1 if absent.
int32_t vantuTableIndexOf(const VantuTable* table, VantuKey key, int dense);
// Element in slot n or, with dense set, the n-th used element (from 0); NULL if there is none.
void* vantuTableAt(const VantuTable* table, int32_t n, int dense);

// ---- Wiring for tests ----------------------------------------------------------

// Slots that vantuTableFirst and vantuTableNext have stepped over or onto, in every table, since
// the program started: the tests compare it for inputs of n and 4n items to see that a walk is
// not repeated per item.
long long vantuTableSlotsWalked();

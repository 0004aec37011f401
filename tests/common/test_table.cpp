// Keyed growable table: slots, keys, growth, iteration, and agreement of the lookup index with a
// literal slot-by-slot model of the table.
#include "common/table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

struct Item {
    int32_t value;
    int32_t tag;
};

VantuKey textKey(const char* text) { return (VantuKey)text; }
VantuKey textKey(const std::string& text) { return (VantuKey)text.c_str(); }

// Slot of an element address handed out by the table.
int32_t slotOf(const VantuTable& t, const void* element) {
    if (!element) return -1;
    return (int32_t)(((const unsigned char*)element - t.storage) / t.elementSize);
}

// A table of Items with the given key kind, freed at the end of the test.
struct TableFixture : ::testing::Test {
    VantuTable table;
    void SetUp() override { memset(&table, 0, sizeof table); }
    void TearDown() override { vantuTableFree(&table); }
    void init(int32_t kind) { ASSERT_EQ(1, vantuTableInit(&table, sizeof(Item), kind)); }
    Item* add(VantuKey key) { return (Item*)vantuTableAdd(&table, key); }
};

}  // namespace

// ---- Initialisation and life cycle ---------------------------------------------

TEST(TableInit, RefusesBadArguments) {
    struct Case { int32_t elementSize; int32_t kind; int expected; } cases[] = {
        {4, VantuKeyNone, 1}, {4, VantuKeyValue, 1}, {4, VantuKeyText, 1},
        {0, VantuKeyValue, 0}, {-4, VantuKeyValue, 0}, {4, -1, 0}, {4, 3, 0},
    };
    for (const Case& c : cases) {
        VantuTable t;
        memset(&t, 0, sizeof t);
        EXPECT_EQ(c.expected, vantuTableInit(&t, c.elementSize, c.kind)) << c.elementSize << " " << c.kind;
        if (c.expected) {
            EXPECT_EQ(c.elementSize, t.elementSize);
            EXPECT_EQ(c.kind, t.keyKind);
            EXPECT_EQ(0, t.capacity);
            EXPECT_EQ(nullptr, t.storage);
        }
    }
    EXPECT_EQ(0, vantuTableInit(nullptr, 4, VantuKeyValue));
}

TEST(TableInit, NullAndUninitialisedTablesGiveNeutralAnswers) {
    VantuTable zero;
    memset(&zero, 0, sizeof zero);  // elementSize 0
    for (VantuTable* t : {(VantuTable*)nullptr, &zero}) {
        EXPECT_EQ(nullptr, vantuTableAdd(t, 1));
        EXPECT_EQ(nullptr, vantuTableFind(t, 1));
        EXPECT_EQ(0, vantuTableRemove(t, 1));
        EXPECT_EQ(nullptr, vantuTableFirst(t, nullptr));
        EXPECT_EQ(nullptr, vantuTableNext(t, nullptr));
        EXPECT_EQ(0, vantuTableCount(t));
        EXPECT_EQ(-1, vantuTableIndexOf(t, 1, 0));
        EXPECT_EQ(nullptr, vantuTableAt(t, 0, 0));
    }
    EXPECT_EQ(nullptr, zero.storage);
    EXPECT_EQ(0, vantuTableFree(nullptr));
    EXPECT_EQ(0, vantuTableClear(nullptr));
    EXPECT_EQ(0, vantuTableCopy(nullptr, &zero));
}

TEST_F(TableFixture, EmptyTableAnswersNothingBeforeTheFirstAdd) {
    init(VantuKeyValue);
    EXPECT_EQ(0, vantuTableCount(&table));
    EXPECT_EQ(nullptr, vantuTableFind(&table, 1));
    EXPECT_EQ(nullptr, vantuTableFirst(&table, nullptr));
    EXPECT_EQ(nullptr, vantuTableAt(&table, 0, 1));
    EXPECT_EQ(-1, vantuTableIndexOf(&table, 1, 0));
}

TEST_F(TableFixture, ClearKeepsKindAndSizeAndFreeClearsEverything) {
    init(VantuKeyText);
    add(textKey("a"))->value = 1;
    add(textKey("b"));
    EXPECT_EQ(1, vantuTableClear(&table));
    EXPECT_EQ(0, vantuTableCount(&table));
    EXPECT_EQ(0, table.capacity);
    EXPECT_EQ(nullptr, table.storage);
    EXPECT_EQ(VantuKeyText, table.keyKind);
    EXPECT_EQ((int32_t)sizeof(Item), table.elementSize);
    EXPECT_EQ(nullptr, vantuTableFind(&table, textKey("a")));
    Item* again = add(textKey("a"));
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(0, again->value);  // fresh storage is zero
    EXPECT_EQ(1, vantuTableCount(&table));

    EXPECT_EQ(1, vantuTableFree(&table));
    VantuTable zero;
    memset(&zero, 0, sizeof zero);
    EXPECT_EQ(0, memcmp(&zero, &table, sizeof table));
    EXPECT_EQ(nullptr, add(textKey("a")));  // must be initialised again
}

// ---- Adding and growth ---------------------------------------------------------

TEST_F(TableFixture, SeventeenthAddDoublesAndSlotIndexesSurviveGrowth) {
    init(VantuKeyValue);
    Item* first = add(100);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(16, table.capacity);
    first->value = 4242;
    int32_t firstSlot = vantuTableIndexOf(&table, 100, 0);
    EXPECT_EQ(0, firstSlot);
    for (int32_t k = 1; k < 16; k++) add(100 + k)->value = k;
    EXPECT_EQ(16, table.capacity);

    Item* seventeenth = add(500);
    ASSERT_NE(nullptr, seventeenth);
    EXPECT_EQ(32, table.capacity);
    EXPECT_EQ(16, slotOf(table, seventeenth));
    EXPECT_EQ(17, vantuTableCount(&table));
    Item* reached = (Item*)vantuTableAt(&table, firstSlot, 0);
    ASSERT_NE(nullptr, reached);
    EXPECT_EQ(4242, reached->value);
    // The new half starts zeroed, the claimed slot included.
    EXPECT_EQ(0, seventeenth->value);
    EXPECT_EQ(0, seventeenth->tag);
    const VantuKeySlot* slots = (const VantuKeySlot*)table.keySlots;
    for (int32_t s = 17; s < 32; s++) {
        EXPECT_EQ(0, slots[s].used);
        EXPECT_EQ(0, slots[s].key);
        EXPECT_EQ(nullptr, vantuTableAt(&table, s, 0));
    }
    std::vector<unsigned char> zeros(15 * sizeof(Item), 0);
    EXPECT_EQ(0, memcmp(table.storage + 17 * sizeof(Item), zeros.data(), zeros.size()));
}

TEST_F(TableFixture, ManyGrowthsKeepEveryKeyAndElement) {
    init(VantuKeyValue);
    const int32_t n = 5000;
    for (int32_t k = 0; k < n; k++) add(k * 7919 - 20000)->value = k;
    EXPECT_EQ(8192, table.capacity);
    EXPECT_EQ(n, vantuTableCount(&table));
    for (int32_t k = 0; k < n; k++) {
        Item* it = (Item*)vantuTableFind(&table, k * 7919 - 20000);
        ASSERT_NE(nullptr, it) << k;
        EXPECT_EQ(k, it->value);
        EXPECT_EQ(k, slotOf(table, it));
    }
    EXPECT_EQ(nullptr, vantuTableFind(&table, 1));
}

TEST_F(TableFixture, DistinctValueKeysNeverShareAnElement) {
    init(VantuKeyValue);
    std::set<int32_t> distinct;
    uint32_t state = 12345;
    for (int i = 0; i < 100000; i++) {
        state = state * 1664525u + 1013904223u;
        // The whole 32-bit range, half of the keys with their low 12 bits clear, where a hash
        // that keeps low bits apart would have to tell them apart by the rest.
        int32_t key = (int32_t)((state ^ (state << 7)) & (i % 2 ? 0xffffffffu : 0xfffff000u));
        Item* it = add(key);
        ASSERT_NE(nullptr, it);
        if (distinct.insert(key).second) it->value = key;
        ASSERT_EQ((int32_t)distinct.size(), vantuTableCount(&table)) << "key " << key << " met another key";
    }
    for (int32_t key : distinct) ASSERT_EQ(key, ((Item*)vantuTableFind(&table, key))->value);
}

TEST_F(TableFixture, AddingAPresentKeyAnswersTheExistingElement) {
    init(VantuKeyValue);
    Item* a = add(7);
    a->value = 70;
    add(8);
    Item* again = add(7);
    EXPECT_EQ(a, again);
    EXPECT_EQ(70, again->value);
    EXPECT_EQ(2, vantuTableCount(&table));
}

TEST_F(TableFixture, ValueKeysAreThirtyTwoBitIntegers) {
    init(VantuKeyValue);
    add(INT32_MIN)->value = 1;
    add(0)->value = 2;
    add(INT32_MAX)->value = 3;
    EXPECT_EQ(1, ((Item*)vantuTableFind(&table, INT32_MIN))->value);
    EXPECT_EQ(2, ((Item*)vantuTableFind(&table, 0))->value);
    EXPECT_EQ(3, ((Item*)vantuTableFind(&table, INT32_MAX))->value);
    EXPECT_EQ(2, vantuTableIndexOf(&table, INT32_MAX, 1));
}

TEST_F(TableFixture, NoneTableTakesANewSlotOnEveryAddAndNeverMatches) {
    init(VantuKeyNone);
    Item* a = add(5);
    Item* b = add(5);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_NE(a, b);
    EXPECT_EQ(2, vantuTableCount(&table));
    EXPECT_EQ(nullptr, vantuTableFind(&table, 5));
    EXPECT_EQ(-1, vantuTableIndexOf(&table, 5, 0));
    EXPECT_EQ(0, vantuTableRemove(&table, 5));
    // Iteration hands back whatever was passed to add.
    VantuKey key = 0;
    ASSERT_EQ(a, vantuTableFirst(&table, &key));
    EXPECT_EQ(5, key);
    for (int i = 0; i < 20; i++) add(-3);
    EXPECT_EQ(22, vantuTableCount(&table));
    EXPECT_EQ(32, table.capacity);
}

// ---- Removing and reusing slots ------------------------------------------------

TEST_F(TableFixture, RemovedSlotIsReusedAndKeepsTheOldBytes) {
    init(VantuKeyValue);
    for (int32_t k = 1; k <= 4; k++) {
        Item* it = add(k * 10);
        it->value = k;
        it->tag = 1000 + k;
    }
    EXPECT_EQ(1, vantuTableRemove(&table, 30));  // slot 2
    EXPECT_EQ(3, vantuTableCount(&table));
    EXPECT_EQ(nullptr, vantuTableFind(&table, 30));
    Item* reused = add(99);
    EXPECT_EQ(2, slotOf(table, reused));
    EXPECT_EQ(3, reused->value);
    EXPECT_EQ(1003, reused->tag);
    EXPECT_EQ(2, vantuTableIndexOf(&table, 99, 0));
}

TEST_F(TableFixture, AddClaimsTheLowestFreeSlotWhateverTheRemovalOrder) {
    init(VantuKeyValue);
    for (int32_t k = 1; k <= 20; k++) add(k);  // keys 1..20 in slots 0..19
    for (int32_t key : {15, 3, 18, 9}) ASSERT_EQ(1, vantuTableRemove(&table, key));
    // Free slots: 2, 8, 14, 17; then 20 upwards.
    int32_t expected[] = {2, 8, 14, 17, 20, 21};
    for (int32_t i = 0; i < 6; i++) EXPECT_EQ(expected[i], slotOf(table, add(100 + i))) << i;
    // Removing and re-adding the same key goes back to its slot.
    ASSERT_EQ(1, vantuTableRemove(&table, 5));
    EXPECT_EQ(4, slotOf(table, add(5)));
}

TEST_F(TableFixture, RemoveRefusesValueKeysOfZeroOrLess) {
    init(VantuKeyValue);
    add(0)->value = 1;
    add(-5)->value = 2;
    add(INT32_MIN)->value = 3;
    for (int32_t key : {0, -5, INT32_MIN}) {
        EXPECT_EQ(0, vantuTableRemove(&table, key)) << key;
        EXPECT_NE(nullptr, vantuTableFind(&table, key)) << key;
    }
    EXPECT_EQ(3, vantuTableCount(&table));
    EXPECT_EQ(0, vantuTableRemove(&table, 6));  // absent
    add(6);
    EXPECT_EQ(1, vantuTableRemove(&table, 6));
    EXPECT_EQ(0, vantuTableRemove(&table, 6));  // already gone
    EXPECT_EQ(3, vantuTableCount(&table));
}

TEST_F(TableFixture, RemovedValueSlotClearsItsKey) {
    init(VantuKeyValue);
    add(1);
    add(2);
    vantuTableRemove(&table, 2);
    const VantuKeySlot* slots = (const VantuKeySlot*)table.keySlots;
    EXPECT_EQ(0, slots[1].used);
    EXPECT_EQ(0, slots[1].key);
}

TEST_F(TableFixture, DenseAndSlotPositionsDifferAfterARemoval) {
    init(VantuKeyValue);
    Item* s0 = add(11);
    (void)s0;
    add(12)->value = 12;
    add(13)->value = 13;
    ASSERT_EQ(1, vantuTableRemove(&table, 11));
    Item* dense0 = (Item*)vantuTableAt(&table, 0, 1);
    ASSERT_NE(nullptr, dense0);
    EXPECT_EQ(12, dense0->value);
    EXPECT_EQ(nullptr, vantuTableAt(&table, 0, 0));
    EXPECT_EQ(13, ((Item*)vantuTableAt(&table, 1, 1))->value);
    EXPECT_EQ(nullptr, vantuTableAt(&table, 2, 1));
    EXPECT_EQ(2, vantuTableIndexOf(&table, 13, 0));
    EXPECT_EQ(1, vantuTableIndexOf(&table, 13, 1));
    EXPECT_EQ(-1, vantuTableIndexOf(&table, 11, 0));
    for (int32_t n : {-1, 16, 1000}) EXPECT_EQ(nullptr, vantuTableAt(&table, n, 0)) << n;
    EXPECT_EQ(nullptr, vantuTableAt(&table, -1, 1));
}

// Lookups try first the slot a key would hold had the keys arrived in order; a freed slot, whose
// key reads 0, must never answer, nor may an emptied table refilled from slot 0 pass for one
// whose keys arrived in order.
TEST_F(TableFixture, FreedSlotsNeverAnswerALookup) {
    init(VantuKeyValue);
    for (int32_t k : {-3, 5, 6, 7}) add(k);  // key 0 would stand in slot 3
    ASSERT_EQ(1, vantuTableRemove(&table, 7));
    EXPECT_EQ(nullptr, vantuTableFind(&table, 0));
    EXPECT_EQ(-1, vantuTableIndexOf(&table, 0, 0));
    EXPECT_EQ(3, slotOf(table, add(0)));
    EXPECT_EQ(4, vantuTableCount(&table));

    VantuTable refilled;
    ASSERT_EQ(1, vantuTableInit(&refilled, sizeof(Item), VantuKeyValue));
    for (int32_t k : {1, 2, 3}) vantuTableAdd(&refilled, k);
    for (int32_t k : {1, 2, 3}) ASSERT_EQ(1, vantuTableRemove(&refilled, k));
    EXPECT_EQ(0, slotOf(refilled, vantuTableAdd(&refilled, 10)));
    EXPECT_EQ(nullptr, vantuTableFind(&refilled, 11));  // slot 1 is free
    EXPECT_EQ(-1, vantuTableIndexOf(&refilled, 12, 0));
    EXPECT_EQ(1, slotOf(refilled, vantuTableAdd(&refilled, 11)));
    EXPECT_EQ(2, vantuTableCount(&refilled));
    vantuTableFree(&refilled);
}

// ---- Text keys -----------------------------------------------------------------

TEST_F(TableFixture, TextKeysAreCopiedAndCaseSensitive) {
    init(VantuKeyText);
    char name[16];
    snprintf(name, sizeof name, "%s", "Layer");
    Item* upper = add(textKey(name));
    snprintf(name, sizeof name, "%s", "layer");  // the caller's buffer changes; the key was copied
    Item* lower = add(textKey(name));
    ASSERT_NE(nullptr, upper);
    ASSERT_NE(nullptr, lower);
    EXPECT_NE(upper, lower);
    EXPECT_EQ(2, vantuTableCount(&table));
    EXPECT_EQ(upper, vantuTableFind(&table, textKey("Layer")));
    EXPECT_EQ(lower, vantuTableFind(&table, textKey("layer")));
    EXPECT_EQ(nullptr, vantuTableFind(&table, textKey("LAYER")));
    EXPECT_EQ(nullptr, vantuTableFind(&table, textKey("Laye")));
    EXPECT_EQ(upper, add(textKey(std::string("Layer"))));  // same text, other pointer
}

TEST_F(TableFixture, NullTextKeyIsRefusedButTheFirstAllocationStays) {
    init(VantuKeyText);
    EXPECT_EQ(nullptr, add(0));
    EXPECT_EQ(16, table.capacity);
    EXPECT_EQ(0, vantuTableCount(&table));
    add(textKey("a"));
    EXPECT_EQ(nullptr, add(0));
    EXPECT_EQ(nullptr, vantuTableFind(&table, 0));
    EXPECT_EQ(0, vantuTableRemove(&table, 0));
    EXPECT_EQ(-1, vantuTableIndexOf(&table, 0, 0));
    EXPECT_EQ(1, vantuTableCount(&table));
}

TEST_F(TableFixture, TextKeysLongerThan255CharactersAreRefused) {
    init(VantuKeyText);
    std::string longest(255, 'k');
    Item* fits = add(textKey(longest));
    ASSERT_NE(nullptr, fits);
    fits->value = 255;
    EXPECT_EQ(fits, vantuTableFind(&table, textKey(longest)));
    // Two keys that agree on their first 255 characters must not become one element.
    std::string longer = longest + "a";
    std::string other = longest + "b";
    EXPECT_EQ(nullptr, add(textKey(longer)));
    EXPECT_EQ(nullptr, add(textKey(other)));
    EXPECT_EQ(nullptr, vantuTableFind(&table, textKey(longer)));
    EXPECT_EQ(0, vantuTableRemove(&table, textKey(longer)));
    EXPECT_EQ(-1, vantuTableIndexOf(&table, textKey(longer), 0));
    EXPECT_EQ(1, vantuTableCount(&table));
    EXPECT_EQ(255, ((Item*)vantuTableFind(&table, textKey(longest)))->value);
}

TEST_F(TableFixture, RemovedTextSlotKeepsItsText) {
    init(VantuKeyText);
    add(textKey("one"));
    add(textKey("two"));
    ASSERT_EQ(1, vantuTableRemove(&table, textKey("two")));
    const VantuTextKeySlot* slots = (const VantuTextKeySlot*)table.keySlots;
    EXPECT_EQ(0, slots[1].used);
    EXPECT_STREQ("two", slots[1].text);
    EXPECT_EQ(nullptr, vantuTableFind(&table, textKey("two")));
}

// A Text key is a pointer: whatever its address reads as when cut to 32 bits, the key can be
// removed. An address aligned to 2^31 reads as 0 or as the most negative 32-bit value.
TEST_F(TableFixture, TextKeyRemovesWhateverItsAddressReadsAsIn32Bits) {
    init(VantuKeyText);
    const size_t alignment = (size_t)1 << 31;
    char* text = (char*)std::aligned_alloc(alignment, alignment);
    if (!text) GTEST_SKIP() << "no 2 GiB aligned block available";
    ASSERT_LE((int32_t)(intptr_t)text, 0);
    snprintf(text, 16, "%s", "wheel");
    add(textKey(text))->value = 1;
    add(textKey("axle"));
    EXPECT_EQ(1, vantuTableRemove(&table, textKey(text)));
    EXPECT_EQ(nullptr, vantuTableFind(&table, textKey("wheel")));
    EXPECT_EQ(1, vantuTableCount(&table));
    free(text);
}

// ---- Iteration with the one cursor ---------------------------------------------

TEST_F(TableFixture, IterationVisitsUsedSlotsInSlotOrder) {
    init(VantuKeyValue);
    for (int32_t k = 1; k <= 5; k++) add(k)->value = k;
    vantuTableRemove(&table, 2);
    add(9);  // reuses slot 1: slot order is 1, 9, 3, 4, 5
    std::vector<VantuKey> keys;
    VantuKey key = 0;
    for (void* e = vantuTableFirst(&table, &key); e; e = vantuTableNext(&table, &key)) keys.push_back(key);
    EXPECT_EQ((std::vector<VantuKey>{1, 9, 3, 4, 5}), keys);
    // Past the end Next keeps answering NULL; a NULL key pointer is accepted.
    EXPECT_EQ(nullptr, vantuTableNext(&table, nullptr));
    EXPECT_EQ(nullptr, vantuTableNext(&table, nullptr));
    EXPECT_NE(nullptr, vantuTableFirst(&table, nullptr));
}

TEST_F(TableFixture, FirstOnAnEmptyTableLeavesTheCursor) {
    init(VantuKeyValue);
    add(1);
    add(2);
    add(3);
    ASSERT_NE(nullptr, vantuTableFirst(&table, nullptr));
    ASSERT_NE(nullptr, vantuTableNext(&table, nullptr));  // cursor on slot 1
    for (int32_t k = 1; k <= 3; k++) vantuTableRemove(&table, k);
    EXPECT_EQ(nullptr, vantuTableFirst(&table, nullptr));
    EXPECT_EQ(1, table.cursor);
    add(4);  // slot 0, below the cursor
    add(5);  // slot 1
    VantuKey key = 0;
    EXPECT_EQ(nullptr, vantuTableNext(&table, &key));  // slots above the cursor are all free
}

TEST_F(TableFixture, TextIterationGivesTheStoredText) {
    init(VantuKeyText);
    char buffer[8];
    snprintf(buffer, sizeof buffer, "%s", "rim");
    add(textKey(buffer));
    VantuKey key = 0;
    ASSERT_NE(nullptr, vantuTableFirst(&table, &key));
    EXPECT_NE((VantuKey)buffer, key);
    EXPECT_STREQ("rim", (const char*)key);
    EXPECT_EQ((VantuKey)((const VantuTextKeySlot*)table.keySlots)[0].text, key);
}

TEST_F(TableFixture, RemovingTheCurrentElementDuringIterationGoesOn) {
    init(VantuKeyValue);
    for (int32_t k = 1; k <= 6; k++) add(k);
    std::vector<VantuKey> seen;
    VantuKey key = 0;
    for (void* e = vantuTableFirst(&table, &key); e; e = vantuTableNext(&table, &key)) {
        seen.push_back(key);
        if (key % 2 == 0) {
            EXPECT_EQ(1, vantuTableRemove(&table, key));
        }
    }
    EXPECT_EQ((std::vector<VantuKey>{1, 2, 3, 4, 5, 6}), seen);
    EXPECT_EQ(3, vantuTableCount(&table));
    seen.clear();
    for (void* e = vantuTableFirst(&table, &key); e; e = vantuTableNext(&table, &key)) seen.push_back(key);
    EXPECT_EQ((std::vector<VantuKey>{1, 3, 5}), seen);
}

TEST_F(TableFixture, AddDuringIterationIsVisitedOnlyAboveTheCursor) {
    init(VantuKeyValue);
    for (int32_t k = 1; k <= 6; k++) add(k);
    vantuTableRemove(&table, 2);  // slot 1 free
    vantuTableRemove(&table, 5);  // slot 4 free
    std::vector<VantuKey> seen;
    VantuKey key = 0;
    for (void* e = vantuTableFirst(&table, &key); e; e = vantuTableNext(&table, &key)) {
        seen.push_back(key);
        if (key == 3) {           // cursor on slot 2
            add(20);              // takes slot 1: below the cursor, not visited
            add(40);              // takes slot 4: above, visited
            add(60);              // takes slot 6: above, visited
        }
    }
    EXPECT_EQ((std::vector<VantuKey>{1, 3, 4, 40, 6, 60}), seen);
}

TEST_F(TableFixture, NestedFirstMovesTheOuterIteration) {
    init(VantuKeyValue);
    for (int32_t k = 1; k <= 4; k++) add(k);
    VantuKey key = 0;
    vantuTableFirst(&table, &key);
    vantuTableNext(&table, &key);
    vantuTableNext(&table, &key);
    EXPECT_EQ(3, key);
    vantuTableFirst(&table, nullptr);  // an inner iteration starts over
    ASSERT_NE(nullptr, vantuTableNext(&table, &key));
    EXPECT_EQ(2, key);
}

TEST_F(TableFixture, IterationAcrossGrowthReachesTheNewSlots) {
    init(VantuKeyValue);
    for (int32_t k = 1; k <= 16; k++) add(k);
    int visited = 0;
    VantuKey key = 0;
    for (void* e = vantuTableFirst(&table, &key); e; e = vantuTableNext(&table, &key)) {
        visited++;
        if (key == 16) add(17);  // grows while the cursor is on the last old slot
    }
    EXPECT_EQ(17, visited);
}

// ---- Copy ----------------------------------------------------------------------

TEST_F(TableFixture, CopyIsIndependentOfItsSource) {
    init(VantuKeyText);
    for (int i = 0; i < 40; i++) add(textKey("k" + std::to_string(i)))->value = i;
    vantuTableRemove(&table, textKey("k3"));
    VantuTable copy;
    ASSERT_EQ(1, vantuTableCopy(&table, &copy));
    EXPECT_EQ(table.capacity, copy.capacity);
    EXPECT_EQ(39, vantuTableCount(&copy));
    EXPECT_NE(table.storage, copy.storage);
    EXPECT_EQ(0, memcmp(table.storage, copy.storage, (size_t)table.capacity * sizeof(Item)));

    // The copy's lookups and free slots are its own.
    EXPECT_EQ(10, ((Item*)vantuTableFind(&copy, textKey("k10")))->value);
    EXPECT_EQ(3, slotOf(copy, vantuTableAdd(&copy, textKey("new"))));
    EXPECT_EQ(1, vantuTableRemove(&copy, textKey("k20")));
    EXPECT_NE(nullptr, vantuTableFind(&table, textKey("k20")));
    EXPECT_EQ(nullptr, vantuTableFind(&table, textKey("new")));
    EXPECT_EQ(3, slotOf(table, add(textKey("other"))));
    vantuTableFree(&copy);

    VantuTable empty, emptyCopy;
    vantuTableInit(&empty, 8, VantuKeyValue);
    ASSERT_EQ(1, vantuTableCopy(&empty, &emptyCopy));
    EXPECT_EQ(nullptr, emptyCopy.storage);
    EXPECT_EQ(8, emptyCopy.elementSize);
    EXPECT_NE(nullptr, vantuTableAdd(&emptyCopy, 1));
    vantuTableFree(&emptyCopy);
}

// ---- Reserving, fitting, several keys at once -------------------------------------

TEST_F(TableFixture, ReserveSizesAnEmptyTableOnceAndAddsThenGrowNoFurther) {
    init(VantuKeyValue);
    ASSERT_EQ(1, vantuTableReserve(&table, 0));
    EXPECT_EQ(nullptr, table.storage);  // room for nothing takes no blocks
    ASSERT_EQ(1, vantuTableReserve(&table, 5));
    EXPECT_EQ(16, table.capacity);  // never below the first capacity
    ASSERT_EQ(1, vantuTableReserve(&table, 1000));
    EXPECT_EQ(1024, table.capacity);
    EXPECT_EQ(0, vantuTableCount(&table));
    EXPECT_EQ(nullptr, vantuTableFind(&table, 1));
    EXPECT_EQ(nullptr, vantuTableFirst(&table, nullptr));
    EXPECT_EQ(0, vantuTableRemove(&table, 1));
    const unsigned char* storage = table.storage;
    for (int32_t k = 1; k <= 1000; k++) {
        Item* e = add(k);
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(0, e->value) << k;  // new elements read zero
        e->value = k * 3;
    }
    EXPECT_EQ(storage, table.storage);  // no growth
    EXPECT_EQ(1024, table.capacity);
    for (int32_t k = 1; k <= 1000; k++) ASSERT_EQ(k * 3, ((Item*)vantuTableFind(&table, k))->value) << k;
    // A count the table already holds changes nothing.
    EXPECT_EQ(1, vantuTableReserve(&table, 1024));
    EXPECT_EQ(storage, table.storage);
}

TEST_F(TableFixture, ReserveKeepsSlotsFreeSlotsAndTexts) {
    init(VantuKeyText);
    for (int i = 0; i < 20; i++) add(textKey("k" + std::to_string(i)))->value = i;
    vantuTableRemove(&table, textKey("k4"));
    vantuTableRemove(&table, textKey("k11"));
    ASSERT_EQ(1, vantuTableReserve(&table, 3000));
    EXPECT_EQ(4096, table.capacity);
    EXPECT_EQ(18, vantuTableCount(&table));
    for (int i = 0; i < 20; i++) {
        Item* e = (Item*)vantuTableFind(&table, textKey("k" + std::to_string(i)));
        if (i == 4 || i == 11) {
            EXPECT_EQ(nullptr, e);
        } else {
            ASSERT_NE(nullptr, e) << i;
            EXPECT_EQ(i, slotOf(table, e));
            EXPECT_EQ(i, e->value);
        }
    }
    EXPECT_EQ(4, slotOf(table, add(textKey("new"))));  // the lowest free slot still comes first
    EXPECT_EQ(11, slotOf(table, add(textKey("newer"))));
    EXPECT_EQ(20, slotOf(table, add(textKey("newest"))));
}

TEST_F(TableFixture, ReserveRefusesBadTablesAndCounts) {
    EXPECT_EQ(0, vantuTableReserve(nullptr, 10));
    VantuTable zero;
    memset(&zero, 0, sizeof zero);
    EXPECT_EQ(0, vantuTableReserve(&zero, 10));
    init(VantuKeyValue);
    add(1)->value = 7;
    for (int32_t count : {-1, INT32_MAX}) {
        EXPECT_EQ(0, vantuTableReserve(&table, count)) << count;
        EXPECT_EQ(16, table.capacity);
        EXPECT_EQ(7, ((Item*)vantuTableFind(&table, 1))->value);
    }
}

TEST_F(TableFixture, FitGivesBackTheRoomAboveTheHighestSlotUsed) {
    init(VantuKeyValue);
    EXPECT_EQ(1, vantuTableFit(&table));  // no blocks: nothing to give back
    EXPECT_EQ(nullptr, table.storage);
    ASSERT_EQ(1, vantuTableReserve(&table, 5000));
    ASSERT_EQ(1, vantuTableFit(&table));
    EXPECT_EQ(16, table.capacity);
    ASSERT_EQ(1, vantuTableReserve(&table, 5000));
    for (int32_t k = 1; k <= 300; k++) add(k)->value = k;
    // Freed slots below the highest one used keep their place.
    for (int32_t k = 1; k < 300; k++)
        if (k % 10) vantuTableRemove(&table, k);
    ASSERT_EQ(1, vantuTableFit(&table));
    EXPECT_EQ(512, table.capacity);
    EXPECT_EQ(30, vantuTableCount(&table));
    Item* last = (Item*)vantuTableFind(&table, 300);
    ASSERT_NE(nullptr, last);
    EXPECT_EQ(299, slotOf(table, last));
    EXPECT_EQ(300, last->value);
    EXPECT_EQ(10, ((Item*)vantuTableFind(&table, 10))->value);
    EXPECT_EQ(nullptr, vantuTableFind(&table, 11));
    EXPECT_EQ(0, slotOf(table, add(1000)));  // slot 0 was freed first
    const VantuKeySlot* slots = (const VantuKeySlot*)table.keySlots;
    for (int32_t s = 300; s < table.capacity; s++) EXPECT_EQ(0, slots[s].used) << s;
    // A table already as small as its slots allow stays as it is.
    const unsigned char* storage = table.storage;
    ASSERT_EQ(1, vantuTableFit(&table));
    EXPECT_EQ(storage, table.storage);
}

TEST_F(TableFixture, FindValuesAnswersEveryKeyOrStopsAtTheFirstMissing) {
    init(VantuKeyValue);
    for (int32_t k = 5; k < 45; k++) add(k)->value = k;
    struct Case {
        std::vector<int32_t> keys;
        int expected;
        size_t filled;  // elements answered before the first missing key
    } cases[] = {
        {{5, 44, 20}, 1, 3},
        {{}, 1, 0},
        {{6, 4, 7}, 0, 1},
        {{45}, 0, 0},
        {{7, 8, -5}, 0, 2},
    };
    // The same answers from the dense table and from one whose keys are hashed.
    for (int hashed = 0; hashed < 2; hashed++) {
        if (hashed) {
            add(1000);
            vantuTableRemove(&table, 1000);
        }
        for (const Case& c : cases) {
            std::vector<int32_t> keys = c.keys;
            keys.push_back(0);  // never read: only the arrays' addresses must not be NULL
            std::vector<void*> elements(keys.size(), nullptr);
            EXPECT_EQ(c.expected, vantuTableFindValues(&table, (int32_t)c.keys.size(), keys.data(), elements.data()));
            for (size_t i = 0; i < c.filled; i++) {
                ASSERT_NE(nullptr, elements[i]);
                EXPECT_EQ(c.keys[i], ((Item*)elements[i])->value);
            }
        }
    }
    void* element = nullptr;
    const int32_t key = 5;
    EXPECT_EQ(0, vantuTableFindValues(&table, 1, nullptr, &element));
    EXPECT_EQ(0, vantuTableFindValues(&table, 1, &key, nullptr));
    VantuTable texts;
    vantuTableInit(&texts, sizeof(Item), VantuKeyText);
    vantuTableAdd(&texts, textKey("5"));
    EXPECT_EQ(0, vantuTableFindValues(&texts, 1, &key, &element));
    vantuTableFree(&texts);
}

// A run of keys is named only for a Value table whose keys came one after the other from its
// first slot with none removed; reserving, fitting and copying keep it.
TEST_F(TableFixture, KeyRunIsNamedOnlyForKeysAddedOneAfterTheOther) {
    const struct {
        const char* name;
        std::vector<int32_t> keys;  // added in this order
        int32_t removed;            // removed afterwards (0: none)
        int run;
    } cases[] = {
        {"in order", {5, 6, 7}, 0, 1},
        {"repeated keys", {5, 6, 6, 7, 5}, 0, 1},
        {"from a negative key", {-2, -1, 0, 1}, 0, 1},
        {"a gap", {5, 6, 8}, 0, 0},
        {"out of order", {6, 5, 7}, 0, 0},
        {"the last removed", {5, 6, 7}, 7, 0},
        {"empty", {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vantuTableFree(&table);
        init(VantuKeyValue);
        for (int32_t key : c.keys) ASSERT_NE(add(key), nullptr);
        if (c.removed) {
            ASSERT_EQ(vantuTableRemove(&table, c.removed), 1);
        }
        int64_t first = -99;
        int32_t slots = -99;
        ASSERT_EQ(vantuTableKeyRun(&table, &first, &slots), c.run);
        if (!c.run) {
            EXPECT_EQ(first, -99);  // nothing stored
            continue;
        }
        EXPECT_EQ(first, c.keys[0]);
        EXPECT_EQ(slots, vantuTableCount(&table));
        ASSERT_EQ(vantuTableReserve(&table, 1000), 1);
        ASSERT_EQ(vantuTableFit(&table), 1);
        VantuTable copy;
        ASSERT_EQ(vantuTableCopy(&table, &copy), 1);
        int64_t copyFirst = 0;
        int32_t copySlots = 0;
        EXPECT_EQ(vantuTableKeyRun(&copy, &copyFirst, &copySlots), 1);
        EXPECT_EQ(copyFirst, first);
        EXPECT_EQ(copySlots, slots);
        vantuTableFree(&copy);
    }
    for (int32_t kind : {VantuKeyNone, VantuKeyText}) {
        vantuTableFree(&table);
        init(kind);
        ASSERT_NE(add(kind == VantuKeyText ? textKey("a") : 0), nullptr);
        EXPECT_EQ(vantuTableKeyRun(&table, nullptr, nullptr), 0) << "kind " << kind;
    }
    EXPECT_EQ(vantuTableKeyRun(nullptr, nullptr, nullptr), 0);
}

// Tables of a few MiB take their blocks from the platform's large blocks: growth into them, out
// of them (fit), copies and removals keep every element, and new slots and key slots read zero.
TEST(TableLargeBlocks, GrowCopyFitAndFreeKeepEveryElement) {
    struct Big {
        int32_t key;
        int32_t filler[15];
    };
    VantuTable t;
    ASSERT_EQ(1, vantuTableInit(&t, sizeof(Big), VantuKeyValue));
    const int32_t n = 100000;  // 6.4 MB of elements
    for (int32_t k = 1; k <= n; k++) {
        Big* e = (Big*)vantuTableAdd(&t, k);
        ASSERT_NE(nullptr, e) << k;
        ASSERT_EQ(0, e->key) << k;
        ASSERT_EQ(0, e->filler[14]) << k;
        e->key = k;
    }
    EXPECT_EQ(131072, t.capacity);
    const VantuKeySlot* slots = (const VantuKeySlot*)t.keySlots;
    for (int32_t s = n; s < t.capacity; s++) ASSERT_EQ(0, slots[s].used) << s;

    VantuTable copy;
    ASSERT_EQ(1, vantuTableCopy(&t, &copy));
    for (int32_t k = 7; k <= n; k += 7) ASSERT_EQ(1, vantuTableRemove(&copy, k));
    for (int32_t k = 1; k <= 3000; k++) ((Big*)vantuTableAdd(&copy, n + k * 13))->key = n + k * 13;
    for (int32_t k = 1; k <= n; k++) {
        ASSERT_EQ(k, ((Big*)vantuTableFind(&t, k))->key) << k;
        Big* e = (Big*)vantuTableFind(&copy, k);
        if (k % 7 == 0) ASSERT_EQ(nullptr, e) << k;
        else ASSERT_EQ(k, e->key) << k;
    }
    for (int32_t k = 1; k <= 3000; k++) ASSERT_EQ(n + k * 13, ((Big*)vantuTableFind(&copy, n + k * 13))->key);
    vantuTableFree(&copy);

    // Down from a large block to a small one.
    VantuTable few;
    ASSERT_EQ(1, vantuTableInit(&few, sizeof(Big), VantuKeyValue));
    ASSERT_EQ(1, vantuTableReserve(&few, 200000));
    for (int32_t k = 1; k <= 10; k++) ((Big*)vantuTableAdd(&few, k))->key = k;
    ASSERT_EQ(1, vantuTableFit(&few));
    EXPECT_EQ(16, few.capacity);
    for (int32_t k = 1; k <= 10; k++) EXPECT_EQ(k, ((Big*)vantuTableFind(&few, k))->key);
    EXPECT_EQ(0, ((Big*)vantuTableAdd(&few, 11))->key);
    vantuTableFree(&few);
    vantuTableFree(&t);
}

// ---- Agreement with a literal model --------------------------------------------

namespace {

// The table as its slots would be scanned one by one: the answers the index must reproduce.
struct LiteralTable {
    int32_t kind;
    struct Slot { bool used; int32_t value; std::string text; Item item; };
    std::vector<Slot> slots;
    int32_t count = 0;
    int32_t top = 0;  // slots at and above it were never used

    void resizeTo(size_t size) { slots.resize(size, Slot{false, 0, "", {0, 0}}); }
    void reserve(int32_t n) {
        size_t wanted = slots.empty() ? 16 : slots.size();
        while (wanted < (size_t)n) wanted *= 2;
        if (wanted > slots.size()) resizeTo(wanted);
    }
    void fit() {
        if (slots.empty()) return;
        size_t wanted = 16;
        while (wanted < (size_t)top) wanted *= 2;
        if (wanted < slots.size()) resizeTo(wanted);
    }

    bool matches(const Slot& s, VantuKey key) const {
        if (!s.used || kind == VantuKeyNone) return false;
        if (kind == VantuKeyValue) return s.value == (int32_t)key;
        return key && s.text == (const char*)key;
    }
    int32_t find(VantuKey key) const {
        for (size_t i = 0; i < slots.size(); i++) if (matches(slots[i], key)) return (int32_t)i;
        return -1;
    }
    int32_t add(VantuKey key) {
        if (slots.empty()) slots.resize(16, Slot{false, 0, "", {0, 0}});
        else { int32_t f = find(key); if (f >= 0) return f; }
        if (kind == VantuKeyText && (!key || strlen((const char*)key) > 255)) return -1;
        size_t i = 0;
        while (i < slots.size() && slots[i].used) i++;
        if (i == slots.size()) slots.resize(slots.size() * 2, Slot{false, 0, "", {0, 0}});
        slots[i].used = true;
        if ((int32_t)i >= top) top = (int32_t)i + 1;
        if (kind == VantuKeyText) slots[i].text = (const char*)key;
        else slots[i].value = (int32_t)key;
        count++;
        return (int32_t)i;
    }
    int remove(VantuKey key) {
        if (kind == VantuKeyValue && (int32_t)key <= 0) return 0;
        int32_t f = find(key);
        if (f < 0) return 0;
        slots[f].used = false;
        if (kind == VantuKeyValue) slots[f].value = 0;
        count--;
        return 1;
    }
    int32_t denseOf(int32_t slot) const {
        int32_t n = 0;
        for (int32_t i = 0; i < slot; i++) n += slots[i].used;
        return n;
    }
    int32_t denseAt(int32_t n) const {
        for (size_t i = 0; i < slots.size(); i++) if (slots[i].used && n-- == 0) return (int32_t)i;
        return -1;
    }
};

uint32_t nextTestRandom(uint32_t* state) {
    *state = *state * 1664525u + 1013904223u;
    return *state >> 8;
}

// Runs a long deterministic mix of operations on a table and the literal model side by side;
// a small key range forces reuse, repeated keys, collisions and several growths. With
// sequentialSteps, a Value table first receives the keys firstKey, firstKey + 1, ... in order (as
// ids arrive from a model file) with no removals, looked up in and around their range, and only
// then the mix. With sizing, reserves and fits are mixed in too.
void compareWithLiteral(int32_t kind, uint32_t seed, int sequentialSteps = 0, int32_t firstKey = 0,
                        bool sizing = false) {
    VantuTable t;
    ASSERT_EQ(1, vantuTableInit(&t, sizeof(Item), kind));
    LiteralTable model;
    model.kind = kind;
    std::vector<std::string> texts;
    for (int i = 0; i < 120; i++) texts.push_back(i % 3 == 0 ? "Part" + std::to_string(i) : "part" + std::to_string(i));
    texts.push_back(std::string(256, 'z'));
    uint32_t state = seed;
    auto pickKey = [&](void) -> VantuKey {
        uint32_t r = nextTestRandom(&state);
        if (kind == VantuKeyText) return textKey(texts[r % texts.size()]);
        return (VantuKey)((int32_t)(r % 130) - 10);  // includes 0 and negatives
    };
    int32_t sequentialAdded = 0;
    auto pickAroundSequence = [&](void) -> VantuKey {
        uint32_t r = nextTestRandom(&state) % (uint32_t)(sequentialAdded + 40);
        return (VantuKey)(int32_t)(uint32_t)((int64_t)firstKey - 20 + r);  // wraps as the keys do
    };
    int growthPhase = 0;
    for (int step = 0; step < 20000; step++) {
        uint32_t op = nextTestRandom(&state) % 100;
        // Alternate between filling up and draining so the table grows, empties and refills.
        if (step % 2500 == 0) growthPhase ^= 1;
        VantuKey key = pickKey();
        if (step < sequentialSteps) {
            // Adds of the next key or of one already there, and lookups; no removals.
            if (op < 45) {
                key = (VantuKey)(int32_t)((uint32_t)firstKey + (uint32_t)sequentialAdded++);
                op = 0;
            } else if (op < 55 && sequentialAdded > 0) {
                key = (VantuKey)(int32_t)((uint32_t)firstKey + nextTestRandom(&state) % (uint32_t)sequentialAdded);
                op = 0;
            } else {
                key = pickAroundSequence();
                if (op < 70) op = 75;
            }
        }
        if (op < (growthPhase ? 55u : 25u)) {
            int32_t expected = model.add(key);
            Item* e = (Item*)vantuTableAdd(&t, key);
            ASSERT_EQ(expected, slotOf(t, e)) << "add at step " << step;
            if (e) {
                EXPECT_EQ(model.slots[expected].item.value, e->value) << "bytes of slot at step " << step;
                e->value = step;
                model.slots[expected].item.value = step;
            }
        } else if (op < 70) {
            ASSERT_EQ(model.remove(key), vantuTableRemove(&t, key)) << "remove at step " << step;
        } else if (op < 80) {
            ASSERT_EQ(model.find(key), slotOf(t, vantuTableFind(&t, key))) << "find at step " << step;
        } else if (op < 88) {
            int32_t slot = model.find(key);
            ASSERT_EQ(slot, vantuTableIndexOf(&t, key, 0)) << step;
            ASSERT_EQ(slot < 0 ? -1 : model.denseOf(slot), vantuTableIndexOf(&t, key, 1)) << step;
        } else if (op < 95) {
            int32_t n = (int32_t)(nextTestRandom(&state) % 140) - 2;
            int32_t expectedSlot = (n >= 0 && n < (int32_t)model.slots.size() && model.slots[n].used) ? n : -1;
            if (model.count == 0) expectedSlot = -1;
            ASSERT_EQ(expectedSlot, slotOf(t, vantuTableAt(&t, n, 0))) << step;
            ASSERT_EQ(n < 0 ? -1 : model.denseAt(n), slotOf(t, vantuTableAt(&t, n, 1))) << step;
        } else if (sizing && op < 97) {
            int32_t n = (int32_t)(nextTestRandom(&state) % 3000);
            model.reserve(n);
            ASSERT_EQ(1, vantuTableReserve(&t, n)) << "reserve at step " << step;
        } else if (sizing && op < 98) {
            model.fit();
            ASSERT_EQ(1, vantuTableFit(&t)) << "fit at step " << step;
        } else {
            std::vector<int32_t> expected, got;
            for (size_t i = 0; i < model.slots.size(); i++) if (model.slots[i].used) expected.push_back((int32_t)i);
            VantuKey k = 0;
            for (void* e = vantuTableFirst(&t, &k); e; e = vantuTableNext(&t, &k)) {
                got.push_back(slotOf(t, e));
                if (kind == VantuKeyText) {
                    EXPECT_EQ(model.slots[got.back()].text, (const char*)k);
                } else {
                    EXPECT_EQ(model.slots[got.back()].value, (int32_t)k);
                }
            }
            ASSERT_EQ(expected, got) << "iteration at step " << step;
        }
        ASSERT_EQ(model.count, vantuTableCount(&t)) << step;
        ASSERT_EQ((int32_t)model.slots.size(), t.capacity) << step;
        // A run of keys, when the table names one, is what its slots hold and all they hold.
        int64_t runKey = 0;
        int32_t runSlots = 0;
        if (vantuTableKeyRun(&t, &runKey, &runSlots)) {
            ASSERT_EQ(model.count, runSlots) << "run at step " << step;
            for (int32_t i = 0; i < runSlots; i++) {
                ASSERT_TRUE(model.slots[i].used) << "run at step " << step;
                ASSERT_EQ(model.slots[i].value, (int32_t)(runKey + i)) << "run at step " << step;
            }
        }
    }
    vantuTableFree(&t);
}

}  // namespace

TEST(TableLiteralAgreement, ValueKeys) {
    for (uint32_t seed : {1u, 77u, 4096u}) compareWithLiteral(VantuKeyValue, seed);
}

// Keys arriving in order keep the table dense (each key in the slot its offset names) until a
// removal or a key out of turn; at the top of the 32-bit range the sequence wraps to the most
// negative key, which is out of turn too.
TEST(TableLiteralAgreement, SequentialValueKeysThenTheMix) {
    compareWithLiteral(VantuKeyValue, 3u, 3000, 1);
    compareWithLiteral(VantuKeyValue, 8u, 3000, -3);
    compareWithLiteral(VantuKeyValue, 21u, 3000, INT32_MAX - 1000);
}

TEST(TableLiteralAgreement, TextKeys) {
    for (uint32_t seed : {2u, 99u}) compareWithLiteral(VantuKeyText, seed);
}

TEST(TableLiteralAgreement, NoneKeys) {
    compareWithLiteral(VantuKeyNone, 5u);
}

// Reserving and fitting in the middle of any history leave every answer as the literal model
// gives it (its slots only grow by reserve and shrink to the highest slot ever used by fit).
TEST(TableLiteralAgreement, ReservesAndFitsAnywhere) {
    compareWithLiteral(VantuKeyValue, 31u, 0, 0, true);
    compareWithLiteral(VantuKeyValue, 32u, 3000, 1, true);
    compareWithLiteral(VantuKeyText, 33u, 0, 0, true);
    compareWithLiteral(VantuKeyNone, 34u, 0, 0, true);
}

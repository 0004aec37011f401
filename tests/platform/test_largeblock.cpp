// Large blocks: zero-filled and writable whole, refused when they cannot be had, and (outside the
// address sanitizer, whose build takes them from the allocator) 2 MiB aligned mappings advised for
// huge pages that are gone once given back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/platform.h"

#if defined(__SANITIZE_ADDRESS__)
#define BLOCKS_FROM_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BLOCKS_FROM_MALLOC 1
#endif
#endif

namespace {

const size_t MiB = (size_t)1 << 20;

// Index of the first byte of the block that is not zero, or size when all are.
size_t firstNonZero(const unsigned char* block, size_t size) {
    for (size_t i = 0; i < size; i++)
        if (block[i] != 0) return i;
    return size;
}

#ifndef BLOCKS_FROM_MALLOC
// The lines /proc/self/smaps gives for the mapping that holds the address; empty when none does.
std::string mappingOf(const void* address) {
    std::ifstream in("/proc/self/smaps");
    std::string line, found;
    bool inside = false;
    uintptr_t at = (uintptr_t)address;
    while (std::getline(in, line)) {
        unsigned long long start = 0, end = 0;
        char dash = 0;
        std::istringstream head(line);
        // A mapping's first line starts "start-end " in hex; its other lines start with a name.
        if (head >> std::hex >> start >> dash >> end && dash == '-') {
            if (inside) break;
            inside = at >= start && at < end;
        }
        if (inside) found += line + "\n";
    }
    return found;
}

bool hugePagesOffered() {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(in, modes);
    return modes.find("[always]") != std::string::npos || modes.find("[madvise]") != std::string::npos;
}
#endif

}  // namespace

TEST(PlatformLargeBlock, BlocksAreZeroFilledAndWritableWholeEachTimeTheyAreMade) {
    const size_t sizes[] = {1, 4095, 4096, 2 * MiB - 1, 2 * MiB, 2 * MiB + 1, 5 * MiB + 3};
    for (size_t size : sizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        // Twice: a block given back and asked for again is zero-filled again.
        for (int round = 0; round < 2; round++) {
            unsigned char* block = (unsigned char*)platformLargeBlock(size);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(firstNonZero(block, size), size);
            for (size_t i = 0; i < size; i++) block[i] = (unsigned char)(i * 7 + 1);
            size_t wrong = size;
            for (size_t i = 0; i < size && wrong == size; i++)
                if (block[i] != (unsigned char)(i * 7 + 1)) wrong = i;
            EXPECT_EQ(wrong, size);
            platformLargeBlockFree(block, size);
        }
    }
}

TEST(PlatformLargeBlock, SizesThatCannotBeHadAreRefused) {
    const size_t sizes[] = {0, PlatformLargeBlockMax + 1, SIZE_MAX / 2 + 1, SIZE_MAX - 4096, SIZE_MAX};
    for (size_t size : sizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        void* block = platformLargeBlock(size);
        EXPECT_EQ(block, nullptr);
        platformLargeBlockFree(block, size);
    }
}

TEST(PlatformLargeBlock, LargeBlocksAreAlignedMappingsAdvisedForHugePagesAndGoneWhenGivenBack) {
#ifdef BLOCKS_FROM_MALLOC
    GTEST_SKIP() << "the address sanitizer's build takes blocks from the allocator";
#else
    const size_t size = 6 * MiB + 100;
    unsigned char* block = (unsigned char*)platformLargeBlock(size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ((uintptr_t)block % (2 * MiB), 0u);
    std::string mapping = mappingOf(block);
    ASSERT_FALSE(mapping.empty());
    EXPECT_NE(mappingOf(block + size - 1), "") << "the whole block is mapped";
    if (hugePagesOffered()) {
        size_t flags = mapping.find("VmFlags:");
        ASSERT_NE(flags, std::string::npos) << mapping;
        std::string line = mapping.substr(flags, mapping.find('\n', flags) - flags) + " ";
        EXPECT_NE(line.find(" hg "), std::string::npos) << line;
    }
    platformLargeBlockFree(block, size);
    EXPECT_EQ(mappingOf(block), "");
    EXPECT_EQ(mappingOf(block + size - 1), "");
#endif
}

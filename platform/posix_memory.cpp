// Large blocks on POSIX: anonymous mappings, 2 MiB aligned and advised for huge pages.
#include "platform/platform.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

// ---- Module state ------------------------------------------------------------

// Under AddressSanitizer the blocks come from the allocator instead, so that a write past a
// block's end is still reported.
#if defined(__SANITIZE_ADDRESS__)
#define LARGE_BLOCKS_FROM_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LARGE_BLOCKS_FROM_MALLOC 1
#endif
#endif

// ---- Large blocks ------------------------------------------------------------

#ifdef LARGE_BLOCKS_FROM_MALLOC

void* platformLargeBlock(size_t size) {
    return size && size <= PlatformLargeBlockMax ? calloc(size, 1) : nullptr;
}

void platformLargeBlockFree(void* block, size_t) { free(block); }

#else

// The huge page size the mappings are aligned to (x86-64 and arm64 with 4 KiB base pages).
static const size_t HugePage = (size_t)2 << 20;

// Bytes mapped for a block of size bytes: whole huge pages from one huge page on, so that every
// huge page of the block lies inside the mapping; else the size itself. 0 for a size above the
// largest block.
static size_t mappedBytes(size_t size) {
    if (size > PlatformLargeBlockMax) return 0;
    if (size < HugePage) return size;
    return (size + HugePage - 1) & ~(HugePage - 1);
}

void* platformLargeBlock(size_t size) {
    size_t length = mappedBytes(size);
    if (length == 0) return nullptr;
    if (length < HugePage) {
        void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return p == MAP_FAILED ? nullptr : p;
    }
    // One huge page more than needed, then the ends cut off so the block starts on a boundary.
    size_t spare = length + HugePage;
    void* p = mmap(nullptr, spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    uintptr_t start = (uintptr_t)p;
    uintptr_t aligned = (start + HugePage - 1) & ~(uintptr_t)(HugePage - 1);
    size_t head = aligned - start, tail = spare - head - length;
    if (head) munmap(p, head);
    if (tail) munmap((void*)(aligned + length), tail);
#ifdef MADV_HUGEPAGE
    // Advice only: where huge pages are off or cannot be had, the block has ordinary pages.
    madvise((void*)aligned, length, MADV_HUGEPAGE);
#endif
    return (void*)aligned;
}

void platformLargeBlockFree(void* block, size_t size) {
    if (!block) return;
    size_t length = mappedBytes(size);
    if (length) munmap(block, length);
}

#endif

// FreeType's memory held to its bound: what FreeType holds in all, over
// allocations, growth and frees, never passes it, and a refused request
// leaves the block it would have replaced as it was.
#include "KFontMemory.h"

#include <cstring>

#include <gtest/gtest.h>

TEST(KFontMemory, HoldsNoMoreThanItsBoundInAll) {
    KFontMemory memory;
    FT_Memory record = memory.Record();
    const long limit = (long)KFontMemory::kLimitBytes;

    void *half = record->alloc(record, limit / 2);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(memory.HeldBytes(), (size_t)limit / 2);
    // A second half fits exactly; one byte more does not.
    EXPECT_EQ(record->alloc(record, limit / 2 + 1), nullptr);
    void *rest = record->alloc(record, limit / 2);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(memory.HeldBytes(), (size_t)limit);
    EXPECT_EQ(record->alloc(record, 1), nullptr);

    // Growth past the bound is refused and the block keeps its bytes.
    memset(half, 0x5A, 16);
    EXPECT_EQ(record->realloc(record, limit / 2, limit / 2 + 1, half), nullptr);
    EXPECT_EQ(static_cast<unsigned char *>(half)[15], 0x5A);
    EXPECT_EQ(memory.HeldBytes(), (size_t)limit);

    // Freed bytes can be had again; a shrunk block gives back the rest.
    record->free(record, rest);
    EXPECT_EQ(memory.HeldBytes(), (size_t)limit / 2);
    half = record->realloc(record, limit / 2, 100, half);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(static_cast<unsigned char *>(half)[15], 0x5A);
    EXPECT_EQ(memory.HeldBytes(), 100u);
    record->free(record, half);
    EXPECT_EQ(memory.HeldBytes(), 0u);
}

// Sizes past the bound, and those FreeType never asks for (0 and below), are
// refused before anything is asked of the system.
TEST(KFontMemory, RefusesSizesBeyondTheBoundOutright) {
    KFontMemory memory;
    FT_Memory record = memory.Record();
    for (long size : {(long)KFontMemory::kLimitBytes + 1, 0x7FFFFFFFL, -1L, 0L}) {
        EXPECT_EQ(record->alloc(record, size), nullptr) << size;
    }
    EXPECT_EQ(memory.HeldBytes(), 0u);
}

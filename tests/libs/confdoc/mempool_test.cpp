/*
 * Tests MemPool, an arena that hands out pieces of chunks and empties every chunk at once on
 * free(). InspectablePool derives from it only to read its protected chunk list and counters. The
 * tests pin down several behaviours. Placement is first-fit across chunks. A request larger than
 * the chunk size gets a chunk of its own size. After a reset, allocation starts again at chunk 0.
 * The first chunk is created on demand. Once ten resets have been counted while more than one
 * chunk exists, one reset drops the newest chunk, unless that period's peak usage kept it, and
 * then restarts both counters.
 */
#include "mempool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Exposes the arena's chunks to the tests.
class InspectablePool : public MemPool {
public:
    explicit InspectablePool(unsigned size) : MemPool(size) {}
    // These accessors read the base's chunkCount, chunks, resetCount and peakUsage directly, so
    // the tests depend on those member names.
    uint32_t ChunkCount() const { return chunkCount; }
    const PoolChunk& Chunk(uint32_t i) const { return *chunks[i]; }
    uint32_t ResetCount() const { return resetCount; }
    uint32_t PeakUsage() const { return peakUsage; }
    // Checks p against the half-open range from buffer to buffer + size.
    bool InChunk(const void* p, uint32_t i) const
    {
        const char* c = static_cast<const char*>(p);
        return c >= chunks[i]->buffer && c < chunks[i]->buffer + chunks[i]->size;
    }
};

TEST(MemPoolTest, InitializeCreatesOneDefaultChunk)
{
    InspectablePool pool(1024);
    // The constructor makes no chunk. initialize() adds the first one at the configured size, and
    // a repeated call returns 0 without adding another.
    EXPECT_EQ(0u, pool.ChunkCount());
    ASSERT_EQ(0, pool.initialize());
    ASSERT_EQ(1u, pool.ChunkCount());
    EXPECT_EQ(1024u, pool.Chunk(0).size);
    EXPECT_EQ(0u, pool.Chunk(0).used);
    ASSERT_EQ(0, pool.initialize());  // no second first chunk
    EXPECT_EQ(1u, pool.ChunkCount());
}

TEST(MemPoolTest, FirstFitPrefersEarlierChunks)
{
    InspectablePool pool(1024);
    ASSERT_EQ(0, pool.initialize());
    // 1000 bytes fit in the 1024-byte chunk 0, but 1000 + 30 does not, so b starts a second chunk
    // of the default size.
    char* a = static_cast<char*>(pool.alloc(1000));
    char* b = static_cast<char*>(pool.alloc(30));
    ASSERT_EQ(2u, pool.ChunkCount());
    EXPECT_EQ(pool.Chunk(0).buffer, a);
    EXPECT_EQ(pool.Chunk(1).buffer, b);
    EXPECT_EQ(1024u, pool.Chunk(1).size);
    // 24 bytes are still free in the first chunk.
    char* c = static_cast<char*>(pool.alloc(20));
    EXPECT_EQ(a + 1000, c);
    // d needs 5 bytes and only 4 remain in chunk 0, so it goes to chunk 1 at b + 30; the totals
    // become 1000 + 20 = 1020 and 30 + 5 = 35.
    char* d = static_cast<char*>(pool.alloc(5));
    EXPECT_EQ(b + 30, d);
    EXPECT_EQ(1020u, pool.Chunk(0).used);
    EXPECT_EQ(35u, pool.Chunk(1).used);
}

TEST(MemPoolTest, LargeRequestGetsChunkOfItsOwnSize)
{
    InspectablePool pool(1024);
    ASSERT_EQ(0, pool.initialize());
    // 5000 exceeds the chunk size, so the new chunk is sized exactly to the request and is full at
    // once; the next small request still finds room in chunk 0.
    char* big = static_cast<char*>(pool.alloc(5000));
    ASSERT_EQ(2u, pool.ChunkCount());
    EXPECT_EQ(pool.Chunk(1).buffer, big);
    EXPECT_EQ(5000u, pool.Chunk(1).size);
    EXPECT_EQ(5000u, pool.Chunk(1).used);
    std::memset(big, 'x', 5000);  // the whole piece is usable
    EXPECT_TRUE(pool.InChunk(pool.alloc(10), 0));
}

TEST(MemPoolTest, ResetStartsAgainAtTheFirstChunk)
{
    InspectablePool pool(1024);
    ASSERT_EQ(0, pool.initialize());
    void* first = pool.alloc(100);
    pool.alloc(2000);
    // After free(), every chunk's used count is back to 0 (chunk 1 included), so the next
    // allocation reuses the start of chunk 0.
    pool.free();
    EXPECT_EQ(first, pool.alloc(1));
    EXPECT_EQ(0u, pool.Chunk(1).used);
}

TEST(MemPoolTest, ZeroSizedAllocationUsesNoSpace)
{
    InspectablePool pool(1024);
    ASSERT_EQ(0, pool.initialize());
    pool.alloc(10);
    // A zero-byte request returns the current end of the used area and advances nothing.
    void* p = pool.alloc(0);
    EXPECT_EQ(pool.Chunk(0).buffer + 10, p);
    EXPECT_EQ(10u, pool.Chunk(0).used);
    EXPECT_EQ(1u, pool.ChunkCount());
}

TEST(MemPoolTest, CallocAndStrdup)
{
    InspectablePool pool(64);
    ASSERT_EQ(0, pool.initialize());
    // The 0xAA fill beforehand makes sure calloc's zeros come from clearing, not from untouched
    // memory.
    std::memset(pool.alloc(32), 0xAA, 32);
    pool.free();
    unsigned char* z = static_cast<unsigned char*>(pool.calloc(32));
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(0, z[i]) << "byte " << i;

    const std::string long_text(100, 'q');
    // 100 bytes exceed the 64-byte chunk, so the copy needs a chunk of its own; an empty source
    // still yields a terminated empty string.
    char* copy = pool.strdup(long_text.c_str());
    EXPECT_EQ(long_text, copy);
    EXPECT_STREQ("", pool.strdup(""));
}

TEST(MemPoolTest, WorksWithoutInitialize)
{
    InspectablePool pool(16);
    // Without initialize, the first allocation creates chunk 0 at the constructor's size.
    char* p = pool.strdup("hello");
    EXPECT_STREQ("hello", p);
    EXPECT_EQ(1u, pool.ChunkCount());
    EXPECT_EQ(16u, pool.Chunk(0).size);
    pool.free();
}

// `times` resets, each after handing out `use` bytes.
void ResetTimes(InspectablePool& pool, int times, unsigned use)
{
    for (int i = 0; i < times; ++i) {
        pool.alloc(use);
        pool.free();
    }
}

TEST(MemPoolTest, TenthResetDropsUnneededLastChunk)
{
    InspectablePool pool(1024);
    ASSERT_EQ(0, pool.initialize());
    // addNewChunk(0) adds a chunk of the default size (in the last test Chunk(1).size is 100), and
    // no allocation here ever needs it.
    pool.addNewChunk(0);
    ASSERT_EQ(2u, pool.ChunkCount());
    // Each 1023-byte use fits in chunk 0, so the second chunk is never used. Nine resets keep it,
    // the tenth drops it, and both counters restart at zero.
    ResetTimes(pool, 9, 1023);
    EXPECT_EQ(2u, pool.ChunkCount());
    ResetTimes(pool, 1, 1023);
    EXPECT_EQ(1u, pool.ChunkCount());
    EXPECT_EQ(0u, pool.ResetCount());
    EXPECT_EQ(0u, pool.PeakUsage());
    // The arena grows again after a shrink.
    pool.alloc(1000);
    // 1000 + 1000 exceeds one chunk, so the second chunk is created again.
    pool.alloc(1000);
    EXPECT_EQ(2u, pool.ChunkCount());
    pool.free();
}

TEST(MemPoolTest, PeakThatNeededLastChunkKeepsIt)
{
    InspectablePool pool(1024);
    ASSERT_EQ(0, pool.initialize());
    pool.addNewChunk(0);
    ResetTimes(pool, 4, 10);
    // One reset of the period used 1024 bytes: both chunks were needed.
    pool.alloc(1000);
    pool.alloc(24);
    pool.free();
    // This loop brings the period to its tenth reset (4 + 1 + 5). The peak keeps the chunk, and
    // the period starts over.
    ResetTimes(pool, 5, 10);
    EXPECT_EQ(2u, pool.ChunkCount());
    EXPECT_EQ(0u, pool.ResetCount());  // the period starts afresh
    ResetTimes(pool, 10, 10);
    EXPECT_EQ(1u, pool.ChunkCount());
}

TEST(MemPoolTest, SingleChunkKeepsCountersRunning)
{
    InspectablePool pool(1024);
    ASSERT_EQ(0, pool.initialize());
    // With a single chunk the check never removes anything, so resetCount keeps climbing past 10.
    ResetTimes(pool, 25, 10);
    EXPECT_EQ(1u, pool.ChunkCount());
    EXPECT_EQ(25u, pool.ResetCount());
    // Once a second chunk exists the very next reset checks.
    pool.addNewChunk(0);
    ResetTimes(pool, 1, 10);
    EXPECT_EQ(1u, pool.ChunkCount());
    EXPECT_EQ(0u, pool.ResetCount());
}

TEST(MemPoolTest, OnlyTheNewestChunkGoesPerPeriod)
{
    InspectablePool pool(100);
    ASSERT_EQ(0, pool.initialize());
    pool.addNewChunk(0);
    pool.addNewChunk(500);
    ASSERT_EQ(3u, pool.ChunkCount());
    // One period removes only the 500-byte chunk; the default-size chunk at index 1 lasts until
    // the next ten resets.
    ResetTimes(pool, 10, 1);
    ASSERT_EQ(2u, pool.ChunkCount());
    EXPECT_EQ(100u, pool.Chunk(1).size);
    ResetTimes(pool, 10, 1);
    EXPECT_EQ(1u, pool.ChunkCount());
}

} // namespace

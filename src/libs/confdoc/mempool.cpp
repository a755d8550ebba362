/*
 * Arena allocator: alloc hands out pieces first-fit from a list of chunks, and a request no chunk
 * fits gets a new chunk of at least defaultChunkSize. Pieces are never freed one by one; free()
 * empties every chunk at once, which invalidates every earlier piece, and every tenth reset may
 * give the newest chunk back.
 */
#include "mempool.h"

#include <cstdlib>
#include <cstring>
#include <new>

// A zero size still mallocs one byte, so buffer is never null.
MemPool::PoolChunk::PoolChunk(unsigned n)
    : buffer(static_cast<char*>(std::malloc(n != 0 ? n : 1))), used(0), size(n)
{
    if (buffer == nullptr)
        throw std::bad_alloc();
}

MemPool::PoolChunk::~PoolChunk()
{
    std::free(buffer);
}

MemPool::MemPool(unsigned defaultChunkSize)
    : chunks(nullptr), chunkCount(0), defaultChunkSize(defaultChunkSize), peakUsage(0), resetCount(0)
{
}

MemPool::~MemPool()
{
    for (uint32_t i = 0; i < chunkCount; ++i)
        delete chunks[i];
    std::free(chunks);
}

// Only the first call creates a chunk; without it, alloc creates one on first use.
int MemPool::initialize()
{
    if (chunkCount != 0)
        return 0;
    PoolChunk** array = static_cast<PoolChunk**>(std::realloc(chunks, sizeof(PoolChunk*)));
    if (array == nullptr)
        return -1;
    chunks = array;
    chunks[0] = new PoolChunk(defaultChunkSize);
    chunkCount = 1;
    return 0;
}

void* MemPool::alloc(unsigned n)
{
    // Pieces are not aligned: each starts right after the previous one.
    for (uint32_t i = 0; i < chunkCount; ++i) {
        PoolChunk* chunk = chunks[i];
        if (chunk->size - chunk->used >= n) {
            char* piece = chunk->buffer + chunk->used;
            chunk->used += n;
            return piece;
        }
    }
    PoolChunk* chunk = addNewChunk(n);
    chunk->used = n;
    return chunk->buffer;
}

void* MemPool::calloc(unsigned n)
{
    void* piece = alloc(n);
    std::memset(piece, 0, n);
    return piece;
}

char* MemPool::strdup(const char* s)
{
    size_t len = std::strlen(s) + 1;
    if (len > UINT32_MAX)
        throw std::bad_alloc();
    char* copy = static_cast<char*>(alloc(static_cast<unsigned>(len)));
    std::memcpy(copy, s, len);
    return copy;
}

MemPool::PoolChunk* MemPool::addNewChunk(unsigned n)
{
    // Create the chunk first so a failure leaves the array as it was.
    PoolChunk* chunk = new PoolChunk(n > defaultChunkSize ? n : defaultChunkSize);
    PoolChunk** array =
        static_cast<PoolChunk**>(std::realloc(chunks, (chunkCount + 1) * sizeof(PoolChunk*)));
    if (array == nullptr) {
        delete chunk;
        throw std::bad_alloc();
    }
    chunks = array;
    chunks[chunkCount++] = chunk;
    return chunk;
}

void MemPool::free()
{
    ++resetCount;
    uint64_t totalUsed = 0;
    uint64_t totalSize = 0;
    for (uint32_t i = 0; i < chunkCount; ++i) {
        totalUsed += chunks[i]->used;
        totalSize += chunks[i]->size;
        chunks[i]->used = 0;
    }
    if (totalUsed > peakUsage)
        peakUsage = totalUsed > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(totalUsed);

    // Shrinking is considered only from the tenth reset on and with two or more chunks; the
    // counters restart only after such a check.
    if (resetCount <= 9 || chunkCount <= 1)
        return;
    // Give the newest chunk back when the busiest line of the period would
    // have fitted into the chunks before it.
    if (peakUsage < totalSize - chunks[chunkCount - 1]->size) {
        // E.g. with chunks of 1024 and 3000 bytes, a peak of 900 is below 4024 - 3000, so the
        // 3000-byte chunk goes; a peak of 1500 keeps it.
        --chunkCount;
        delete chunks[chunkCount];
        chunks[chunkCount] = nullptr;
    }
    peakUsage = 0;
    resetCount = 0;
}

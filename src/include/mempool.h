// MemPool: an arena for short-lived strings.
//
// Pieces are carved out of a list of fixed blocks (chunks) by moving a fill
// mark and are never released one by one: free() resets the whole arena at
// once. Every piece stays valid until the next free() or the destruction of
// the arena. There is no alignment, padding or header between pieces.
//
// Heap exhaustion is not reported through return values: a chunk buffer or
// the chunk array that cannot be allocated throws std::bad_alloc, leaving the
// arena as it was. The exception is initialize(), whose documented contract
// returns -1 when the chunk array cannot be allocated.
//
// Not thread-safe: an arena belongs to one owner and one thread.
#ifndef KORVELIN_MEMPOOL_H
#define KORVELIN_MEMPOOL_H

#include <cstdint>

class MemPool {
public:
    // One fixed block of the arena; owns its buffer.
    class PoolChunk {
    public:
        // Allocates `size` bytes; throws std::bad_alloc when the heap cannot.
        explicit PoolChunk(unsigned size);
        ~PoolChunk();
        PoolChunk(const PoolChunk&) = delete;
        PoolChunk& operator=(const PoolChunk&) = delete;

        char* buffer;
        uint32_t used;  // bytes handed out from the start of buffer
        uint32_t size;  // length of buffer, fixed
    };

    // Creates an arena without any chunk; call initialize() before use.
    explicit MemPool(unsigned defaultChunkSize);
    virtual ~MemPool();
    MemPool(const MemPool&) = delete;
    MemPool& operator=(const MemPool&) = delete;

    // Allocates the chunk array and the first chunk of defaultChunkSize bytes.
    // Returns 0, or -1 when the chunk array cannot be allocated (the arena then
    // has no chunk; alloc() still works and creates one). Calling it again on
    // an arena that already has chunks does nothing and returns 0.
    int initialize();

    // n bytes of undefined content, first fit over the chunks in creation
    // order; a new chunk of max(n, defaultChunkSize) bytes when none has room.
    void* alloc(unsigned n);
    // alloc(n) filled with zero bytes.
    void* calloc(unsigned n);
    // A copy of s with its terminating zero byte.
    char* strdup(const char* s);
    // Appends a chunk of max(n, defaultChunkSize) bytes and returns it.
    PoolChunk* addNewChunk(unsigned n);
    // Resets the arena: every piece handed out becomes invalid. Every tenth
    // reset the newest chunk is released when the largest use seen since the
    // previous check would have fitted without it.
    void free();

protected:
    PoolChunk** chunks;         // the first chunkCount entries are live
    uint32_t chunkCount;
    uint32_t defaultChunkSize;
    uint32_t peakUsage;         // largest total use seen at a reset since the last check
    uint32_t resetCount;        // resets since the last check
};

#endif

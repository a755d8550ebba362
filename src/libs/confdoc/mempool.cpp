// Placeholder until the arena lands.
#include "mempool.h"

MemPool::PoolChunk::PoolChunk(unsigned n) : buffer(nullptr), used(0), size(n) {}
MemPool::PoolChunk::~PoolChunk() {}
MemPool::MemPool(unsigned n)
    : chunks(nullptr), chunkCount(0), defaultChunkSize(n), peakUsage(0), resetCount(0) {}
MemPool::~MemPool() {}
int MemPool::initialize() { return -1; }
void* MemPool::alloc(unsigned) { return nullptr; }
void* MemPool::calloc(unsigned) { return nullptr; }
char* MemPool::strdup(const char*) { return nullptr; }
MemPool::PoolChunk* MemPool::addNewChunk(unsigned) { return nullptr; }
void MemPool::free() {}

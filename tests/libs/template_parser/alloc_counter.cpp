/*
 * Replaces the global operator new and delete, so each successful allocation increments an atomic
 * count and each non-null delete decrements it; live_blocks reads the count.
 */
#include "alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_live{0};

void* counted_alloc(std::size_t size) {
    // A zero-size request asks malloc for one byte, so null from malloc always means failure and
    // becomes bad_alloc.
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    ++g_live;
    return p;
}

void counted_free(void* p) noexcept {
    if (!p) return;
    --g_live;
    std::free(p);
}
}  // namespace

long alloc_counter::live_blocks() { return g_live.load(); }

void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }

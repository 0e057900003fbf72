#pragma once
// Counts the heap allocations of a test program while a test asks it to:
// replaces every form of the global operator new and delete (plain, array,
// nothrow, aligned) with malloc and free, counting while `counting` is set.
// The physics library takes its heap blocks through operator new too
// (platform/physics/PhysicsMemory.h), so they are counted as well.
//
// Include it in exactly one source file of a test program.
#include <atomic>
#include <cstdlib>
#include <new>

namespace testsupport {
inline std::atomic<bool> counting{false};
inline std::atomic<long long> allocations{0};

inline void CountOne() {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}
inline void* Allocate(std::size_t size) {
    CountOne();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
inline void* AllocateAligned(std::size_t size, std::align_val_t align) {
    CountOne();
    const auto a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}

}  // namespace testsupport

void* operator new(std::size_t size) {
    return testsupport::Allocate(size);
}
void* operator new[](std::size_t size) {
    return testsupport::Allocate(size);
}
// The standard library's temporary buffers (std::stable_sort) take these.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    testsupport::CountOne();
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t align) {
    return testsupport::AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return testsupport::AllocateAligned(size, align);
}
// GCC takes the replaced operators for a mismatched pair; they match (malloc and free).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

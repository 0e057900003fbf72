#pragma once
// Poisoning of memory a pool keeps for reuse: under the address sanitizer a
// use of a freed-and-kept block is still reported; otherwise it costs nothing.
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define DT_MEMORY_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DT_MEMORY_POISON 1
#endif
#endif
#if defined(DT_MEMORY_POISON)
#include <sanitizer/asan_interface.h>
#endif

namespace dt {

inline void PoisonMemory([[maybe_unused]] void* p, [[maybe_unused]] std::size_t n) {
#if defined(DT_MEMORY_POISON)
    ASAN_POISON_MEMORY_REGION(p, n);
#endif
}
inline void UnpoisonMemory([[maybe_unused]] void* p, [[maybe_unused]] std::size_t n) {
#if defined(DT_MEMORY_POISON)
    ASAN_UNPOISON_MEMORY_REGION(p, n);
#endif
}

}  // namespace dt

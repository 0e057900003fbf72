#include "platform/physics/PhysicsMemory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <new>

#include "platform/engine/MemoryPoison.h"

namespace dt {
namespace {

constexpr int kClassCount = 8;
constexpr std::size_t kSmallest = 32;
constexpr std::size_t kLargest = kSmallest << (kClassCount - 1);
constexpr std::size_t kKeptBytesPerClass = 256 * 1024;
// Bullet asks for 16-byte alignment; the global operator new gives it.
constexpr std::size_t kAlign = 16;
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= kAlign);
constexpr std::uint32_t kUnpooled = 0xFFFFFFFFu;

// In front of every payload, so that a free knows where its block came from.
// A pooled block starts with its header; while it is free, the header links
// it into its class's list, and the payload is untouched (under the address
// sanitizer it is poisoned, so that a use after free is still caught).
struct Header {
    union {
        void* base;    // unpooled: what operator new returned
        Header* next;  // pooled and free
    };
    std::uint32_t sizeClass;
    std::uint32_t alignment;  // of an unpooled block
};
static_assert(sizeof(Header) == kAlign);

struct SizeClass {
    Header* head = nullptr;
    std::size_t kept = 0;
};

// Plain data, constant-initialised: usable before any other static and never
// torn down, so blocks freed late in the program's exit still find it.
constinit std::array<SizeClass, kClassCount> classes{};
constinit bool installed = false;

constexpr std::size_t PayloadOf(std::uint32_t sizeClass) {
    return kSmallest << sizeClass;
}

std::uint32_t ClassOf(std::size_t size) {
    const std::size_t rounded = std::bit_ceil(std::max(size, kSmallest));
    return static_cast<std::uint32_t>(std::countr_zero(rounded) - std::countr_zero(kSmallest));
}

void* Allocate(std::size_t size, int alignment) {
    const std::size_t align = std::bit_ceil(static_cast<std::size_t>(std::max(alignment, 1)));
    if (align <= kAlign && size <= kLargest) {
        const std::uint32_t k = ClassOf(size);
        SizeClass& c = classes[k];
        if (Header* h = c.head) {
            c.head = h->next;
            --c.kept;
            UnpoisonMemory(h + 1, PayloadOf(k));
            return h + 1;
        }
        auto* h = static_cast<Header*>(::operator new(sizeof(Header) + PayloadOf(k)));
        h->next = nullptr;
        h->sizeClass = k;
        h->alignment = static_cast<std::uint32_t>(kAlign);
        return h + 1;
    }
    const std::size_t a = std::max(align, kAlign);
    const std::size_t pad = std::max(sizeof(Header), a);
    if (size > SIZE_MAX - pad) throw std::bad_alloc();
    void* base = a > __STDCPP_DEFAULT_NEW_ALIGNMENT__ ? ::operator new(pad + size, std::align_val_t(a))
                                                      : ::operator new(pad + size);
    Header* h = reinterpret_cast<Header*>(static_cast<char*>(base) + pad) - 1;
    h->base = base;
    h->sizeClass = kUnpooled;
    h->alignment = static_cast<std::uint32_t>(a);
    return h + 1;
}

void Free(void* payload) {
    if (!payload) return;
    Header* h = static_cast<Header*>(payload) - 1;
    if (h->sizeClass == kUnpooled) {
        if (h->alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
            ::operator delete(h->base, std::align_val_t(h->alignment));
        else
            ::operator delete(h->base);
        return;
    }
    SizeClass& c = classes[h->sizeClass];
    if ((c.kept + 1) * PayloadOf(h->sizeClass) > kKeptBytesPerClass) {
        ::operator delete(h);
        return;
    }
    PoisonMemory(payload, PayloadOf(h->sizeClass));
    h->next = c.head;
    c.head = h;
    ++c.kept;
}

// Before main, so that no block of Bullet's default allocator can outlive the switch.
[[maybe_unused]] const bool installedAtStart = (InstallPhysicsMemory(), true);

}  // namespace

void InstallPhysicsMemory() {
    if (installed) return;
    installed = true;
    btAlignedAllocSetCustomAligned(&Allocate, &Free);
}

void ReservePhysicsMemory(std::size_t bytesPerClass) {
    for (std::uint32_t k = 0; k < kClassCount; ++k) {
        SizeClass& c = classes[k];
        const std::size_t blocks = std::min(bytesPerClass, kKeptBytesPerClass) / PayloadOf(k);
        while (c.kept < blocks) {
            auto* h = static_cast<Header*>(::operator new(sizeof(Header) + PayloadOf(k)));
            h->sizeClass = k;
            h->alignment = static_cast<std::uint32_t>(kAlign);
            PoisonMemory(h + 1, PayloadOf(k));
            h->next = c.head;
            c.head = h;
            ++c.kept;
        }
    }
}

std::size_t PhysicsMemoryKeptBlocks() {
    std::size_t kept = 0;
    for (const SizeClass& c : classes) kept += c.kept;
    return kept;
}

}  // namespace dt

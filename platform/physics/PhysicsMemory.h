#pragma once
// The memory of the physics library: every allocation Bullet makes goes through
// small size classes that keep freed blocks for reuse. A pair of bodies that
// meet, part and meet again gets its collision algorithm's lists back from the
// free lists instead of from the heap, so steady driving allocates nothing.
//
// Bounds: payloads up to 4 KiB are pooled, in classes of 32 B doubling; each
// class keeps at most 256 KiB of free blocks and hands the rest back to the
// heap. Larger or more strictly aligned blocks go straight to the heap.
//
// Where the memory comes from: new blocks (a class's refill, or a block too big
// for the classes) come from the global operator new, so a program that counts
// operator new sees every real allocation of the physics; a block reused from a
// free list is none.
//
// Installed once for the whole program, before the first world is built (this
// library does it at start-up), and never removed: Bullet's allocator must not
// change while any of its blocks live. Nothing else may call
// btAlignedAllocSetCustomAligned (btAlignedAllocSetCustom has no effect now).
//
// Threads: Bullet runs on the main thread only in this game; the free lists
// have no lock, and nothing may allocate through Bullet on another thread.
#include <cstddef>

namespace dt {

// Points Bullet's allocation at the free lists; idempotent.
void InstallPhysicsMemory();

// Fills every class's free list up to `bytesPerClass` of free blocks (within
// its bound), so that pairs first met in the middle of a drive (a car reaching
// new kerbs and triggers) take blocks made at load time. Each world reserves
// kReservedBytesPerClass when it is made, and the physics system again when a
// scene has loaded (its colliders took blocks): a megabyte over the classes (a car
// driving through the city was seen to hold up to 256 blocks of one class).
inline constexpr std::size_t kReservedBytesPerClass = 128 * 1024;
void ReservePhysicsMemory(std::size_t bytesPerClass);

// Free blocks kept for reuse, over all classes; for tests and figures.
std::size_t PhysicsMemoryKeptBlocks();

}  // namespace dt

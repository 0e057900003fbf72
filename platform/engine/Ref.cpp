#include "platform/engine/Ref.h"

#include <vector>

namespace dt {
namespace {
struct Slot {
    RefTarget* target = nullptr;
    std::uint32_t generation = 1;
};
// Slot 0 is never handed out, so a zero Ref reads as none without a lookup.
struct Table {
    std::vector<Slot> slots = std::vector<Slot>(1);
    std::vector<std::uint32_t> free;
};
Table& TheTable() {
    static Table* table = new Table;  // outlives every static that may hold a target
    return *table;
}
}  // namespace

RefTarget::RefTarget() {
    Table& t = TheTable();
    if (!t.free.empty()) {
        slot_ = t.free.back();
        t.free.pop_back();
    } else {
        slot_ = static_cast<std::uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    t.slots[slot_].target = this;
    generation_ = t.slots[slot_].generation;
}

RefTarget::~RefTarget() {
    Table& t = TheTable();
    Slot& s = t.slots[slot_];
    s.target = nullptr;
    ++s.generation;
    t.free.push_back(slot_);
}

namespace detail {
RefTarget* ResolveRef(std::uint32_t slot, std::uint32_t generation) {
    const Table& t = TheTable();
    if (slot >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[slot];
    return s.generation == generation ? s.target : nullptr;
}
}  // namespace detail

}  // namespace dt

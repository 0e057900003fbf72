#pragma once
// Notification<Args...>: a list of callbacks that scene builders wire to a
// component (a button's click, a toggle's change). Invoke calls them in the
// order they were added; invoking an empty list does nothing.
// Callbacks added or removed while the list is being invoked take effect once
// the outermost Invoke returns (added ones are not called by it; removed ones
// are not called after their removal).
//
// Limits: main thread only; arguments are passed by value to each callback.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace dt {

template <class... Args>
class Notification {
public:
    using Callback = std::function<void(Args...)>;
    using ListenerId = std::uint32_t;

    ListenerId AddListener(Callback callback) {
        const ListenerId id = ++lastId_;
        if (!callback) return id;
        if (invoking_ > 0)
            added_.push_back({id, std::move(callback)});
        else
            listeners_.push_back({id, std::move(callback)});
        return id;
    }
    void RemoveListener(ListenerId id) {
        for (auto& l : listeners_)
            if (l.id == id) l.removed = true;
        for (auto& l : added_)
            if (l.id == id) l.removed = true;
        if (invoking_ == 0) Compact();
    }
    void RemoveAllListeners() {
        for (auto& l : listeners_) l.removed = true;
        added_.clear();
        if (invoking_ == 0) Compact();
    }
    int listenerCount() const {
        int n = 0;
        for (const auto& l : listeners_) n += l.removed ? 0 : 1;
        for (const auto& l : added_) n += l.removed ? 0 : 1;
        return n;
    }
    void Invoke(Args... args) {
        ++invoking_;
        // Callbacks may add or remove listeners: the list does not move while it is walked.
        const std::size_t count = listeners_.size();
        for (std::size_t i = 0; i < count; ++i)
            if (!listeners_[i].removed) listeners_[i].callback(args...);
        if (--invoking_ == 0) {
            for (auto& l : added_) listeners_.push_back(std::move(l));
            added_.clear();
            Compact();
        }
    }

private:
    struct Listener {
        ListenerId id;
        Callback callback;
        bool removed = false;
    };
    void Compact() {
        std::erase_if(listeners_, [](const Listener& l) { return l.removed; });
    }
    std::vector<Listener> listeners_;
    std::vector<Listener> added_;
    int invoking_ = 0;
    ListenerId lastId_ = 0;
};

}  // namespace dt

#pragma once
// Between-tests resets in one place. A static that keeps state from one test
// to the next registers its reset here at static initialisation; every test
// program runs all registered resets before and after each test
// (tests/support). Only the statics of the libraries a program links register,
// so the test support pulls no code into a program.
#include <vector>

namespace dt {

class TestResets {
public:
    using Reset = void (*)();
    // Objects first: the engine's reset destroys every object, and an object's
    // OnDestroy may still reach other statics, which are reset after it.
    enum class Order { Objects, State };

    // Returns true, so a file can register from a namespace-scope constant.
    static bool Add(Reset reset, Order order = Order::State) {
        List().push_back({reset, order});
        return true;
    }

    static void RunAll() {
        for (Order order : {Order::Objects, Order::State})
            for (const Entry& entry : List())
                if (entry.order == order) entry.reset();
    }

private:
    struct Entry {
        Reset reset;
        Order order;
    };
    static std::vector<Entry>& List() {
        static std::vector<Entry> list;
        return list;
    }
};

}  // namespace dt

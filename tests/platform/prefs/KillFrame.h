#pragma once
// What the killed writer stores each frame: a counter and values derived from
// it, so a reader can tell whether everything it sees belongs to one frame.
#include <cstdint>
#include <string>

#include "platform/prefs/PrefsStore.h"

namespace killframe {

inline std::string Padding(std::int32_t frame) {
    // Texts of changing length make the commits touch a changing number of pages.
    return std::string(static_cast<std::size_t>(frame % 97) * 40, static_cast<char>('a' + frame % 26));
}

inline void Write(dt::PrefsStore& store, std::int32_t frame) {
    store.SetInt("frame", frame);
    store.SetInt("triple", frame * 3);
    store.SetFloat("half", static_cast<float>(frame) * 0.5f);
    store.SetString("label", "frame " + std::to_string(frame));
    store.SetString("padding", Padding(frame));
    for (int i = 0; i < 8; ++i) store.SetInt("slot" + std::to_string(i), frame + i);
}

// Empty when all values belong to `frame`, otherwise the first that does not.
inline std::string Mismatch(const dt::PrefsStore& store, std::int32_t frame) {
    if (store.GetInt("triple") != frame * 3) return "triple";
    if (store.GetFloat("half") != static_cast<float>(frame) * 0.5f) return "half";
    if (store.GetString("label") != "frame " + std::to_string(frame)) return "label";
    if (store.GetString("padding") != Padding(frame)) return "padding";
    for (int i = 0; i < 8; ++i)
        if (store.GetInt("slot" + std::to_string(i)) != frame + i) return "slot" + std::to_string(i);
    return {};
}

}  // namespace killframe

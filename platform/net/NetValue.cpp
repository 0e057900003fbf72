/*
 * Turns network values and their type tags into short text, and merges a set of property changes
 * into a property table, where a null value stands for deletion.
 */
#include "platform/net/NetValue.h"

#include <cstdio>

namespace dt {

const char* ToString(NetType type) {
    switch (type) {
        case NetType::Null:
            return "null";
        case NetType::Bool:
            return "bool";
        case NetType::Byte:
            return "byte";
        case NetType::Int32:
            return "int32";
        case NetType::Float32:
            return "float32";
        case NetType::String:
            return "string";
        case NetType::ByteArray:
            return "byte array";
        case NetType::Vec3:
            return "vector3";
    }
    return "?";
}

// Each case must read with Get the same type that type() reported, because the result is
// dereferenced unchecked.
std::string NetValue::Describe() const {
    char text[96];
    switch (type()) {
        case NetType::Null:
            return "null";
        case NetType::Bool:
            return *Get<bool>() ? "true" : "false";
        case NetType::Byte:
            std::snprintf(text, sizeof text, "byte %u", *Get<std::uint8_t>());
            break;
        case NetType::Int32:
            std::snprintf(text, sizeof text, "int32 %d", *Get<std::int32_t>());
            break;
        case NetType::Float32:
            std::snprintf(text, sizeof text, "float32 %g", *Get<float>());
            break;
        case NetType::String:
            // Strings and byte arrays give only their size, so the text fits the fixed buffer
            // however long the value is.
            std::snprintf(text, sizeof text, "string of %zu bytes", Get<std::string>()->size());
            break;
        case NetType::ByteArray:
            std::snprintf(text, sizeof text, "%zu bytes", Get<NetBytes>()->size());
            break;
        case NetType::Vec3: {
            const glm::vec3& v = *Get<glm::vec3>();
            std::snprintf(text, sizeof text, "vector3 (%g, %g, %g)", v.x, v.y, v.z);
            break;
        }
    }
    return text;
}

// Keys absent from changes keep their values: {a:1, b:2} with {a:null, c:3} becomes {b:2, c:3}.
// The two arguments must be different tables, since erasing would invalidate the loop's own
// iterator.
void ApplyPropertyChanges(NetProperties& table, const NetProperties& changes) {
    for (const auto& [key, value] : changes) {
        // Erasing a key the table lacks does nothing, so a repeated deletion is harmless.
        if (value.isNull())
            table.erase(key);
        else
            table.insert_or_assign(key, value);
    }
}

}  // namespace dt

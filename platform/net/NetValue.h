#pragma once
// NetValue: one typed value that crosses the wire — a property, a remote-call
// argument or an observed-stream item. NetProperties is a property table keyed
// by text (a null value in a change set deletes the key); NetArgs is an
// ordered list of values.
//
// Limits: floats are always finite on the wire (the codec refuses others);
// sizes are bounded by the protocol (Protocol.h), not here.
#include <cstdint>
#include <glm/vec3.hpp>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dt {

enum class NetType : std::uint8_t {
    Null = 0,
    Bool = 1,
    Byte = 2,
    Int32 = 3,
    Float32 = 4,
    String = 5,
    ByteArray = 6,
    Vec3 = 7,
};
constexpr int kNetTypeCount = 8;

const char* ToString(NetType type);

using NetBytes = std::vector<std::uint8_t>;

class NetValue {
public:
    NetValue() = default;
    NetValue(bool value) : value_(value) {}
    NetValue(std::uint8_t value) : value_(value) {}
    NetValue(std::int32_t value) : value_(value) {}
    NetValue(float value) : value_(value) {}
    // A double would silently lose precision; say 1.0f.
    NetValue(double) = delete;
    NetValue(std::string value) : value_(std::move(value)) {}
    NetValue(std::string_view value) : value_(std::string(value)) {}
    NetValue(const char* value) : value_(std::string(value)) {}
    NetValue(NetBytes value) : value_(std::move(value)) {}
    NetValue(const glm::vec3& value) : value_(value) {}

    NetType type() const { return static_cast<NetType>(value_.index()); }
    bool isNull() const { return value_.index() == 0; }

    // The value when it holds exactly T, else nullptr. T is one of bool,
    // std::uint8_t, std::int32_t, float, std::string, NetBytes, glm::vec3.
    template <class T>
    const T* Get() const {
        return std::get_if<T>(&value_);
    }

    // Same type and same value.
    bool operator==(const NetValue& other) const { return value_ == other.value_; }

    // A short form for log lines: the type and, for scalars, the value.
    std::string Describe() const;

private:
    std::variant<std::monostate, bool, std::uint8_t, std::int32_t, float, std::string, NetBytes, glm::vec3>
        value_;
};

using NetProperties = std::map<std::string, NetValue, std::less<>>;
using NetArgs = std::vector<NetValue>;

// Applies a change set: a null value deletes the key, any other sets it.
void ApplyPropertyChanges(NetProperties& table, const NetProperties& changes);

}  // namespace dt

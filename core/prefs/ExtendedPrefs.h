#pragma once
// Typed values over the preferences store (dt::Prefs), in a fixed encoding that
// stored files rely on:
//
// - bool: the integer 1 or 0 under the key itself.
// - 64-bit integer: two integers, the low half under key + "_lowBits", the high
//   half under key + "_highBits".
// - arrays of numbers (integers, floats, 2D and 3D vectors, rotations, colours):
//   base64 of a block = one ArrayType tag byte, then every element's numbers as
//   4 little-endian bytes each (IEEE-754 singles, two's complement integers).
// - single vectors, rotations and colours: float arrays of 2, 3, 4 or 4 floats.
// - bool arrays: base64 of tag 2, the count as 4 little-endian bytes, then the
//   bits, element i in bit (i mod 8) of byte (i div 8).
// - text arrays: base64 of a header (tag 3, then one byte per text holding its
//   length in UTF-16 code units, 0 to 255), "|", then the texts one after the
//   other with no separator. Only the first "|" separates, so texts may hold "|".
//
// Rotations are x, y, z, w in that order. Colours are glm::vec4 read as
// r, g, b, a (glm's names for its four components), the engine's four-component
// type, so they pass to and from the renderer unchanged.
//
// A stored value that does not decode (not base64, wrong length, another tag)
// is logged as an error and reads as the empty array or the zero value. A bool
// array whose count claims more elements than its bits hold is logged as
// corrupt and yields the elements the bits hold.
//
// Setters return false when the store refused the write (dt::PrefsError);
// SetLong lets that error through to its caller.
//
// Limits: main thread only, as the store.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace drivetown {

class ExtendedPrefs {
public:
    enum class ArrayType : std::uint8_t {
        Float = 0,
        Int32 = 1,
        Bool = 2,
        String = 3,
        Vector2 = 4,
        Vector3 = 5,
        Quaternion = 6,
        Color = 7,
    };
    // "Float", "Int32", ... as in the log lines; empty for a value outside the enum.
    static std::string_view ArrayTypeName(ArrayType type);

    static bool SetBool(std::string_view name, bool value);
    // True only when the stored integer is exactly 1.
    static bool GetBool(std::string_view name);
    static bool GetBool(std::string_view name, bool defaultValue);

    static void SetLong(std::string_view key, std::int64_t value);
    static std::int64_t GetLong(std::string_view key);
    // Each half missing reads as that half of defaultValue.
    static std::int64_t GetLong(std::string_view key, std::int64_t defaultValue);

    static bool SetVector2(std::string_view key, glm::vec2 value);
    static bool SetVector3(std::string_view key, glm::vec3 value);
    static bool SetQuaternion(std::string_view key, glm::quat value);
    static bool SetColor(std::string_view key, glm::vec4 value);
    // A stored float array too short for the kind gives zero, the identity
    // rotation or the colour (0, 0, 0, 0).
    static glm::vec2 GetVector2(std::string_view key);
    static glm::vec3 GetVector3(std::string_view key);
    static glm::quat GetQuaternion(std::string_view key);
    static glm::vec4 GetColor(std::string_view key);
    // The default only when the key is missing; a present but short value still
    // gives zero or the identity.
    static glm::vec2 GetVector2(std::string_view key, glm::vec2 defaultValue);
    static glm::vec3 GetVector3(std::string_view key, glm::vec3 defaultValue);
    static glm::quat GetQuaternion(std::string_view key, glm::quat defaultValue);
    static glm::vec4 GetColor(std::string_view key, glm::vec4 defaultValue);

    static bool SetIntArray(std::string_view key, const std::vector<std::int32_t>& array);
    static bool SetFloatArray(std::string_view key, const std::vector<float>& array);
    static bool SetVector2Array(std::string_view key, const std::vector<glm::vec2>& array);
    static bool SetVector3Array(std::string_view key, const std::vector<glm::vec3>& array);
    static bool SetQuaternionArray(std::string_view key, const std::vector<glm::quat>& array);
    static bool SetColorArray(std::string_view key, const std::vector<glm::vec4>& array);
    static std::vector<std::int32_t> GetIntArray(std::string_view key);
    static std::vector<float> GetFloatArray(std::string_view key);
    static std::vector<glm::vec2> GetVector2Array(std::string_view key);
    static std::vector<glm::vec3> GetVector3Array(std::string_view key);
    static std::vector<glm::quat> GetQuaternionArray(std::string_view key);
    static std::vector<glm::vec4> GetColorArray(std::string_view key);
    // A missing key gives defaultSize copies of defaultValue; a present key reads as above.
    static std::vector<std::int32_t> GetIntArray(std::string_view key, std::int32_t defaultValue,
                                                 std::size_t defaultSize);
    static std::vector<float> GetFloatArray(std::string_view key, float defaultValue,
                                            std::size_t defaultSize);
    static std::vector<glm::vec2> GetVector2Array(std::string_view key, glm::vec2 defaultValue,
                                                  std::size_t defaultSize);
    static std::vector<glm::vec3> GetVector3Array(std::string_view key, glm::vec3 defaultValue,
                                                  std::size_t defaultSize);
    static std::vector<glm::quat> GetQuaternionArray(std::string_view key, glm::quat defaultValue,
                                                     std::size_t defaultSize);
    static std::vector<glm::vec4> GetColorArray(std::string_view key, glm::vec4 defaultValue,
                                                std::size_t defaultSize);

    static bool SetBoolArray(std::string_view key, const std::vector<bool>& array);
    static std::vector<bool> GetBoolArray(std::string_view key);
    static std::vector<bool> GetBoolArray(std::string_view key, bool defaultValue, std::size_t defaultSize);

    // A missing entry (nullopt) or an entry of more than 255 UTF-16 code units
    // is logged and refused: false, and nothing is written. Entries are stored
    // as valid UTF-8 (invalid bytes become U+FFFD).
    static bool SetStringArray(std::string_view key, const std::vector<std::optional<std::string>>& array);
    static std::vector<std::string> GetStringArray(std::string_view key);
    static std::vector<std::string> GetStringArray(std::string_view key, std::string_view defaultValue,
                                                   std::size_t defaultSize);

    // Diagnostic: logs which kind of array the key holds; nothing for a
    // missing or empty value.
    static void ShowArrayType(std::string_view key);
};

}  // namespace drivetown

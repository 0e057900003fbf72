/*
 * Builds a record of the device's hardware and answers questions about it. The record comes from
 * the /proc and /sys files of the running machine or from a JSON text. A text that cannot be used
 * as a whole gives the unknown profile, while a single field of the wrong type only keeps its
 * default. Current reads the machine on first use unless SetCurrent has filled the slot before.
 * The yes-or-no queries answer false for an unavailable profile, so an unknown device is not taken
 * for a weak one.
 */
#include "platform/device/DeviceProfile.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/Log.h"
#include "platform/engine/TestResets.h"

namespace dt {
namespace {

// /proc/cpuinfo of a machine with many cores is long; the first core's block
// near its start is all that is read.
constexpr std::size_t kMaxMachineFileBytes = 256 * 1024;
// Deeper files are refused before parsing: a profile is one flat object.
constexpr int kMaxJsonDepth = 8;

// Function-local, so the slot is built on first use, whatever order static objects start in.
std::optional<DeviceProfile>& CurrentSlot() {
    static std::optional<DeviceProfile> current;
    return current;
}
// The variable exists to run the registration at start-up. After a reset the slot is empty and the
// next Current reads the machine again.
[[maybe_unused]] const bool kResetRegistered = TestResets::Add([] { CurrentSlot().reset(); });

// Changes ASCII letters only and ignores the locale, so the bytes of UTF-8 characters pass through
// as they are.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

// Clipped to the cap, never inside a UTF-8 character.
std::string Clipped(std::string_view text) {
    if (text.size() <= DeviceProfile::kMaxTextBytes) return std::string(text);
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back until the first
    // dropped byte starts one. When the cap falls on the second byte of a two-byte character, end
    // goes down by one and the whole character is dropped.
    std::size_t end = DeviceProfile::kMaxTextBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

// The result is a view into the argument, so the caller's text must outlive it. A text of nothing
// but blanks gives an empty view.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Reads at most `cap` bytes; `truncated` tells whether more were there.
std::optional<std::string> ReadCapped(const std::string& path, std::size_t cap, bool& truncated) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // One byte beyond the cap is asked for, because getting it proves that more was there. With a
    // cap of 10, a 10-byte file counts as whole, while a longer one delivers 11 bytes and is cut
    // back to 10.
    std::string text(cap + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // The size comes from what arrived, since files under /proc do not report a useful size in
    // advance.
    text.resize(static_cast<std::size_t>(in.gcount()));
    truncated = text.size() > cap;
    if (truncated) text.resize(cap);
    return text;
}

// An unreadable file gives an empty text. Without a newline, find returns npos and substr takes
// everything that was read.
std::string FirstLine(const std::string& path) {
    bool truncated = false;
    const auto text = ReadCapped(path, DeviceProfile::kMaxTextBytes, truncated);
    if (!text) return {};
    return Clipped(Trim(std::string_view(*text).substr(0, text->find('\n'))));
}

// Counts nesting without building anything, so it can run ahead of the parser. Brackets inside
// strings are skipped, and an escaped quote does not end a string: {"a":"[["} gives 1 and
// {"a":[[]]} gives 3. Unbalanced text is left for the parser to refuse.
int JsonDepth(std::string_view text) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            deepest = std::max(deepest, ++depth);
        else if (c == ']' || c == '}')
            --depth;
    }
    return deepest;
}

void WrongType(std::string_view source, std::string_view key, std::string_view wanted) {
    Log::Warning("Device profile " + Log::Quote(source) + ": \"" + std::string(key) + "\" is not " +
                 std::string(wanted) + "; the default is kept");
}

// A missing key is silent and a wrong type is logged; in both cases `out` keeps the value it came
// with.
void ReadText(const nlohmann::json& object, std::string_view source, const char* key, std::string& out) {
    const auto it = object.find(key);
    if (it == object.end()) return;
    if (!it->is_string()) return WrongType(source, key, "a text");
    out = Clipped(it->get_ref<const std::string&>());
}

void ReadBool(const nlohmann::json& object, std::string_view source, const char* key, bool& out) {
    const auto it = object.find(key);
    if (it == object.end()) return;
    if (!it->is_boolean()) return WrongType(source, key, "true or false");
    out = it->get<bool>();
}

}  // namespace

std::string DeviceProfile::BuildInfo::ToString(std::int64_t ramMb) const {
    return brand + "/" + manufacturer + " " + model + " (" + device + ") SoC:" + socManufacturer + " " +
           socModel + " RAM:" + std::to_string(ramMb) + "MB";
}

bool DeviceProfile::IsAndroidLowRamFlag() const {
    return available && (lowRamFlag || lowRamFeature);
}

bool DeviceProfile::IsAndroidOS32Bit() const {
    return available && supported64BitAbis.empty();
}

bool DeviceProfile::IsLowRamDeviceMb(std::int64_t thresholdMb) const {
    // A total of 0 stands for an unknown size and must not count as low. The comparison is strict:
    // 2048 MB is not low for a threshold of 2048.
    return available && totalMemoryMb > 0 && totalMemoryMb < thresholdMb;
}

// Tries three signs in turn, and the first that fits decides. The two searches for "go" match
// anywhere in the lower-cased text, not just as a separate word.
bool DeviceProfile::IsAndroidGoHeuristic() const {
    if (!available) return false;
    if (Lower(SystemProperty("ro.build.characteristics")).find("go") != std::string::npos) return true;
    const std::string lowRam = Lower(SystemProperty("ro.config.low_ram", "false"));
    if (lowRam == "true" || lowRam == "1") return true;
    return Lower(SystemProperty("ro.product.name")).find("go") != std::string::npos;
}

DeviceProfile::BuildInfo DeviceProfile::GetBuildInfo() const {
    return available ? build : BuildInfo{};
}

std::string DeviceProfile::SystemProperty(const std::string& name, std::string_view fallback) const {
    // A property that is present but empty returns its empty text, not the fallback.
    const auto it = systemProperties.find(name);
    return it == systemProperties.end() ? std::string(fallback) : it->second;
}

DeviceProfile DeviceProfile::Unknown() {
    DeviceProfile profile;
    profile.available = false;
    return profile;
}

std::int64_t DeviceProfile::ParseMemInfoMb(std::string_view meminfo) {
    const auto at = meminfo.find("MemTotal:");
    if (at == std::string_view::npos) return 0;
    // The 9 is the length of "MemTotal:". When no newline follows, npos leaves a huge count after
    // the subtraction, and substr cuts it to the end of the text.
    std::string_view rest = Trim(meminfo.substr(at + 9, meminfo.find('\n', at) - at - 9));
    std::int64_t kb = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), kb);
    // What follows the digits must be exactly "kB", so a number without a unit or in another one
    // gives 0, not a wrong size.
    if (error != std::errc() || kb <= 0 ||
        Trim(std::string_view(end, rest.data() + rest.size() - end)) != "kB")
        return 0;
    // For example, 2097152 kB is 2048 MB before the cap.
    return std::min(kb / 1024, kMaxMemoryMb);
}

void DeviceProfile::ParseCpuInfo(std::string_view cpuinfo, BuildInfo& build) {
    std::string hardware, modelName, vendor;
    while (!cpuinfo.empty()) {
        const auto newline = cpuinfo.find('\n');
        const std::string_view line = cpuinfo.substr(0, newline);
        // The last line may lack a newline; the rest is then emptied, which ends the loop.
        cpuinfo = newline == std::string_view::npos ? std::string_view{} : cpuinfo.substr(newline + 1);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = Trim(line.substr(0, colon));
        const std::string value = Clipped(Trim(line.substr(colon + 1)));
        // The empty() tests keep the first value found, so the repeated blocks of further cores
        // change nothing.
        if (key == "Hardware" && hardware.empty())
            hardware = value;
        else if (key == "model name" && modelName.empty())
            modelName = value;
        else if (key == "vendor_id" && vendor.empty())
            vendor = value;
    }
    // Hardware wins when both lines are present. Both fields are overwritten even when nothing was
    // found, so earlier values in `build` do not survive.
    build.socModel = hardware.empty() ? modelName : hardware;
    build.socManufacturer = vendor;
}

DeviceProfile DeviceProfile::FromThisMachine() {
    DeviceProfile profile;
    bool truncated = false;
    if (const auto meminfo = ReadCapped("/proc/meminfo", kMaxMachineFileBytes, truncated))
        profile.totalMemoryMb = ParseMemInfoMb(*meminfo);
    // ParseMemInfoMb answers 0 for a missing or malformed line, and IsLowRamDeviceMb then says
    // false whatever the threshold.
    if (profile.totalMemoryMb == 0)
        Log::Warning("Device profile: the memory size of this machine is not known");
    if (const auto cpuinfo = ReadCapped("/proc/cpuinfo", kMaxMachineFileBytes, truncated))
        ParseCpuInfo(*cpuinfo, profile.build);
    profile.build.manufacturer = FirstLine("/sys/class/dmi/id/sys_vendor");
    // The files read here name a single vendor, which serves as both manufacturer and brand.
    profile.build.brand = profile.build.manufacturer;
    profile.build.model = FirstLine("/sys/class/dmi/id/product_name");
    profile.build.device = FirstLine("/sys/class/dmi/id/board_name");
#if defined(__x86_64__)
    // Decided by the processor the program was compiled for, not probed at run time.
    profile.supported64BitAbis = {"x86_64"};
#elif defined(__aarch64__)
    profile.supported64BitAbis = {"arm64-v8a"};
#endif
    return profile;
}

DeviceProfile DeviceProfile::FromJsonText(std::string_view text, std::string_view source) {
    // Size and nesting are checked before the parse, so an oversized or very deep text never
    // reaches it. FromFile has already capped its text, so this test matters for texts handed in
    // directly.
    if (text.size() > kMaxFileBytes) {
        Log::Error("Device profile " + Log::Quote(source) + " is larger than " +
                   std::to_string(kMaxFileBytes) + " bytes; the device is taken as unknown");
        return Unknown();
    }
    if (JsonDepth(text) > kMaxJsonDepth) {
        Log::Error("Device profile " + Log::Quote(source) +
                   " is nested too deeply; the device is taken as unknown");
        return Unknown();
    }
    // The false turns exceptions off: malformed text comes back as a discarded value, which the
    // next line tests.
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        Log::Error("Device profile " + Log::Quote(source) +
                   " is not a JSON object; the device is taken as unknown: " + Log::Quote(text));
        return Unknown();
    }
    DeviceProfile profile;
    ReadText(root, source, "brand", profile.build.brand);
    ReadText(root, source, "manufacturer", profile.build.manufacturer);
    ReadText(root, source, "model", profile.build.model);
    ReadText(root, source, "device", profile.build.device);
    ReadText(root, source, "socManufacturer", profile.build.socManufacturer);
    ReadText(root, source, "socModel", profile.build.socModel);
    ReadBool(root, source, "lowRamFlag", profile.lowRamFlag);
    ReadBool(root, source, "lowRamFeature", profile.lowRamFeature);
    if (const auto it = root.find("ramMb"); it != root.end()) {
        // Read as a double, so fractions are accepted and later dropped. The cap comes before the
        // cast because converting a double too large for the integer type is undefined; 1e30
        // becomes kMaxMemoryMb.
        if (!it->is_number() || it->get<double>() < 0)
            WrongType(source, "ramMb", "a number of megabytes of at least 0");
        else
            profile.totalMemoryMb =
                static_cast<std::int64_t>(std::min(it->get<double>(), static_cast<double>(kMaxMemoryMb)));
    }
    if (const auto it = root.find("supported64BitAbis"); it != root.end()) {
        if (!it->is_array()) {
            WrongType(source, "supported64BitAbis", "a list of texts");
        } else {
            for (const auto& abi : *it) {
                // Counts accepted entries, so those of a wrong type do not use up the limit. A
                // list with exactly the limit ends without the warning, because the test runs only
                // when another entry follows.
                if (profile.supported64BitAbis.size() == kMaxListEntries) {
                    Log::Warning("Device profile " + Log::Quote(source) + ": only the first " +
                                 std::to_string(kMaxListEntries) + " ABIs are read");
                    break;
                }
                if (abi.is_string() && !abi.get_ref<const std::string&>().empty())
                    profile.supported64BitAbis.push_back(Clipped(abi.get_ref<const std::string&>()));
                else
                    WrongType(source, "supported64BitAbis entry", "a non-empty text");
            }
        }
    }
    if (const auto it = root.find("systemProperties"); it != root.end()) {
        if (!it->is_object()) {
            WrongType(source, "systemProperties", "an object of texts");
        } else {
            for (const auto& [name, value] : it->items()) {
                if (profile.systemProperties.size() == kMaxListEntries) {
                    Log::Warning("Device profile " + Log::Quote(source) + ": only the first " +
                                 std::to_string(kMaxListEntries) + " system properties are read");
                    break;
                }
                // When two names become equal after clipping, emplace keeps the value stored
                // first.
                if (value.is_string())
                    profile.systemProperties.emplace(Clipped(name),
                                                     Clipped(value.get_ref<const std::string&>()));
                else
                    WrongType(source, "systemProperties." + Log::Clip(name, 40), "a text");
            }
        }
    }
    return profile;
}

DeviceProfile DeviceProfile::FromFile(const std::string& path) {
    bool truncated = false;
    const auto text = ReadCapped(path, kMaxFileBytes, truncated);
    if (!text) {
        Log::Error("Device profile " + Log::Quote(path) + " cannot be read; the device is taken as unknown");
        return Unknown();
    }
    // Tested before parsing, so the log names the size as the cause and not the broken JSON a cut
    // would leave.
    if (truncated) {
        Log::Error("Device profile " + Log::Quote(path) + " is larger than " + std::to_string(kMaxFileBytes) +
                   " bytes; the device is taken as unknown");
        return Unknown();
    }
    return FromJsonText(*text, path);
}

const DeviceProfile& DeviceProfile::Current() {
    auto& slot = CurrentSlot();
    // Read once and kept, so later calls cost no file access until the slot is reset.
    if (!slot) slot = FromThisMachine();
    return *slot;
}

void DeviceProfile::SetCurrent(DeviceProfile profile) {
    // Assigning to a filled optional replaces the profile in place, so a reference taken earlier
    // from Current then reads the new one.
    CurrentSlot() = std::move(profile);
}

}  // namespace dt

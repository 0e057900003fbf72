#pragma once
// DeviceProfile: what the phone says about itself, for the choice of the ad
// stack (brand, model, chip, memory, the low-RAM signals, the 64-bit ABIs and
// a few system properties), and the probes the game asks of it.
//
// A profile is read from this machine (/proc/meminfo, /proc/cpuinfo, the DMI
// names and the ABI the game was built for) or from a profile file describing
// a phone (a small JSON object, format in README.md), so the selection rules
// can be run on phone profiles. Current() is the one the game reads; tests and
// the command line replace it with SetCurrent.
//
// Failures: a file that cannot be read or parsed is logged and gives
// Unknown(), whose probes all answer false; a field of the wrong type is
// logged and keeps its default. Texts are clipped to kMaxTextBytes and lists
// to kMaxListEntries, and no file larger than kMaxFileBytes is read.
//
// Limits: main thread only.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dt {

class DeviceProfile {
public:
    // Six texts, each empty when the device does not give it.
    struct BuildInfo {
        std::string brand;
        std::string manufacturer;
        std::string model;
        std::string device;
        std::string socManufacturer;
        std::string socModel;

        // "{brand}/{manufacturer} {model} ({device}) SoC:{socManufacturer} {socModel} RAM:{ramMb}MB"
        std::string ToString(std::int64_t ramMb) const;
    };

    static constexpr std::size_t kMaxFileBytes = 64 * 1024;
    static constexpr std::size_t kMaxTextBytes = 128;
    static constexpr std::size_t kMaxListEntries = 32;
    // Larger memory sizes are taken as this (no phone comes near it).
    static constexpr std::int64_t kMaxMemoryMb = std::int64_t{1} << 24;

    BuildInfo build;
    std::int64_t totalMemoryMb = 0;               // 0: not known
    bool lowRamFlag = false;                      // the activity manager says low-RAM device
    bool lowRamFeature = false;                   // the system feature "android.hardware.ram.low"
    std::vector<std::string> supported64BitAbis;  // empty: a 32-bit system
    std::map<std::string, std::string> systemProperties;
    // False when the profile could not be read: every probe answers false.
    bool available = true;

    // --- probes (any failure answers false)
    bool IsAndroidLowRamFlag() const;
    bool IsAndroidOS32Bit() const;
    bool IsLowRamDeviceMb(std::int64_t thresholdMb) const;
    // "ro.build.characteristics" contains "go", or "ro.config.low_ram" is true,
    // or "ro.product.name" contains "go" (letter case ignored).
    bool IsAndroidGoHeuristic() const;
    BuildInfo GetBuildInfo() const;
    // The system property, or `fallback` when it is not given.
    std::string SystemProperty(const std::string& name, std::string_view fallback = {}) const;

    // --- sources
    static DeviceProfile Unknown();
    static DeviceProfile FromThisMachine();
    // `source` names the text in log lines (a path).
    static DeviceProfile FromJsonText(std::string_view text, std::string_view source);
    static DeviceProfile FromFile(const std::string& path);
    // Parsers of the machine's files, kept apart so tests feed them text.
    static std::int64_t ParseMemInfoMb(std::string_view meminfo);
    static void ParseCpuInfo(std::string_view cpuinfo, BuildInfo& build);

    // The profile the game reads: the one set last, else this machine's.
    static const DeviceProfile& Current();
    static void SetCurrent(DeviceProfile profile);
};

}  // namespace dt

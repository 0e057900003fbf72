/*
 * Checks how a DeviceProfile is filled and questioned. JSON text, a profile file or the machine
 * itself supplies the fields, and the probes then judge low memory, 32-bit systems and the Go
 * signs from them. Bad input is logged: a text that cannot be used as a whole gives an unavailable
 * profile, while a single bad field keeps its default and leaves the rest in use.
 */
#include "platform/device/DeviceProfile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/engine/LogCapture.h"

namespace dt {
namespace {

// The low-RAM flag is off and the feature on, so a test can tell that the feature alone is enough.
constexpr const char* kPhone = R"({
  "brand": "acme", "manufacturer": "Acme Mobile", "model": "AM-200", "device": "am200",
  "socManufacturer": "Chipco", "socModel": "CX-4250",
  "ramMb": 2048, "lowRamFlag": false, "lowRamFeature": true,
  "supported64BitAbis": ["arm64-v8a"],
  "systemProperties": {"ro.build.characteristics": "default", "ro.product.name": "am200"}
})";

// Level and text must match on the same line.
bool AnyLine(const LogCapture& log, LogLevel level, const std::string& part) {
    for (const auto& line : log.Lines())
        if (line.level == level && line.text.find(part) != std::string::npos) return true;
    return false;
}

TEST(DeviceProfileTest, APhoneFileGivesEveryFieldAndItsTextForm) {
    LogCapture log;
    const DeviceProfile phone = DeviceProfile::FromJsonText(kPhone, "phone.json");
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(phone.GetBuildInfo().ToString(phone.totalMemoryMb),
              "acme/Acme Mobile AM-200 (am200) SoC:Chipco CX-4250 RAM:2048MB");
    // The limit is exclusive: 2048 is below 3500 but not below 2048.
    EXPECT_TRUE(phone.IsLowRamDeviceMb(3500));
    EXPECT_FALSE(phone.IsLowRamDeviceMb(2048));
    EXPECT_TRUE(phone.IsAndroidLowRamFlag());  // from the system feature alone
    EXPECT_FALSE(phone.IsAndroidOS32Bit());
    EXPECT_FALSE(phone.IsAndroidGoHeuristic());
}

TEST(DeviceProfileTest, ProbesReadTheAbisTheFlagsAndTheGoSigns) {
    struct Case {
        const char* json;
        bool is32, lowRamFlag, go;
    };
    // The Go signs are read without regard to case, and ro.config.low_ram counts as one only when
    // it says true. It does not set the low-RAM flag, which has its own field.
    const Case cases[] = {
        {R"({"supported64BitAbis": ["arm64-v8a"]})", false, false, false},
        {R"({"supported64BitAbis": []})", true, false, false},
        {R"({})", true, false, false},  // no list: a 32-bit system
        {R"({"supported64BitAbis": ["x"], "lowRamFlag": true})", false, true, false},
        {R"({"supported64BitAbis": ["x"], "systemProperties": {"ro.build.characteristics": "GO,default"}})",
         false, false, true},
        {R"({"supported64BitAbis": ["x"], "systemProperties": {"ro.config.low_ram": "true"}})", false, false,
         true},
        {R"({"supported64BitAbis": ["x"], "systemProperties": {"ro.config.low_ram": "false"}})", false, false,
         false},
        {R"({"supported64BitAbis": ["x"], "systemProperties": {"ro.product.name": "a01_Go_eea"}})", false,
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const DeviceProfile profile = DeviceProfile::FromJsonText(c.json, "case");
        EXPECT_EQ(profile.IsAndroidOS32Bit(), c.is32);
        EXPECT_EQ(profile.IsAndroidLowRamFlag(), c.lowRamFlag);
        EXPECT_EQ(profile.IsAndroidGoHeuristic(), c.go);
    }
}

TEST(DeviceProfileTest, AnUnreadableFileIsLoggedAndGivesAProfileWhoseProbesAllAnswerFalse) {
    // Well-formed JSON, but nested deeply enough to exhaust the stack of a parser that recurses
    // without a limit.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    const std::string huge = R"({"model": ")" + std::string(DeviceProfile::kMaxFileBytes, 'x') + R"("})";
    for (const std::string& text :
         {std::string("{\"model\": "), std::string("[1, 2]"), std::string(""), deep, huge}) {
        // Cut short, since some of the texts are very long.
        SCOPED_TRACE(text.substr(0, 40));
        LogCapture log;
        const DeviceProfile profile = DeviceProfile::FromJsonText(text, "bad.json");
        EXPECT_TRUE(AnyLine(log, LogLevel::Error, "\"bad.json\""));
        EXPECT_FALSE(profile.available);
        // An empty object counts as 32-bit and 0 MB is below 3500, so the probes have to look at
        // available first.
        EXPECT_FALSE(profile.IsAndroidOS32Bit());
        EXPECT_FALSE(profile.IsAndroidLowRamFlag());
        EXPECT_FALSE(profile.IsLowRamDeviceMb(3500));
        EXPECT_FALSE(profile.IsAndroidGoHeuristic());
    }
    LogCapture log;
    EXPECT_FALSE(DeviceProfile::FromFile(::testing::TempDir() + "/no-such-profile.json").available);
    EXPECT_TRUE(AnyLine(log, LogLevel::Error, "cannot be read"));
}

TEST(DeviceProfileTest, FieldsOfTheWrongKindKeepTheirDefaultsWithAWarning) {
    LogCapture log;
    // ramMb has the right type but a negative value, and is refused in the same way. The valid
    // brand after the bad fields must still be read.
    const DeviceProfile profile = DeviceProfile::FromJsonText(
        R"({"model": 7, "ramMb": -5, "lowRamFlag": "yes", "supported64BitAbis": "arm64", "systemProperties": [1],
            "brand": "ok"})",
        "odd.json");
    EXPECT_TRUE(profile.available);
    EXPECT_EQ(profile.build.brand, "ok");
    EXPECT_EQ(profile.build.model, "");
    EXPECT_EQ(profile.totalMemoryMb, 0);
    EXPECT_FALSE(profile.lowRamFlag);
    EXPECT_TRUE(profile.supported64BitAbis.empty());
    EXPECT_TRUE(profile.systemProperties.empty());
    for (const char* key :
         {"\"model\"", "\"ramMb\"", "\"lowRamFlag\"", "\"supported64BitAbis\"", "\"systemProperties\""})
        EXPECT_TRUE(AnyLine(log, LogLevel::Warning, key)) << key;
}

TEST(DeviceProfileTest, TextsListsAndMemoryAreCapped) {
    std::string abis, properties;
    for (int i = 0; i < 100; ++i) {
        abis += (i ? ",\"abi" : "\"abi") + std::to_string(i) + "\"";
        properties += (i ? ",\"p" : "\"p") + std::to_string(i) + "\": \"v\"";
    }
    // A model of two-byte letters, so the cap falls inside one of them.
    std::string model;
    for (int i = 0; i < 100; ++i) model += "é";
    // The leading x shifts the two-byte letters to odd offsets, so a cut at the even cap would
    // split one; the half letter is dropped and the size ends one below the cap. 1e300 fits no
    // integer type and has to be limited before it is converted.
    const DeviceProfile profile = DeviceProfile::FromJsonText(
        "{\"model\": \"x" + model + "\", \"ramMb\": 1e300, \"supported64BitAbis\": [" + abis +
            "], \"systemProperties\": {" + properties + "}}",
        "big.json");
    EXPECT_EQ(profile.build.model.size(), DeviceProfile::kMaxTextBytes - 1);  // not split inside a letter
    EXPECT_EQ(profile.build.model.substr(1, 2), "é");
    EXPECT_EQ(profile.totalMemoryMb, DeviceProfile::kMaxMemoryMb);
    EXPECT_EQ(profile.supported64BitAbis.size(), DeviceProfile::kMaxListEntries);
    EXPECT_EQ(profile.systemProperties.size(), DeviceProfile::kMaxListEntries);
}

TEST(DeviceProfileTest, TheMachinesFilesAreParsed) {
    // 16318340 / 1024 is 15935.9, rounded down. A missing line, a non-number or a unit other than
    // kB gives 0.
    EXPECT_EQ(DeviceProfile::ParseMemInfoMb("MemTotal:       16318340 kB\nMemFree:  1 kB\n"), 15935);
    EXPECT_EQ(DeviceProfile::ParseMemInfoMb("MemFree:  1 kB\n"), 0);
    EXPECT_EQ(DeviceProfile::ParseMemInfoMb("MemTotal: lots\n"), 0);
    EXPECT_EQ(DeviceProfile::ParseMemInfoMb("MemTotal: 4096 MB\n"), 0);

    DeviceProfile::BuildInfo arm;
    DeviceProfile::ParseCpuInfo(
        "processor\t: 0\nmodel name\t: ARMv8 Processor\nHardware\t: Qualcomm SM6125\n", arm);
    // The Hardware line wins over the earlier model name.
    EXPECT_EQ(arm.socModel, "Qualcomm SM6125");
    DeviceProfile::BuildInfo x86;
    DeviceProfile::ParseCpuInfo("vendor_id\t: GenuineIntel\nmodel name\t: Core i7\n\nmodel name\t: other\n",
                                x86);
    // The first model name is kept, not the one from a later processor block.
    EXPECT_EQ(x86.socModel, "Core i7");
    EXPECT_EQ(x86.socManufacturer, "GenuineIntel");

    const DeviceProfile machine = DeviceProfile::FromThisMachine();
    EXPECT_GT(machine.totalMemoryMb, 0);
    // The machine's answer follows the pointer size of the running build, not a list of ABIs.
    EXPECT_EQ(machine.IsAndroidOS32Bit(), sizeof(void*) == 4);
}

TEST(DeviceProfileTest, AProfileFileReplacesTheMachineAsTheCurrentProfile) {
    const std::string path = ::testing::TempDir() + "/drivetown-phone.json";
    // The unnamed stream closes at the end of this statement, so the file is complete before it is
    // read.
    std::ofstream(path) << kPhone;
    DeviceProfile::SetCurrent(DeviceProfile::FromFile(path));
    EXPECT_EQ(DeviceProfile::Current().GetBuildInfo().model, "AM-200");
    EXPECT_EQ(DeviceProfile::Current().totalMemoryMb, 2048);
}

}  // namespace
}  // namespace dt

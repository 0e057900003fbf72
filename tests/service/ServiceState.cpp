// The player's stored state around a scenario of the car service:
//   dt_service_state DIR money AMOUNT      stores AMOUNT as the player's money
//   dt_service_state DIR int NAME VALUE    stores VALUE under NAME itself
//   dt_service_state DIR tuning CAR FIELD VALUE...
//                                          exits 1 unless the car's stored
//                                          tuning holds each FIELD at VALUE
// Used by tests/service/RunServiceScenario.cmake: a scenario plays a game
// that starts from this state, and what it stored is read back afterwards.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "core/prefs/HashedKey.h"
#include "economy/PlayerMoney.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/prefs/SqlitePrefsStore.h"
#include "tuning/TuningState.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: dt_service_state DIR money AMOUNT | int NAME VALUE | tuning CAR FIELD VALUE...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return Usage();
    const std::string verb = argv[2];
    dt::SqlitePrefsStore store{std::string(argv[1])};
    dt::Prefs::SetStore(&store);
    int result = 0;
    if (verb == "money" && argc == 4) {
        dt::Prefs::SetString(drivetown::PlayerMoney::MoneyKey(),
                             drivetown::PlayerMoney::Encode(static_cast<std::int32_t>(std::atol(argv[3]))));
    } else if (verb == "int" && argc == 5) {
        dt::Prefs::SetInt(argv[3], static_cast<std::int32_t>(std::atol(argv[4])));
    } else if (verb == "tuning" && argc >= 6 && (argc - 4) % 2 == 0) {
        const std::string key = drivetown::HashedKey(argv[3]);
        const drivetown::TuningState state = drivetown::TuningState::Create(dt::Prefs::GetString(key));
        const std::map<std::string, std::int32_t> fields = {
            {"ChasisColor", state.ChassisColor},      {"Wheel", state.Wheel},
            {"WheelColor", state.WheelColor},         {"EngineTear", state.EngineTear},
            {"SuspensionTear", state.SuspensionTear}, {"BrakesTear", state.BrakesTear},
        };
        std::printf("stored tuning of %s: %s\n", argv[3], dt::Prefs::GetString(key).substr(0, 300).c_str());
        for (int i = 4; i + 1 < argc; i += 2) {
            const auto field = fields.find(argv[i]);
            if (field == fields.end()) return Usage();
            if (field->second != std::atol(argv[i + 1])) {
                std::printf("%s is %d, not %s\n", argv[i], field->second, argv[i + 1]);
                result = 1;
            }
        }
    } else {
        result = Usage();
    }
    dt::Prefs::Commit();
    dt::Prefs::SetStore(nullptr);
    return result;
}

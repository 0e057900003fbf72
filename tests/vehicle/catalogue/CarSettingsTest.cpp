// Reading the catalogue: bad texts, bad entries, the missing resource, lookups,
// the default car, and the shipped data/cars.json.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/state/GameState.h"
#include "localization/BuiltInResources.h"
#include "platform/engine/LogCapture.h"
#include "tests/vehicle/catalogue/CatalogueFixture.h"

using namespace drivetown;

namespace catalogue_test {
namespace {

using dt::LogLevel;

// Relies on LogLevel being ordered by severity, so a count from Warning upwards takes in errors
// too, while Info lines are left out.
int CountAtLeast(const dt::LogCapture& log, LogLevel level) {
    int n = 0;
    for (const auto& line : log.Lines()) n += line.level >= level ? 1 : 0;
    return n;
}

// Keeps the order of the list, so one comparison checks both which entries survived and where they
// ended up.
std::vector<std::string> Ids(const CarSettings& settings) {
    std::vector<std::string> ids;
    for (const CarState& car : settings.cars) ids.push_back(car.id);
    return ids;
}

// Parse must give up on the whole catalogue here, and say why in a single line. The cases go from
// text that is no JSON, through a wrong root and a missing or mistyped list, to a well-formed list
// with nothing in it.
TEST_F(CatalogueTest, AnUnusableCatalogueIsOneErrorLine) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"", "not JSON"},
        {"{\"cars\": [", "not JSON"},
        {"[1, 2]", "not a JSON object"},
        {"{\"vehicles\": []}", "no \"cars\" list"},
        {"{\"cars\": {\"id\": \"a\"}}", "no \"cars\" list"},
        {"{\"cars\": []}", "no usable car"},
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps the line count at one; a shared one would add up over
        // the loop.
        dt::LogCapture log;
        EXPECT_FALSE(CarSettings::Parse(c.text)) << c.text;
        // An assertion that stops the test, because the next checks index the first line.
        ASSERT_EQ(log.Lines().size(), 1u) << c.text;
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
        EXPECT_EQ(log.Lines()[0].text, std::string("CarSettings: cannot use the car catalogue: ") + c.reason)
            << c.text;
    }
}

TEST_F(CatalogueTest, ABadEntryIsSkippedWithAWarningAndTheRestKeepTheirOrder) {
    dt::LogCapture log;
    // Positions in the messages count from 0, so "broken" is car 1 and the second "hatch" is car
    // 4. Entries 1 to 7 each have one fault: a text for a number, a value that is no object, a
    // missing id, a repeated id, an unknown lock type, a text inside a colour, and a cost too
    // large for a 32-bit int. Entries 0 and 8 remain.
    auto settings = CarSettings::Parse(R"({"cars": [
        {"id": "hatch", "lockType": 0},
        {"id": "broken", "maxSpeed": "fast"},
        42,
        {"name": "no id"},
        {"id": "hatch"},
        {"id": "bad-lock", "lockType": 2},
        {"id": "bad-colour", "tuning": {"chasisColors": [{"color": [1, "red", 0]}]}},
        {"id": "huge", "cost": 10000000000},
        {"id": "sedan", "lockType": 1, "cost": 5000, "unlockByTime": true, "lockHours": 12.5,
         "tuning": {"engine": true, "engineConfigs": [{"power": 300, "maxSpeed": 200}, {"power": 400}]}}
    ]})");
    ASSERT_TRUE(settings);
    EXPECT_EQ(Ids(*settings), (std::vector<std::string>{"hatch", "sedan"}));
    // One warning for each of the seven bad entries. The count would include errors as well, so
    // the next line rules those out.
    EXPECT_EQ(CountAtLeast(log, LogLevel::Warning), 7);
    EXPECT_EQ(CountAtLeast(log, LogLevel::Error), 0);
    EXPECT_TRUE(log.Contains(
        LogLevel::Warning,
        "CarSettings: car 1 of the catalogue skipped: field \"maxSpeed\" is not a whole number"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "CarSettings: car 4 of the catalogue skipped: id \"hatch\" given before"));

    // The sedan was entry 8 of the text but is index 1 here, since skipped entries leave no gap in
    // the list.
    const CarState& sedan = settings->cars[1];
    EXPECT_EQ(sedan.lockType, LockType::MONEY);
    EXPECT_EQ(sedan.cost, 5000);
    EXPECT_TRUE(sedan.unlockByTime);
    EXPECT_FLOAT_EQ(sedan.lockHours, 12.5f);
    EXPECT_TRUE(sedan.tuning.engine);
    ASSERT_EQ(sedan.tuning.engineConfigs.size(), 2u);
    EXPECT_EQ(sedan.tuning.engineConfigs[0].power, 300);
    EXPECT_EQ(sedan.tuning.engineConfigs[0].maxSpeed, 200);
    // The second engine option gives only its power, so its top speed is 0; nothing is carried
    // over from the option before it.
    EXPECT_EQ(sedan.tuning.engineConfigs[1].maxSpeed, 0);
    // Fields left out keep their defaults.
    const CarState& hatch = settings->cars[0];
    EXPECT_FLOAT_EQ(hatch.deliverMinutes, 30.0f);
    EXPECT_FLOAT_EQ(hatch.lockHours, 24.0f);
    EXPECT_FALSE(hatch.tuning.engine);
    EXPECT_EQ(hatch.tuning.maxRepairCost, 1000);
}

// A failed load is not final: each later call to Instance may try again, but the error is logged
// once, so code that asks repeatedly does not flood the log.
TEST_F(CatalogueTest, AMissingCatalogueIsReportedOnceAndLoadedWhenItAppears) {
    dt::LogCapture log;
    EXPECT_EQ(CarSettings::Instance(), nullptr);
    EXPECT_EQ(CarSettings::Instance(), nullptr);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    EXPECT_EQ(
        log.Lines()[0].text,
        "CarSettings: cannot use the car catalogue \"Cars\" (data/cars.json): missing or unreadable; no car "
        "can be spawned");

    // No reset stands between the failed calls and the next one, so it is the retry itself that
    // finds the new file.
    WriteCatalogue(R"({"cars": [{"id": "a"}, {"id": "b"}]})");
    CarSettings* settings = CarSettings::Instance();
    ASSERT_NE(settings, nullptr);
    // Once loaded, the same object is handed out again, so pointers into its list stay good
    // between calls.
    EXPECT_EQ(CarSettings::Instance(), settings);
    EXPECT_EQ(Ids(*settings), (std::vector<std::string>{"a", "b"}));
    // Still the single line from the missing file: a successful load logs nothing.
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(CatalogueTest, AMalformedCatalogueIsReportedOnce) {
    // The id is a number where a text is needed, so the only entry is skipped and the list is left
    // without a car. That turns one bad entry into a failure of the whole catalogue.
    WriteCatalogue(R"({"cars": [{"id": 7}]})");
    dt::LogCapture log;
    EXPECT_EQ(CarSettings::Instance(), nullptr);
    EXPECT_EQ(CarSettings::Instance(), nullptr);
    EXPECT_EQ(CountAtLeast(log, LogLevel::Error), 1);
    EXPECT_TRUE(
        log.Contains(LogLevel::Error,
                     "CarSettings: cannot use the car catalogue \"Cars\" (data/cars.json): no usable car; no "
                     "car can be spawned"));
    // The skipped entry is reported with the first attempt only.
    EXPECT_EQ(log.Lines().size(), 2u);
}

TEST_F(CatalogueTest, FindCarByIdMatchesExactly) {
    // Ids differ by case, so "Sedan" and "sedan" are two cars and neither is dropped as a
    // duplicate.
    auto settings = CarSettings::Parse(R"({"cars": [{"id": "Sedan"}, {"id": "sedan"}, {"id": "pickup"}]})");
    ASSERT_TRUE(settings);
    // Comparing addresses shows that the result points into settings->cars. It is valid only while
    // the settings live and the list is not resized.
    EXPECT_EQ(settings->FindCarById("sedan"), &settings->cars[1]);
    EXPECT_EQ(settings->FindCarById("Sedan"), &settings->cars[0]);
    EXPECT_EQ(settings->FindCarById(""), nullptr);
    // The trailing space is not trimmed, so this id matches nothing.
    EXPECT_EQ(settings->FindCarById("sedan "), nullptr);
    EXPECT_EQ(settings->FindCarById("suv"), nullptr);
}

// The three blocks share one catalogue and one stored default, each with its own log. A default
// that cannot be resolved is replaced in the store, not just for the one call.
TEST_F(CatalogueTest, TheDefaultCarFallsBackToTheFirstEntryAndIsStored) {
    auto settings = CarSettings::Parse(R"({"cars": [{"id": "hatch"}, {"id": "sedan"}]})");
    ASSERT_TRUE(settings);
    {
        dt::LogCapture log;
        EXPECT_EQ(GameState::DefaultCar(), "");
        // With no default stored yet, the first car is chosen and saved. This is the normal state
        // of a new player, so it must not cause a warning.
        EXPECT_EQ(settings->ResolveDefaultCar(), &settings->cars[0]);
        EXPECT_EQ(GameState::DefaultCar(), "hatch");
        EXPECT_TRUE(log.Lines().empty());
    }
    {
        // The second car is stored on purpose: the fallback would return the first, so the result
        // can only come from the stored id.
        GameState::SetDefaultCar("sedan");
        dt::LogCapture log;
        EXPECT_EQ(settings->ResolveDefaultCar(), &settings->cars[1]);
        EXPECT_EQ(GameState::DefaultCar(), "sedan");
        EXPECT_TRUE(log.Lines().empty());
    }
    {
        // An id that has left the catalogue gives the first car with a warning. The store then
        // holds "hatch", so the next call finds a valid id.
        GameState::SetDefaultCar("retired-van");
        dt::LogCapture log;
        EXPECT_EQ(settings->ResolveDefaultCar(), &settings->cars[0]);
        EXPECT_EQ(GameState::DefaultCar(), "hatch");
        EXPECT_TRUE(
            log.Contains(LogLevel::Warning,
                         "CarSettings: the stored default car \"retired-van\" is not in the catalogue; using "
                         "\"hatch\""));
    }
}

// The catalogue the game ships, as the build copies it beside this program.
TEST_F(CatalogueTest, ModelOptionsAreReadWithTheirSwitches) {
    // Tuning options spell their key "ID" in capitals, unlike the "id" of a car, and their "model"
    // is read into modelName. The switches and the option lists are separate fields, and both have
    // to be read.
    const auto settings = CarSettings::Parse(R"({"cars": [{"id": "a", "tuning": {
        "wheels": true, "spoilers": true, "hoods": true,
        "wheelConfigs": [{"ID": "w0", "model": "Wheel X", "positionOffset": [0.1, 0, 0],
                          "rotationOffset": [0, 90, 0], "scale": 1.2, "colorable": false}],
        "spoilersConfig": [{"ID": "s0"}, {"ID": "s1", "model": "Wing", "price": 300}],
        "hoodsConfig": [{"ID": "h0", "model": "Scoop"}]}}]})");
    ASSERT_TRUE(settings);
    const TuningConfig& t = settings->cars[0].tuning;
    EXPECT_TRUE(t.wheels && t.spoilers && t.hoods);
    ASSERT_EQ(t.wheelConfigs.size(), 1u);
    EXPECT_EQ(t.wheelConfigs[0].modelName, "Wheel X");
    EXPECT_EQ(t.wheelConfigs[0].positionOffset, dt::Vec3(0.1f, 0.0f, 0.0f));
    EXPECT_EQ(t.wheelConfigs[0].rotationOffset, dt::Vec3(0.0f, 90.0f, 0.0f));
    EXPECT_FLOAT_EQ(t.wheelConfigs[0].scale, 1.2f);
    EXPECT_FALSE(t.wheelConfigs[0].colorable);
    ASSERT_EQ(t.spoilersConfig.size(), 2u);
    // An option without a model is kept with an empty name and still takes its place in the list,
    // so "s1" stays at index 1.
    EXPECT_TRUE(t.spoilersConfig[0].modelName.empty());
    EXPECT_EQ(t.spoilersConfig[1].price, 300);
    ASSERT_EQ(t.hoodsConfig.size(), 1u);
    EXPECT_EQ(t.hoodsConfig[0].modelName, "Scoop");
}

// Runs against the real catalogue instead of one written by the test, so a bad edit to the game
// data fails here.
class ShippedCatalogueTest : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // Has to follow the base SetUp, which points the resources at the test's empty temporary
        // folder; in the other order no catalogue would be found.
        BuiltInResources::SetFolder({});
    }
};

TEST_F(ShippedCatalogueTest, LoadsCleanlyWithCarsOfEveryKind) {
    dt::LogCapture log;
    CarSettings* settings = CarSettings::Instance();
    ASSERT_NE(settings, nullptr);
    // The message is built only when the check fails, and then there is at least one line, so
    // front() is never called on an empty list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
    ASSERT_GE(settings->cars.size(), 6u);

    std::set<LockType> locks;
    std::set<std::string> templates;
    int timeUnlocked = 0;
    for (const CarState& car : settings->cars) {
        // Puts the car's id into each failure inside the loop, which would otherwise not tell
        // which entry is wrong.
        SCOPED_TRACE(car.id);
        locks.insert(car.lockType);
        EXPECT_FALSE(car.name.empty());
        EXPECT_FALSE(car.gameModel.empty());
        EXPECT_FALSE(car.garageModel.empty());
        EXPECT_FALSE(car.aiModel.empty());
        EXPECT_FALSE(car.templateName.empty());
        EXPECT_GT(car.enginePower, 0);
        EXPECT_GT(car.maxSpeed, 0);
        // insert reports false in second when the name is already in the set, so the later of two
        // cars sharing a model fails.
        EXPECT_TRUE(templates.insert(car.gameModel).second) << "two cars share a game model";
        // Every category offered has something to offer.
        const TuningConfig& t = car.tuning;
        // These five categories must be on for every car; the other switches may differ from car
        // to car.
        EXPECT_TRUE(t.wheels && t.wheelColor && t.spoilers && t.doors && t.number);
        // Pairs each switch with the length of its list. The number category is not in the table,
        // as no list is checked for it.
        const std::pair<bool, std::size_t> offered[] = {{t.chassisColor, t.chassisColors.size()},
                                                        {t.wheels, t.wheelConfigs.size()},
                                                        {t.wheelColor, t.wheelColors.size()},
                                                        {t.engine, t.engineConfigs.size()},
                                                        {t.suspension, t.suspensionConfigs.size()},
                                                        {t.brakes, t.brakesConfigs.size()},
                                                        {t.nitro, t.nitroConfigs.size()},
                                                        {t.spoilers, t.spoilersConfig.size()},
                                                        {t.hoods, t.hoodsConfig.size()},
                                                        {t.doors, t.doorConfigs.size()}};
        // A category that is off may have an empty list, so (false, 0) passes, while (true, 0)
        // would offer the player an empty page and fails.
        for (const auto& [on, count] : offered) EXPECT_TRUE(!on || count > 0);
        if (car.unlockByTime) {
            ++timeUnlocked;
            EXPECT_FLOAT_EQ(car.lockHours, 24.0f);
            EXPECT_NE(car.lockType, LockType::NONE) << "a free car needs no unlocking";
        }
    }
    // Equality asks for all three lock types and allows no other value.
    EXPECT_EQ(locks, (std::set<LockType>{LockType::NONE, LockType::MONEY, LockType::AD}));
    EXPECT_GE(timeUnlocked, 1);
    // ResolveDefaultCar falls back to the first entry, so a locked car there would become the
    // default of a player who does not own it.
    EXPECT_EQ(settings->cars.front().lockType, LockType::NONE) << "the fallback car must be free";
}

}  // namespace
}  // namespace catalogue_test

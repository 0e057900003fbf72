// The scenario file format: steps with their arguments, comments and quoted
// names, labels, and every malformed line reported with its number and why.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "scenario/ScenarioScript.h"

using namespace drivetown;

namespace scenario_test {
namespace {

using scenario::Condition;
using scenario::Parse;
using scenario::Place;
using scenario::Verb;

// Each line ends up as one step in script order, so s[0] to s[3] below match the four lines. The
// verb, its target and its time limit sit in the step itself, while anything after `while` or
// `wait_until` goes into the step's nested condition, which carries a place of its own.
TEST(ScenarioScriptTest, ReadsLotsWorldControlsAndTheTrailerCondition) {
    const scenario::Script script = Parse(
        "drive_to lot trailer_depot within 90\n"
        "tap_world_thumb \"Trailer coupling\" within 5\n"
        "wait 3 while coupled\n"
        "wait_until not near lot robbery_bandits 8\n");
    // The streamed message is evaluated only when the assertion fails, so errors.front() is not
    // called on the empty list of a good script.
    ASSERT_TRUE(script.ok()) << script.errors.front().message;
    // Asserted rather than expected, because the indexing below would run past the end of a
    // shorter list.
    ASSERT_EQ(script.steps.size(), 4u);
    const auto& s = script.steps;
    EXPECT_EQ(s[0].verb, Verb::DriveTo);
    EXPECT_EQ(s[0].place.kind, Place::Kind::Lot);
    EXPECT_EQ(s[0].place.name, "trailer_depot");
    EXPECT_DOUBLE_EQ(s[0].limit, 90.0);
    EXPECT_EQ(s[1].verb, Verb::TapWorldThumb);
    EXPECT_EQ(s[1].name, "Trailer coupling");
    EXPECT_DOUBLE_EQ(s[1].limit, 5.0);
    EXPECT_EQ(s[2].condition.kind, Condition::Kind::Coupled);
    EXPECT_FALSE(s[2].condition.negate);
    // In `not near lot robbery_bandits 8` the word `not` only sets negate and the kind stays Near.
    // The closing 8 is the distance, kept in the condition's max; it is not a time limit, which
    // would need `within`.
    EXPECT_EQ(s[3].condition.kind, Condition::Kind::Near);
    EXPECT_TRUE(s[3].condition.negate);
    EXPECT_EQ(s[3].condition.place.kind, Place::Kind::Lot);
    EXPECT_EQ(s[3].condition.place.name, "robbery_bandits");
    EXPECT_FLOAT_EQ(s[3].condition.max, 8.0f);
}

// Minutes in the script become seconds in the step, in the same field `wait` fills: 30 * 60 = 1800
// and 0.5 * 60 = 30. The second line also shows that fractions of a minute are accepted.
TEST(ScenarioScriptTest, ReadsTheWallClockMovedForwardInMinutes) {
    const scenario::Script script = Parse("advance_clock 30\nadvance_clock 0.5\n");
    ASSERT_TRUE(script.ok()) << script.errors.front().message;
    ASSERT_EQ(script.steps.size(), 2u);
    EXPECT_EQ(script.steps[0].verb, Verb::AdvanceClock);
    EXPECT_DOUBLE_EQ(script.steps[0].seconds, 1800.0);
    EXPECT_DOUBLE_EQ(script.steps[1].seconds, 30.0);
}

// A lot_point gives the same place kind as a plain lot and differs only in its offset. The first
// number, metres to the lot's right, goes to point.x and the second, metres along it, to point.z.
// Either may be negative, as -2.5 is here.
TEST(ScenarioScriptTest, ReadsAPointOfALotOffItsLane) {
    const scenario::Script script = Parse("walk_to lot_point robbery_jewelry 3.6 -2.5 within 20\n");
    ASSERT_TRUE(script.ok()) << script.errors.front().message;
    const Place& place = script.steps[0].place;
    EXPECT_EQ(place.kind, Place::Kind::Lot);
    EXPECT_EQ(place.name, "robbery_jewelry");
    EXPECT_FLOAT_EQ(place.point.x, 3.6f);
    EXPECT_FLOAT_EQ(place.point.z, -2.5f);
    EXPECT_DOUBLE_EQ(script.steps[0].limit, 20.0);
}

// The `until` part has to come before `within`; the reverse order is refused in the malformed
// cases further down. Both parts are optional, so the three lines cover both together, the
// condition alone and the limit alone.
TEST(ScenarioScriptTest, ReadsADriveThatEndsEarlyOnACondition) {
    const scenario::Script script = Parse(
        "drive_to lot trailer_depot until shown \"Police stop\" within 150\n"
        "drive_to lot_at trailer_depot -10 until not in_car\n"
        "drive_to lot trailer_depot within 40\n");
    ASSERT_TRUE(script.ok()) << script.errors.front().message;
    ASSERT_EQ(script.steps.size(), 3u);
    const auto& s = script.steps;
    EXPECT_EQ(s[0].verb, Verb::DriveTo);
    EXPECT_EQ(s[0].place.name, "trailer_depot");
    // The condition's fields mean something only while hasCondition is set, so this is asserted
    // before they are read.
    ASSERT_TRUE(s[0].hasCondition);
    EXPECT_EQ(s[0].condition.kind, Condition::Kind::Shown);
    EXPECT_EQ(s[0].condition.name, "Police stop");
    EXPECT_DOUBLE_EQ(s[0].limit, 150.0);
    ASSERT_TRUE(s[1].hasCondition);
    EXPECT_EQ(s[1].condition.kind, Condition::Kind::InCar);
    EXPECT_TRUE(s[1].condition.negate);
    // A lot_at place has a single number, metres along the lot, and it lands in point.z.
    EXPECT_FLOAT_EQ(s[1].place.point.z, -10.0f);
    // Without `within` the step still gets a limit, the parser's default, so a drive whose
    // condition does not come true is bounded as well.
    EXPECT_DOUBLE_EQ(s[1].limit, scenario::kDefaultLimitSeconds);
    EXPECT_FALSE(s[2].hasCondition);
    EXPECT_DOUBLE_EQ(s[2].limit, 40.0);
}

TEST(ScenarioScriptTest, ReadsARamAtATrafficCarAndTheTrafficAndLightConditions) {
    const scenario::Script script = Parse(
        "drive_at traffic_car at 40 until traffic_destroyed 1..20 within 120\n"
        "drive_at pedestrian within 30\n"
        "wait 12 while street_lights on\n"
        "expect not street_lights off\n");
    ASSERT_TRUE(script.ok()) << script.errors.front().message;
    ASSERT_EQ(script.steps.size(), 4u);
    const auto& s = script.steps;
    EXPECT_EQ(s[0].place.kind, scenario::Place::Kind::TrafficCar);
    EXPECT_FLOAT_EQ(s[0].kmh, 40.0f);
    ASSERT_TRUE(s[0].hasCondition);
    EXPECT_EQ(s[0].condition.kind, Condition::Kind::TrafficDestroyed);
    EXPECT_FLOAT_EQ(s[0].condition.min, 1.0f);
    EXPECT_FLOAT_EQ(s[0].condition.max, 20.0f);
    EXPECT_DOUBLE_EQ(s[0].limit, 120.0);
    // Zero stands for a speed that was left out. It cannot be confused with a written one, because
    // `at 0` is refused as malformed.
    EXPECT_FLOAT_EQ(s[1].kmh, 0.0f);  // the default crawl
    EXPECT_FALSE(s[1].hasCondition);
    EXPECT_EQ(s[2].condition.kind, Condition::Kind::StreetLights);
    EXPECT_TRUE(s[2].condition.on);
    // The `on` or `off` word and `not` are kept apart: `not street_lights off` is stored as on =
    // false with negate = true and is not folded into on = true. Code that evaluates the condition
    // has to apply both.
    EXPECT_FALSE(s[3].condition.on);
    EXPECT_TRUE(s[3].condition.negate);
}

// Nineteen lines give seventeen steps: the comment line and the blank one leave nothing behind,
// while the label does take a step. The indices below depend on that, so a line added in the
// middle of the script shifts those after it.
TEST(ScenarioScriptTest, ReadsStepsWithTheirLinesArgumentsAndConditions) {
    const scenario::Script script = Parse(
        "# a comment line\n"
        "\n"
        "tap \"Settings button\" within 3   # the overlay's\n"
        "wait 2.5 while not gear 2..3\n"
        "wait_until speed 10..20 within 8\n"
        "expect pref settings_transmission 1\n"
        "expect text \"Door open\"\n"
        "hold_key space\r\n"
        "drag -4 12 30\n"
        "walk_to 12.5 -3\n"
        "drive_roads leaving 14\n"
        "label again\n"
        "goto again if near start 2\n"
        "expect money -5..2147483647\n"
        "wait_until money 500\n"
        "wait_until analytics map_open map_zoom car_horn within 2\n"
        "expect map_zoom 2..4\n"
        "walk_to object \"Bat place\" within 9\n"
        "expect not active \"Shop window 0\"\n");
    ASSERT_TRUE(script.ok()) << script.errors.front().message;
    ASSERT_EQ(script.steps.size(), 17u);
    const auto& s = script.steps;
    EXPECT_EQ(s[0].line, 3);
    EXPECT_EQ(s[0].verb, Verb::Tap);
    EXPECT_EQ(s[0].name, "Settings button");
    EXPECT_DOUBLE_EQ(s[0].limit, 3.0);
    // The text kept for messages stops before the comment, and the spaces in front of the `#` are
    // dropped with it.
    EXPECT_EQ(s[0].text, "tap \"Settings button\" within 3");

    EXPECT_EQ(s[1].verb, Verb::Wait);
    EXPECT_DOUBLE_EQ(s[1].seconds, 2.5);
    ASSERT_TRUE(s[1].hasCondition);
    EXPECT_EQ(s[1].condition.kind, Condition::Kind::Gear);
    EXPECT_TRUE(s[1].condition.negate);
    EXPECT_FLOAT_EQ(s[1].condition.min, 2.0f);
    EXPECT_FLOAT_EQ(s[1].condition.max, 3.0f);

    EXPECT_EQ(s[2].condition.kind, Condition::Kind::Speed);
    EXPECT_DOUBLE_EQ(s[2].limit, 8.0);
    EXPECT_EQ(s[3].condition.name, "settings_transmission");
    // The expected preference value stays text, as written, whatever type the setting has.
    EXPECT_EQ(s[3].condition.value, "1");
    EXPECT_EQ(s[4].condition.name, "Door open");
    // This line of the script ends in \r\n. The carriage return must not stick to the last word,
    // or `space` would not be found among the keys.
    EXPECT_EQ(s[5].key, dt::Key::Space);
    EXPECT_EQ(s[6].drag, dt::Vec2(-4.0f, 12.0f));
    // The two numbers of a drag are its movement and the third is its length in whole frames, not
    // seconds.
    EXPECT_EQ(s[6].frames, 30);
    EXPECT_EQ(s[7].place.kind, Place::Kind::Point);
    // A bare pair is X and Z, and the height is left at 0. Exact comparison works because 12.5 and
    // -3 have exact float values.
    EXPECT_EQ(s[7].place.point, dt::Vec3(12.5f, 0.0f, -3.0f));
    EXPECT_TRUE(s[8].leaving);
    EXPECT_DOUBLE_EQ(s[8].seconds, 14.0);
    EXPECT_EQ(s[10].verb, Verb::Goto);
    // The label is resolved to a step index while parsing: counting from `tap` as 0, `label again`
    // is step 9 and the goto itself step 10.
    EXPECT_EQ(s[10].target, 9u);
    EXPECT_EQ(s[10].condition.place.kind, Place::Kind::Start);
    EXPECT_FLOAT_EQ(s[10].condition.max, 2.0f);
    EXPECT_EQ(s[11].condition.kind, Condition::Kind::Money);
    // Money has whole-number bounds of its own instead of the float min and max, since a float
    // cannot hold 2147483647 exactly. The minus sign belongs to the lower bound, so -5..2147483647
    // splits at the dots.
    EXPECT_EQ(s[11].condition.moneyMin, -5);
    EXPECT_EQ(s[11].condition.moneyMax, 2147483647);
    // A single amount is stored as a range with equal ends, 500..500, so one comparison serves
    // both forms.
    EXPECT_EQ(s[12].condition.moneyMin, 500);
    EXPECT_EQ(s[12].condition.moneyMax, 500);
    EXPECT_EQ(s[13].condition.kind, Condition::Kind::Analytics);
    // The event list takes words up to `within` and keeps their order, which matters because the
    // events are to be found in that order.
    EXPECT_EQ(s[13].condition.events, (std::vector<std::string>{"map_open", "map_zoom", "car_horn"}));
    EXPECT_DOUBLE_EQ(s[13].limit, 2.0);
    EXPECT_EQ(s[14].condition.kind, Condition::Kind::MapZoom);
    EXPECT_FLOAT_EQ(s[14].condition.max, 4.0f);
    EXPECT_EQ(s[15].place.kind, Place::Kind::Object);
    // A scene object's name goes into place.object, whereas lots and circuits use place.name.
    EXPECT_EQ(s[15].place.object, "Bat place");
    EXPECT_DOUBLE_EQ(s[15].limit, 9.0);
    EXPECT_EQ(s[16].condition.kind, Condition::Kind::Active);
    EXPECT_TRUE(s[16].condition.negate);
    EXPECT_EQ(s[16].condition.name, "Shop window 0");
}

TEST(ScenarioScriptTest, ReadsTheRacePlacesAndConditions) {
    const scenario::Script script = Parse(
        "drive_to lot race_waterfront within 150\n"
        "drive_through checkpoint waterfront 5 within 30\n"
        "drive_through waypoint downtown 12\n"
        "wait_until race countdown within 3\n"
        "expect not race_ordered\n"
        "expect race_paid_once\n"
        "wait_until own_car_back\n");
    ASSERT_TRUE(script.errors.empty()) << script.errors[0].message;
    ASSERT_EQ(script.steps.size(), 7u);
    EXPECT_EQ(script.steps[0].place.kind, Place::Kind::Lot);
    EXPECT_EQ(script.steps[0].place.name, "race_waterfront");
    EXPECT_EQ(script.steps[1].verb, Verb::DriveThrough);
    EXPECT_EQ(script.steps[1].place.kind, Place::Kind::Checkpoint);
    EXPECT_EQ(script.steps[1].place.name, "waterfront");
    // The circuit number is kept as written, counted from 1, and 0 is refused. Code that uses it
    // as an array index has to subtract one.
    EXPECT_EQ(script.steps[1].place.index, 5);
    EXPECT_EQ(script.steps[1].limit, 30.0);
    EXPECT_EQ(script.steps[2].place.kind, Place::Kind::Waypoint);
    EXPECT_EQ(script.steps[2].place.index, 12);
    EXPECT_EQ(script.steps[3].condition.kind, Condition::Kind::Race);
    // The stage is held as a name but checked while parsing: an unknown one such as `racing` is an
    // error in the script, not a condition that silently stays false.
    EXPECT_EQ(script.steps[3].condition.name, "countdown");
    EXPECT_EQ(script.steps[4].condition.kind, Condition::Kind::RaceOrdered);
    EXPECT_TRUE(script.steps[4].condition.negate);
    EXPECT_EQ(script.steps[5].condition.kind, Condition::Kind::RacePaidOnce);
    EXPECT_EQ(script.steps[6].condition.kind, Condition::Kind::OwnCarBack);
}

TEST(ScenarioScriptTest, ReadsLotPlacesAndTextsOfNamedElements) {
    const scenario::Script script = Parse(
        "drive_to lot_at police_post_1 -52.5 within 150\n"
        "wait_until near lot_at delivery_start 0 8\n"
        "expect not text_of \"Police fine\" \"100\"\n");
    ASSERT_TRUE(script.ok()) << script.errors.front().message;
    ASSERT_EQ(script.steps.size(), 3u);
    const auto& s = script.steps;
    EXPECT_EQ(s[0].place.kind, Place::Kind::Lot);
    EXPECT_EQ(s[0].place.name, "police_post_1");
    // Only the distance along the lot is given, so the sideways part stays 0.
    EXPECT_EQ(s[0].place.point, dt::Vec3(0.0f, 0.0f, -52.5f));
    EXPECT_DOUBLE_EQ(s[0].limit, 150.0);
    EXPECT_EQ(s[1].condition.place.name, "delivery_start");
    // Of the two numbers in `near lot_at delivery_start 0 8`, the place takes the first as metres
    // along the lot, and `near` takes the second as its distance.
    EXPECT_FLOAT_EQ(s[1].condition.max, 8.0f);
    EXPECT_EQ(s[2].condition.kind, Condition::Kind::TextOf);
    EXPECT_TRUE(s[2].condition.negate);
    EXPECT_EQ(s[2].condition.name, "Police fine");
    EXPECT_EQ(s[2].condition.value, "100");

    // The first three lines get one word further each time: no name, a name without metres, then
    // metres that are not a number. A missing argument and an unreadable one have different
    // messages.
    const std::pair<const char*, const char*> bad[] = {
        {"walk_to lot_at", "missing the lot's name"},
        {"walk_to lot_at police_post_1", "missing metres along the lot"},
        {"walk_to lot_at police_post_1 far", "a lot_at place needs the lot's name and metres along it"},
        {"expect text_of \"Police fine\"", "missing a text"},
    };
    for (const auto& [line, message] : bad) {
        SCOPED_TRACE(line);
        const scenario::Script broken = Parse(line);
        // One mistake must give one error, with no follow-up complaints about the rest of the
        // line. The assertion also guards errors[0] below.
        ASSERT_EQ(broken.errors.size(), 1u);
        EXPECT_EQ(broken.errors[0].message, message);
    }
}

// Messages are compared whole, so rewording one in the parser means changing it here too.
TEST(ScenarioScriptTest, EveryMalformedLineIsReportedAndTheScriptHasNoSteps) {
    struct Case {
        const char* line;
        const char* message;
    };
    // The cases fall into missing arguments, words of the wrong kind, numbers out of range and
    // words left over. Some sit right on an edge: 2147483648 is one more than the largest 32-bit
    // amount, and `nan` must be refused although the standard number parsers accept it. `expect
    // in_car within 3` fails because `expect` checks at once and takes no limit.
    const Case cases[] = {
        {"fly 3", "'fly' is not a verb"},
        {"wait", "missing a number of seconds"},
        {"wait -1", "'-1' is not a number of seconds"},
        {"wait nan", "'nan' is not a number of seconds"},
        {"wait 2 until in_car", "unexpected 'until' (wait S, or wait S while CONDITION)"},
        {"expect flying", "'flying' is not a condition"},
        {"expect speed 30..10", "'30..10' is not a speed range in km/h (A..B, A no greater than B)"},
        {"expect money 10.5",
         "'10.5' is not an amount of money (A or A..B, whole numbers, A no greater than B)"},
        {"expect money 20..10",
         "'20..10' is not an amount of money (A or A..B, whole numbers, A no greater than B)"},
        {"expect money 2147483648",
         "'2147483648' is not an amount of money (A or A..B, whole numbers, A no greater than B)"},
        {"expect fuel", "missing a tank level (0 empty .. 1 full)"},
        {"expect analytics", "missing the analytics events to find in order"},
        {"wait_until analytics within 2", "missing the analytics events to find in order"},
        {"expect toggle Hints maybe", "a toggle is 'on' or 'off', not 'maybe'"},
        {"expect in_car within 3", "unexpected 'within'"},
        {"tap \"Settings button", "a quoted name has no closing quote"},
        {"tap_thumb door_xx", "'door_xx' is not a car part"},
        {"hold_key Hyper", "'Hyper' is not a key"},
        {"steer up", "steer is left, right or straight, not 'up'"},
        {"drag 1 1 0", "a drag lasts a whole number of frames from 1 to 100000"},
        {"walk_to 3", "missing the place's Z"},
        {"drive_to lot", "missing a lot's name"},
        {"drive_to lot depot until", "missing a condition"},
        {"drive_to lot depot within 9 until in_car", "unexpected 'until'"},
        {"tap_world_thumb", "missing a touch control's object name"},
        {"expect coupled now", "unexpected 'now'"},
        {"walk_to object", "missing the name of a scene object"},
        {"walk_to somewhere",
         "'somewhere' is not a place (car, start, lot NAME, object NAME, pedestrian, or X Z)"},
        {"expect active", "missing a scene object's name"},
        {"goto nowhere", "no label 'nowhere' in the scenario"},
        {"wait_until in_car within soon", "'soon' is not a time limit in seconds"},
        {"drive_through checkpoint waterfront 0", "'0' is not a number of the circuit (1, 2 ...)"},
        {"drive_through waypoint waterfront 2.5", "'2.5' is not a number of the circuit (1, 2 ...)"},
        {"drive_to lot", "missing a lot's name"},
        {"expect race racing", "'racing' is not a race stage"},
        {"walk_to lot_point robbery_jewelry 3", "missing metres along the lot"},
        {"walk_to lot_point robbery_jewelry 3 far",
         "a lot_point place needs the lot's name, metres to its right and metres along it"},
        {"advance_clock", "missing a number of minutes"},
        {"advance_clock -5", "'-5' is not a number of minutes"},
        {"advance_clock 30 now", "unexpected 'now'"},
        {"expect street_lights dim", "street lights are 'on' or 'off', not 'dim'"},
        {"expect traffic_destroyed 3..1",
         "'3..1' is not a number of traffic cars (A..B, A no greater than B)"},
        {"drive_at traffic_car at 0", "a drive_at speed is above 0 and at most 200 km/h"},
        {"drive_at traffic_car at fast", "'fast' is not a top speed in km/h"},
        {"type", "missing the text to type"},
        {"type \"\"", "there is no text to type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const scenario::Script script = Parse(std::string("wait 1\n") + c.line + "\nwait 1\n");
        EXPECT_TRUE(script.steps.empty());
        ASSERT_EQ(script.errors.size(), 1u);
        EXPECT_EQ(script.errors[0].line, 2);
        EXPECT_EQ(script.errors[0].message, c.message);
        EXPECT_EQ(script.errors[0].text, c.line);
    }
    // Two bad lines: both reported; a label given twice too.
    const scenario::Script two = Parse("label a\nfly\nlabel a\n");
    ASSERT_EQ(two.errors.size(), 2u);
    EXPECT_EQ(two.errors[0].line, 2);
    EXPECT_EQ(two.errors[1].message, "the label 'a' is already defined");
}

TEST(ScenarioScriptTest, OversizedInputIsRefusedNotCut) {
    // The line is 7 characters over the limit. The filler is all `#`, so a parser that cut the
    // line or dropped the comment first would read a valid `wait 1`; only the length check can
    // produce this error.
    const std::string longLine = "wait 1 " + std::string(scenario::kMaxLineLength, '#');
    const scenario::Script tooLong = Parse(longLine);
    ASSERT_EQ(tooLong.errors.size(), 1u);
    // The line quoted in the error is bounded too, so an oversized line is not copied whole into
    // the message.
    EXPECT_LE(tooLong.errors[0].text.size(), scenario::kMaxLineLength);

    std::string many;
    // The `<=` makes kMaxLines + 1 lines, one more than allowed.
    for (std::size_t i = 0; i <= scenario::kMaxLines; ++i) many += "wait 0\n";
    const scenario::Script tooMany = Parse(many);
    EXPECT_FALSE(tooMany.ok());
    // The lines within the limit are not kept either: a script that is too long yields no steps
    // instead of a shortened play.
    EXPECT_TRUE(tooMany.steps.empty());
}

}  // namespace
}  // namespace scenario_test

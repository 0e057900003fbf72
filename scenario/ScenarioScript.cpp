/*
 * Turns the text of a scenario into a list of steps with its gotos resolved, or into a list of
 * errors. Parse cuts the text into lines and strips comments, Split breaks a line into words, and
 * ParseStep looks up the verb and reads its arguments through a Reader, which moves forward over
 * the words and keeps the first fault it meets. ParseCondition is shared by the verbs that take a
 * condition. Gotos are matched to labels after the last line, since a label may stand below its
 * goto. One error anywhere leaves the script without steps.
 */
#include "scenario/ScenarioScript.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

namespace drivetown {

namespace scenario {
namespace {

// Quoted at most this much of a malformed word in a message.
constexpr std::size_t kQuoteLength = 60;

// A non-empty error means the split stopped midway: the list then holds just the words before the
// fault, and Parse discards it.
struct Words {
    std::vector<std::string> list;
    std::string error;
};

// Splits a line into words; "a b" is one word.
Words Split(std::string_view line) {
    // The line 'tap "Skip tutorial"' gives two words, tap and Skip tutorial. A quote opens a name
    // at the start of a word; further in, it is an ordinary character. The quotes are dropped, so
    // later code can't tell a quoted word from a bare one.
    Words words;
    std::size_t i = 0;
    while (i < line.size()) {
        // The cast matters: isspace is undefined for negative values, which a plain char can have
        // for bytes above 127.
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        std::string word;
        if (line[i] == '"') {
            // There is no escape character: the next quote ends the name, so a name can't contain
            // one.
            const std::size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) {
                words.error = "a quoted name has no closing quote";
                return words;
            }
            word = std::string(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) word += line[i++];
        }
        words.list.push_back(std::move(word));
    }
    return words;
}

// A word of 80 characters comes back as its first 60 and three dots, so one huge word can't fill a
// message.
std::string Quote(std::string_view word) {
    if (word.size() <= kQuoteLength) return "'" + std::string(word) + "'";
    return "'" + std::string(word.substr(0, kQuoteLength)) + "...'";
}

// Accepts a word only if strtod consumes all of it: '12' passes, '12km' stops at the k and fails.
// The value is written before the checks, so it means something only when the result is true.
bool Number(const std::string& word, double& value) {
    // strtod stops at once at the terminator of an empty word, which the test below would take for
    // a valid 0.
    if (word.empty()) return false;
    char* stop = nullptr;
    value = std::strtod(word.c_str(), &stop);
    // strtod also understands inf and nan, hence isfinite. The bound of a million applies to
    // either sign.
    return *stop == '\0' && std::isfinite(value) && std::abs(value) <= 1.0e6;
}

// A whole number within the 32-bit range, as money amounts are.
bool Whole(const std::string& word, std::int64_t& value) {
    // The 32-bit limits are tested on a 64-bit value, so 3000000000 is read whole and then refused
    // rather than wrapped; a number too big even for 64 bits comes back as an error. Unlike
    // strtod, from_chars takes no leading space or plus sign.
    const char* end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data(), end, value);
    return error == std::errc() && stop == end && value >= INT32_MIN && value <= INT32_MAX;
}

// Reads words from a position; each Take... sets `error` and returns false on a fault.
class Reader {
public:
    // ParseStep passes 1 to skip the verb. The words are held by reference and must outlive the
    // reader.
    Reader(const std::vector<std::string>& words, std::size_t from) : words_(words), at_(from) {}

    bool done() const { return at_ >= words_.size(); }
    std::size_t at() const { return at_; }
    // Has no bounds check, so callers test done() first. It lets them look for an optional keyword
    // such as 'until' and leave the word unread when it is something else.
    const std::string& peek() const { return words_[at_]; }
    std::string error;

    // The text in 'what' completes messages such as 'missing ...' here and '... is not ...' in the
    // methods below, so it has to be a noun phrase. The position moves only when there was a word
    // to take.
    bool Word(std::string& word, const char* what) {
        if (done()) return Fail(std::string("missing ") + what);
        word = words_[at_++];
        return true;
    }
    // Takes zero or more, with the unit left to the caller: the frames of a drag and the minutes
    // of advance_clock are read here too, each with its own 'what'.
    bool Seconds(double& value, const char* what = "a number of seconds") {
        std::string word;
        if (!Word(word, what)) return false;
        if (!Number(word, value) || value < 0.0) return Fail(Quote(word) + " is not " + what);
        return true;
    }
    // The target is written only on success, so after a fault it still holds its earlier value.
    bool Float(float& value, const char* what) {
        std::string word;
        double v = 0.0;
        if (!Word(word, what)) return false;
        if (!Number(word, v)) return Fail(Quote(word) + " is not " + what);
        value = static_cast<float>(v);
        return true;
    }
    // "A..B" or a single number A (A..A).
    bool Range(float& min, float& max, const char* what) {
        std::string word;
        if (!Word(word, what)) return false;
        const std::size_t dots = word.find("..");
        double a = 0.0, b = 0.0;
        // Splits at the first '..': '20..40' gives 20 and 40, while '-1' has no dots and the comma
        // expression copies a to b, giving -1 twice. An open range such as '20..' fails, as Number
        // refuses the empty half.
        const bool fine = dots == std::string::npos
                              ? Number(word, a) && ((b = a), true)
                              : Number(word.substr(0, dots), a) && Number(word.substr(dots + 2), b);
        if (!fine || a > b) return Fail(Quote(word) + " is not " + what + " (A..B, A no greater than B)");
        min = static_cast<float>(a);
        max = static_cast<float>(b);
        return true;
    }
    // "A..B" or a single whole number A, each within the 32-bit range.
    bool WholeRange(std::int64_t& min, std::int64_t& max, const char* what) {
        std::string word;
        if (!Word(word, what)) return false;
        const std::size_t dots = word.find("..");
        std::int64_t a = 0, b = 0;
        // Same split as in Range, but through Whole, so the bounds stay exact integers: '100..500'
        // passes and '100.5' is refused.
        const bool fine = dots == std::string::npos
                              ? Whole(word, a) && ((b = a), true)
                              : Whole(word.substr(0, dots), a) && Whole(word.substr(dots + 2), b);
        if (!fine || a > b)
            return Fail(Quote(word) + " is not " + what + " (A or A..B, whole numbers, A no greater than B)");
        min = a;
        max = b;
        return true;
    }
    bool Part(CarPartType& part) {
        std::string word;
        if (!Word(word, "a car part (door_fl, hood, trunk...)")) return false;
        if (!ParsePart(word, part)) return Fail(Quote(word) + " is not a car part");
        return true;
    }
    bool KeyName(dt::Key& key) {
        std::string word;
        if (!Word(word, "a key")) return false;
        if (!ParseKey(word, key)) return Fail(Quote(word) + " is not a key");
        return true;
    }
    // The kind tells which other fields are filled: name for lots and circuits, object for scene
    // objects, index for circuit points, point for coordinates and offsets. Keywords are tried
    // first; any other word has to be the X of a coordinate pair. A place takes from one to four
    // words, so whatever follows it is read from where the reader then stands.
    bool PlaceAt(Place& place) {
        std::string word;
        if (!Word(word, "a place (car, start, lot NAME, object NAME, pedestrian, or X Z)")) return false;
        if (word == "pedestrian") {
            place.kind = Place::Kind::Pedestrian;
            return true;
        }
        if (word == "traffic_car") {
            place.kind = Place::Kind::TrafficCar;
            return true;
        }
        if (word == "object") {
            place.kind = Place::Kind::Object;
            return Word(place.object, "the name of a scene object");
        }
        if (word == "lot_at") {
            // The words lot, lot_at and lot_point share this kind and differ in the offset:
            // 'lot_at Shop 12' stores (0, 0, 12), 'lot_point Shop 3 12' stores (3, 0, 12), and
            // 'lot Shop' leaves the point as it was.
            place.kind = Place::Kind::Lot;
            double along = 0.0;
            std::string metres;
            // When a word is missing, Word has already set its own message and that one stays. The
            // general message below appears when the metres are there but are not a number.
            if (!Word(place.name, "the lot's name") || !Word(metres, "metres along the lot") ||
                !Number(metres, along))
                return Fail("a lot_at place needs the lot's name and metres along it");
            place.point = dt::Vec3(0.0f, 0.0f, static_cast<float>(along));
            return true;
        }
        // ---- a point of a lot off its lane's middle (what stands on its sidewalk)
        if (word == "lot_point") {
            place.kind = Place::Kind::Lot;
            double across = 0.0, along = 0.0;
            std::string x, z;
            if (!Word(place.name, "the lot's name") || !Word(x, "metres to the lot's right") ||
                !Word(z, "metres along the lot") || !Number(x, across) || !Number(z, along))
                return Fail(
                    "a lot_point place needs the lot's name, metres to its right and metres along it");
            place.point = dt::Vec3(static_cast<float>(across), 0.0f, static_cast<float>(along));
            return true;
        }
        if (word == "car") {
            place.kind = Place::Kind::Car;
            return true;
        }
        if (word == "start") {
            place.kind = Place::Kind::Start;
            return true;
        }
        if (word == "lot") {
            place.kind = Place::Kind::Lot;
            return Word(place.name, "a lot's name");
        }
        if (word == "checkpoint" || word == "waypoint") {
            place.kind = word == "checkpoint" ? Place::Kind::Checkpoint : Place::Kind::Waypoint;
            std::string number;
            double n = 0.0;
            if (!Word(place.name, "a circuit's name") || !Word(number, "a checkpoint's number")) return false;
            // Numbers start at 1 and are stored as written, not turned into a zero-based index.
            // The floor test refuses fractions such as 1.5, which the cast would silently cut to
            // 1.
            if (!Number(number, n) || n < 1.0 || n > 1000.0 || n != std::floor(n))
                return Fail(Quote(number) + " is not a number of the circuit (1, 2 ...)");
            place.index = static_cast<int>(n);
            return true;
        }
        // The words '10 -20' become the point (10, 0, -20): the second one is Z, and the notation
        // has no height. A misspelt keyword also ends up here and fails as a number.
        place.kind = Place::Kind::Point;
        double x = 0.0, z = 0.0;
        if (!Number(word, x))
            return Fail(Quote(word) +
                        " is not a place (car, start, lot NAME, object NAME, pedestrian, or X Z)");
        std::string second;
        if (!Word(second, "the place's Z") || !Number(second, z))
            return Fail("the place needs X and Z in metres");
        place.point = dt::Vec3(static_cast<float>(x), 0.0f, static_cast<float>(z));
        return true;
    }
    // An optional "within S" at the end of the line.
    bool Within(double& limit) {
        // With nothing left, no limit was given and the caller's value stays in place. A leftover
        // word other than 'within' is a fault, so this doubles as the end-of-line check.
        if (done()) return true;
        std::string word;
        Word(word, "within");
        if (word != "within") return Fail("unexpected " + Quote(word));
        return Seconds(limit, "a time limit in seconds") && End();
    }
    bool End() {
        if (done()) return true;
        return Fail("unexpected " + Quote(words_[at_]));
    }
    // The first message wins: the innermost reader reports the exact fault, and broader messages
    // from its callers are then ignored. The result is always false, so callers can write 'return
    // Fail(...)'.
    bool Fail(std::string why) {
        if (error.empty()) error = std::move(why);
        return false;
    }

private:
    const std::vector<std::string>& words_;
    std::size_t at_;
};

// A condition runs to the end of the line or to the word `within`.
bool ParseCondition(Reader& in, Condition& c) {
    // Sets the kind and just the fields which that kind uses. The end of the line is left to the
    // caller, which follows with End or Within; that is why 'expect' refuses a time limit and
    // 'wait_until' takes one.
    std::string word;
    if (!in.Word(word, "a condition")) return false;
    // Taken once: in 'not not in_car' the second 'not' is looked up as a condition and refused.
    if (word == "not") {
        c.negate = true;
        if (!in.Word(word, "a condition after 'not'")) return false;
    }
    bool fine = true;
    if (word == "in_car") {
        c.kind = Condition::Kind::InCar;
    } else if (word == "on_foot") {
        c.kind = Condition::Kind::OnFoot;
    } else if (word == "speed") {
        c.kind = Condition::Kind::Speed;
        fine = in.Range(c.min, c.max, "a speed range in km/h");
    } else if (word == "gear") {
        c.kind = Condition::Kind::Gear;
        fine = in.Range(c.min, c.max, "a gear (-1 reverse, 0 neutral, 1..) or a range");
    } else if (word == "open") {
        c.kind = Condition::Kind::Open;
        fine = in.Part(c.part);
    } else if (word == "thumb_shown") {
        c.kind = Condition::Kind::ThumbShown;
        fine = in.Part(c.part);
    } else if (word == "thumbs_lit") {
        c.kind = Condition::Kind::ThumbsLit;
    } else if (word == "sliding") {
        c.kind = Condition::Kind::Sliding;
    } else if (word == "coupled") {
        c.kind = Condition::Kind::Coupled;
    } else if (word == "pref") {
        c.kind = Condition::Kind::Pref;
        fine = in.Word(c.name, "a preference key") && in.Word(c.value, "the preference's value");
    } else if (word == "text") {
        c.kind = Condition::Kind::Text;
        fine = in.Word(c.name, "a text");
    } else if (word == "text_of") {
        c.kind = Condition::Kind::TextOf;
        fine = in.Word(c.name, "an element's name") && in.Word(c.value, "a text");
    } else if (word == "shown") {
        c.kind = Condition::Kind::Shown;
        fine = in.Word(c.name, "a control's name");
    } else if (word == "city_life") {
        c.kind = Condition::Kind::CityLife;
        fine = in.Word(c.name, "a city-life controller's object name") &&
               in.Range(c.min, c.max, "a number of entities") &&
               in.Float(c.metres, "the farthest from the camera in metres");
    } else if (word == "pedestrians_down") {
        c.kind = Condition::Kind::PedestriansDown;
        fine = in.Range(c.min, c.max, "a number of pedestrians");
    } else if (word == "active") {
        c.kind = Condition::Kind::Active;
        fine = in.Word(c.name, "a scene object's name");
    } else if (word == "toggle") {
        c.kind = Condition::Kind::Toggle;
        std::string state;
        fine = in.Word(c.name, "a toggle's name") && in.Word(state, "on or off");
        // The state is judged only if both words were read, so a missing one keeps its own
        // message. Below, anything but 'on' counts as off, which has no effect for a bad word
        // because the whole line is refused.
        if (fine && state != "on" && state != "off")
            fine = in.Fail("a toggle is 'on' or 'off', not " + Quote(state));
        c.on = state == "on";
    } else if (word == "near") {
        c.kind = Condition::Kind::Near;
        // The place takes as many words as its kind needs and the distance is the next one: 'near
        // lot Shop 15' and 'near 10 20 15' both set max to 15.
        fine = in.PlaceAt(c.place) && in.Float(c.max, "a distance in metres");
    } else if (word == "money") {
        c.kind = Condition::Kind::Money;
        // Money has integer fields of its own because the float bounds filled by Range hold every
        // whole number exactly only up to 16777216, far below the 32-bit limit.
        fine = in.WholeRange(c.moneyMin, c.moneyMax, "an amount of money");
    } else if (word == "scene") {
        c.kind = Condition::Kind::Scene;
        fine = in.Word(c.name, "a scene's name");
    } else if (word == "showroom_turned") {
        c.kind = Condition::Kind::ShowroomTurned;
        fine = in.Float(c.min, "an angle in degrees");
    } else if (word == "player_car") {
        c.kind = Condition::Kind::PlayerCar;
        fine = in.Word(c.name, "a car's catalogue id");
    } else if (word == "race") {
        c.kind = Condition::Kind::Race;
        fine = in.Word(c.name, "a race stage (disabled, started, countdown, playing, finished)");
        // Stage names must match exactly, so a misspelt one is reported with its line while
        // parsing instead of reaching the run.
        if (fine && c.name != "disabled" && c.name != "started" && c.name != "countdown" &&
            c.name != "playing" && c.name != "finished")
            fine = in.Fail(Quote(c.name) + " is not a race stage");
    } else if (word == "race_ordered") {
        c.kind = Condition::Kind::RaceOrdered;
    } else if (word == "race_paid_once") {
        c.kind = Condition::Kind::RacePaidOnce;
    } else if (word == "own_car_back") {
        c.kind = Condition::Kind::OwnCarBack;
    } else if (word == "street_lights") {
        c.kind = Condition::Kind::StreetLights;
        std::string state;
        fine = in.Word(state, "on or off");
        if (fine && state != "on" && state != "off")
            fine = in.Fail("street lights are 'on' or 'off', not " + Quote(state));
        c.on = state == "on";
    } else if (word == "traffic_destroyed") {
        c.kind = Condition::Kind::TrafficDestroyed;
        fine = in.Range(c.min, c.max, "a number of traffic cars");

    } else if (word == "fuel") {
        c.kind = Condition::Kind::Fuel;
        fine = in.Range(c.min, c.max, "a tank level (0 empty .. 1 full)");
    } else if (word == "map_zoom") {
        c.kind = Condition::Kind::MapZoom;
        fine = in.Range(c.min, c.max, "a zoom range of the map");
    } else if (word == "map_offset") {
        c.kind = Condition::Kind::MapOffset;
        fine = in.Range(c.min, c.max, "a range of the map's pan (map units)");
    } else if (word == "analytics") {
        c.kind = Condition::Kind::Analytics;
        // Takes the words up to 'within' or the end: 'analytics begin finish within 10' gives two
        // events, in that order, and leaves the limit for the caller. An event called within can't
        // be listed, even in quotes.
        while (!in.done() && in.peek() != "within") {
            std::string event;
            in.Word(event, "an analytics event");
            c.events.push_back(std::move(event));
        }
        if (c.events.empty()) fine = in.Fail("missing the analytics events to find in order");
    } else {
        return in.Fail(Quote(word) + " is not a condition");
    }
    return fine;
}

// The rest of a line that holds a condition, then an optional "within S".
bool ConditionAndLimit(Reader& in, Step& step) {
    // The shared tail of wait_until and of the 'until' part of drive_to and drive_at. Verbs whose
    // condition must end the line call ParseCondition and End instead.
    step.hasCondition = true;
    if (!ParseCondition(in, step.condition)) return false;
    return in.Within(step.limit);
}

// The one table of verb spellings, used both ways: ParseStep goes from name to verb, VerbName
// back. A verb without an entry can't be written in a scenario. As a local static, the map is
// built at the first call and then stays put, which the pointers returned by VerbName depend on.
const std::map<std::string, Verb>& Verbs() {
    static const std::map<std::string, Verb> verbs = {
        {"wait", Verb::Wait},
        {"wait_until", Verb::WaitUntil},
        {"expect", Verb::Expect},
        {"tap", Verb::Tap},
        {"tap_thumb", Verb::TapThumb},
        {"tap_world_thumb", Verb::TapWorldThumb},
        {"hold", Verb::Hold},
        {"release", Verb::Release},
        {"hold_key", Verb::HoldKey},
        {"release_key", Verb::ReleaseKey},
        {"press_key", Verb::PressKey},
        {"steer", Verb::Steer},
        {"drag", Verb::Drag},
        {"face", Verb::Face},
        {"face_thumb", Verb::FaceThumb},
        {"walk_to", Verb::WalkTo},
        {"walk_from", Verb::WalkFrom},
        {"drive_to", Verb::DriveTo},
        {"drive_at", Verb::DriveAt},
        {"drive_through", Verb::DriveThrough},
        {"drive_roads", Verb::DriveRoads},
        {"stop", Verb::Stop},
        {"release_all", Verb::ReleaseAll},
        {"label", Verb::Label},
        {"goto", Verb::Goto},
        // The run's wall clock.
        {"advance_clock", Verb::AdvanceClock},
        // The first-run tutorial
        {"keep_tutorial", Verb::KeepTutorial},
        // --- typing
        {"type", Verb::Type},
    };
    return verbs;
}

// Needs at least one word, which Parse ensures by skipping blank lines. On a false result 'error'
// holds the message and the step may be half filled, so it has to be dropped.
bool ParseStep(const std::vector<std::string>& words, Step& step, std::string& error) {
    const auto found = Verbs().find(words[0]);
    if (found == Verbs().end()) {
        error = Quote(words[0]) + " is not a verb";
        return false;
    }
    step.verb = found->second;
    Reader in(words, 1);
    bool fine = true;
    // Each verb has to use up its line, through End, Within or a done() test, so that a stray word
    // is reported and not ignored. Once 'fine' is false, the && chains read no further. A new verb
    // needs a case here as well as an entry in Verbs().
    switch (step.verb) {
        case Verb::Wait:
            fine = in.Seconds(step.seconds);
            // The line 'wait 5 while in_car' stores 5 seconds and the condition; 'wait 5' stores
            // the seconds alone. The condition must end the line, so no 'within' can follow it.
            if (fine && !in.done()) {
                std::string word;
                in.Word(word, "while");
                if (word != "while") {
                    fine = in.Fail("unexpected " + Quote(word) + " (wait S, or wait S while CONDITION)");
                } else {
                    step.hasCondition = true;
                    fine = ParseCondition(in, step.condition) && in.End();
                }
            }
            break;
        case Verb::WaitUntil:
            fine = ConditionAndLimit(in, step);
            break;
        case Verb::Expect:
            step.hasCondition = true;
            fine = ParseCondition(in, step.condition) && in.End();
            break;
        case Verb::Tap:
            fine = in.Word(step.name, "a control's name") && in.Within(step.limit);
            break;
        case Verb::TapWorldThumb:
            fine = in.Word(step.name, "a touch control's object name") && in.Within(step.limit);
            break;
        case Verb::TapThumb:
        case Verb::FaceThumb:
            fine = in.Part(step.part) && in.Within(step.limit);
            break;
        case Verb::Hold:
        case Verb::Release:
            fine = in.Word(step.name, "a control's name") && in.Within(step.limit);
            break;
        case Verb::HoldKey:
        case Verb::ReleaseKey:
        case Verb::PressKey:
            fine = in.KeyName(step.key) && in.End();
            break;
        case Verb::Steer: {
            std::string way;
            fine = in.Word(way, "left, right or straight");
            if (fine) {
                // Kept as a sign: -1 for left, 1 for right, 0 for straight.
                if (way == "left")
                    step.steer = -1;
                else if (way == "right")
                    step.steer = 1;
                else if (way == "straight")
                    step.steer = 0;
                else
                    fine = in.Fail("steer is left, right or straight, not " + Quote(way));
            }
            fine = fine && in.End();
            break;
        }
        case Verb::Drag: {
            // The default of one frame holds when there is no third number. The line 'drag 200 0
            // 30' sets x to 200, y to 0 and the length to 30 frames.
            double frames = 1.0;
            fine = in.Float(step.drag.x, "pixels to the right") && in.Float(step.drag.y, "pixels down");
            if (fine && !in.done()) {
                fine = in.Seconds(frames, "a number of frames");
                if (fine && (frames < 1.0 || frames > 100000.0 || frames != std::floor(frames)))
                    fine = in.Fail("a drag lasts a whole number of frames from 1 to 100000");
            }
            step.frames = static_cast<int>(frames);
            fine = fine && in.End();
            break;
        }
        case Verb::DriveTo:
        case Verb::DriveAt:
            fine = in.PlaceAt(step.place);
            // The optional parts have a fixed order: 'at' speed, 'until' condition, 'within'
            // limit, as in 'drive_at car at 30 until speed 0..5 within 60'. The word 'at' is
            // looked for under drive_at alone; after drive_to it reaches Within and is refused as
            // unexpected.
            if (fine && step.verb == Verb::DriveAt && !in.done() && in.peek() == "at") {
                std::string skip;
                in.Word(skip, "at");
                fine = in.Float(step.kmh, "a top speed in km/h");
                if (fine && !(step.kmh > 0.0f && step.kmh <= 200.0f))
                    fine = in.Fail("a drive_at speed is above 0 and at most 200 km/h");
            }
            if (fine && !in.done() && in.peek() == "until") {
                std::string skip;
                in.Word(skip, "until");
                // This call reads a following 'within' itself, so the plain Within below belongs
                // to the other branch only.
                fine = ConditionAndLimit(in, step);
            } else {
                fine = fine && in.Within(step.limit);
            }
            break;
        case Verb::Face:
        case Verb::WalkTo:
        case Verb::DriveThrough:
            fine = in.PlaceAt(step.place) && in.Within(step.limit);
            break;
        case Verb::WalkFrom:
            fine = in.PlaceAt(step.place) && in.Float(step.metres, "a distance in metres") &&
                   in.Within(step.limit);
            break;
        case Verb::DriveRoads:
            // Both 'drive_roads 60' and 'drive_roads leaving 60' store 60 seconds; the flag alone
            // tells the two meanings apart.
            if (!in.done() && in.peek() == "leaving") {
                std::string skip;
                in.Word(skip, "leaving");
                step.leaving = true;
            }
            fine = in.Seconds(step.seconds) && in.End();
            break;
        case Verb::Stop:
            fine = in.Within(step.limit);
            break;
        case Verb::ReleaseAll:
        case Verb::KeepTutorial:
            fine = in.End();
            break;
        case Verb::Label:
            fine = in.Word(step.name, "a label's name") && in.End();
            break;
        case Verb::Type:
            break;  // below, with the other typing
        case Verb::Goto: {
            std::string word;
            fine = in.Word(step.name, "a label's name");
            if (fine && !in.done()) {
                // The line 'goto again if not in_car' gets a condition; 'goto again' leaves
                // hasCondition untouched. The target index isn't known yet: Parse fills it in once
                // it has read all the lines.
                in.Word(word, "if");
                if (word != "if") {
                    fine = in.Fail("unexpected " + Quote(word) + " (goto LABEL, or goto LABEL if CONDITION)");
                } else {
                    step.hasCondition = true;
                    fine = ParseCondition(in, step.condition) && in.End();
                }
            }
            break;
        }
        // ---- the run's wall clock
        case Verb::AdvanceClock: {
            // Written in minutes but stored in seconds, like the other durations: 1.5 becomes 90.
            double minutes = 0.0;
            fine = in.Seconds(minutes, "a number of minutes") && in.End();
            step.seconds = minutes * 60.0;
            break;
        }
    }
    // --- typing
    if (step.verb == Verb::Type) {
        fine = in.Word(step.name, "the text to type") && in.Within(step.limit);
        // Split keeps an empty quoted word, so 'type ""' gets past Word and has to be caught here.
        if (fine && step.name.empty()) fine = in.Fail("there is no text to type");
    }
    // Each refusal in the switch and in the typing part goes through Reader::Fail, so there is a
    // message to copy.
    if (!fine) error = in.error;
    return fine;
}

}  // namespace

// Walks the table comparing values, since it is keyed by name. The result points into a key of the
// static map, so it stays valid after the return and the caller must not free it.
const char* VerbName(Verb verb) {
    for (const auto& [name, v] : Verbs())
        if (v == verb) return name.c_str();
    return "?";
}

// The match is exact, unlike ParseKey, which ignores case: 'hood' is found, 'Hood' is not. Without
// a match, 'part' keeps its old value.
bool ParsePart(std::string_view name, CarPartType& part) {
    static const std::pair<const char*, CarPartType> parts[] = {
        {"door_fl", CarPartType::DOOR_FL},     {"door_fr", CarPartType::DOOR_FR},
        {"door_rl", CarPartType::DOOR_RL},     {"door_rr", CarPartType::DOOR_RR},
        {"trunk", CarPartType::TRUNK},         {"hood", CarPartType::HOOD},
        {"gas_tank", CarPartType::GAS_TANK},   {"hopper", CarPartType::HOPPER},
        {"window_fl", CarPartType::WINDOW_FL}, {"window_fr", CarPartType::WINDOW_FR},
        {"window_rl", CarPartType::WINDOW_RL}, {"window_rr", CarPartType::WINDOW_RR},
    };
    for (const auto& [n, p] : parts)
        if (name == n) {
            part = p;
            return true;
        }
    return false;
}

// A name's position in the table is the key's numeric value, so the table must follow the order of
// dt::Key. The static_assert compares the counts alone: two swapped names would still compile and
// give the wrong keys. Both 'd' and 'D' are found at index 3 and give the key of value 3; digits
// are written Alpha0 to Alpha9.
bool ParseKey(std::string_view name, dt::Key& key) {
    // clang-format off
    static const char* const names[] = {
        "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
        "T", "U", "V", "W", "X", "Y", "Z",
        "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
        "Escape", "Space", "Enter", "Tab", "Backspace", "LeftShift", "RightShift", "LeftControl",
        "RightControl", "Up", "Down", "Left", "Right", "Delete", "Home", "End",
    };
    // clang-format on
    static_assert(std::size(names) == static_cast<std::size_t>(dt::Key::Count), "a name for every key");
    const auto same = [](std::string_view a, std::string_view b) {
        // The sizes are compared first because this form of std::equal is given no end for the
        // second range and would read past a shorter one.
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) ==
                          std::tolower(static_cast<unsigned char>(y));
               });
    };
    for (std::size_t i = 0; i < std::size(names); ++i)
        if (same(name, names[i])) {
            key = static_cast<dt::Key>(i);
            return true;
        }
    return false;
}

// A faulty line is recorded and skipped, so one call can report the faults of many lines. The
// steps and errors are given copies of the lines rather than views into the text.
Script Parse(std::string_view text) {
    Script script;
    // The quoted line is cut to kMaxLineLength, so an overlong line isn't copied whole into its
    // own error.
    const auto fail = [&script](int line, std::string_view lineText, std::string message) {
        script.errors.push_back({line, std::string(lineText.substr(0, kMaxLineLength)), std::move(message)});
    };
    // Maps a label's name to the index of its step in script.steps.
    std::map<std::string, std::size_t> labels;
    std::size_t start = 0;
    int line = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a newline runs to the end of the text: for 'wait 1' end is 6 and
        // start becomes 7, past the size, which stops the loop.
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        ++line;
        // Reading stops here, but the gotos are still matched afterwards, so one whose label lies
        // further down is reported as well.
        if (static_cast<std::size_t>(line) > kMaxLines) {
            fail(line, "", "the scenario has more than " + std::to_string(kMaxLines) + " lines");
            break;
        }
        // Comes before the length test, so the carriage return of a CRLF line end doesn't count
        // towards the limit.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        if (raw.size() > kMaxLineLength) {
            fail(line, raw, "the line is longer than " + std::to_string(kMaxLineLength) + " characters");
            continue;
        }
        // A '#' outside quotes starts a comment.
        bool quoted = false;
        // In 'tap "Lot #3" # go' the first # stands between quotes and is kept; the cut falls on
        // the second. Without a comment the cut stays at the end of the line.
        std::size_t cut = raw.size();
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '"') quoted = !quoted;
            if (raw[i] == '#' && !quoted) {
                cut = i;
                break;
            }
        }
        std::string_view body = raw.substr(0, cut);
        while (!body.empty() && std::isspace(static_cast<unsigned char>(body.back()))) body.remove_suffix(1);
        while (!body.empty() && std::isspace(static_cast<unsigned char>(body.front()))) body.remove_prefix(1);
        if (body.empty()) continue;
        const Words words = Split(body);
        if (!words.error.empty()) {
            fail(line, body, words.error);
            continue;
        }
        Step step;
        // The line number and the trimmed text travel with the step, so that later messages, such
        // as the one for a missing label, can name it.
        step.line = line;
        step.text = std::string(body);
        std::string error;
        if (!ParseStep(words.list, step, error)) {
            fail(line, body, error);
            continue;
        }
        if (step.verb == Verb::Label) {
            // The index is taken before the push below, so it is that of the label step itself and
            // a goto lands on the label. When a name comes twice, emplace keeps the first and
            // reports the second as not inserted.
            if (!labels.emplace(step.name, script.steps.size()).second)
                fail(line, body, "the label " + Quote(step.name) + " is already defined");
        }
        script.steps.push_back(std::move(step));
    }
    // Runs once the labels are all known, so a jump may go forward or back. Errors found here are
    // appended after those of the lines, so the list isn't sorted by line number. A label whose
    // own line was refused counts as missing too.
    for (Step& step : script.steps) {
        if (step.verb != Verb::Goto) continue;
        const auto found = labels.find(step.name);
        if (found == labels.end())
            fail(step.line, step.text, "no label " + Quote(step.name) + " in the scenario");
        else
            step.target = found->second;
    }
    // Refused lines have left gaps in the list by now, so it is emptied rather than handed over as
    // a shorter scenario that could be played.
    if (!script.ok()) script.steps.clear();
    return script;
}

}  // namespace scenario

}  // namespace drivetown

/*
 * Looks up the accepted range of a configuration value by its key and words the message when a
 * value falls outside it. Typed text goes through Read first; the number overload of Refusal then
 * gets the range from Of and compares. The context has to match the unit the value is in, since
 * velocity bounds are scaled by its factor. The table is constant, and no state is kept between
 * calls.
 */
#include "config/ConfigLimits.h"

#include "foundation/NumberText.h"
#include "widgets/NumberFieldRules.h"

#include <cmath>
#include <limits>

namespace {

// Velocity bounds are multiplied by the context's factor; Plain ones are used as they stand.
enum Scale { Plain, Velocity };

// The key is matched exactly, case included, and both bounds are themselves accepted values.
struct Entry {
    const char* key;
    double min;
    double max;
    Scale scale;
};

// Used on both sides of zero for the drum, variable and keep-out positions.
constexpr double kPosition = 9999.999;

// Velocities are stored per second; the page may show them per minute. The
// lower bounds of the axis values are those the axis parameters keep when
// they are stored, so a typed value is refused rather than raised.
const Entry kEntries[] = {
    // axis page
    {"Resolution", 1, 10000000, Plain},
    {"MaxVelocity", 0.1, 100000, Velocity},
    {"RefVelocity", 0.01, 1000, Velocity},
    {"RefInching", 0.001, 1000, Velocity},
    {"StopAcceler", 1, 100000, Plain},
    {"WorkAcceler", 1, 100000, Plain},
    {"MaxJumpVel", 0, 100, Velocity},
    {"MinPosition", -10000000, 10000000, Plain},
    {"MaxPosition", -10000000, 10000000, Plain},
    {"HomePosition", -1000000, 1000000, Plain},
    {"RefTolerance", 0.01, 100, Plain},
    {"Backlash", 0, 1, Plain},
    {"RefOffset", 0, 1000, Plain},
    {"SlaveOffset", 0, 1000, Plain},
    // extras page
    {"MaxStopAngle", 0, 90, Plain},
    {"TrajectTol", 0, 100, Plain},
    {"MaxBendAngle", 0, 180, Plain},
    {"CvAcceler", 1, 100000, Plain},
    {"CenterTolerance", 0, 100, Plain},
    {"PwmFreq", 0.04, 10, Plain},
    {"MinS", 0, 100000, Plain},
    {"MaxS", 0, 1000000, Plain},
    {"SpindleDelay", 0, 30, Plain},
    {"SpindleRamp", 0, 10, Plain},
    {"CoolantDelay", 0, 30, Plain},
    {"DefaultFeed", 1, 60000, Plain},
    {"DefaultRPM", 1, 100000, Plain},
    {"SCurveTime", 0, 100, Plain},
    {"SCurveRate", 0, 100, Plain},
    {"SCurveSpeed", 0, 100, Plain},
    // special page
    {"DefaultRotDia", 1, 2000, Plain},
    {"DrumPosX", -kPosition, kPosition, Plain},
    {"DrumPosY", -kPosition, kPosition, Plain},
    {"DrumPosZ", -kPosition, kPosition, Plain},
    {"LaserBias", 0, 100, Plain},
    {"FoamWireLen", 1, 100000, Plain},
    {"ThcDivider", 1, 100, Plain},
    {"ThcGain", 1, 100, Plain},
    {"ThcMinVolt", 0, 300, Plain},
    {"ThcMaxVolt", 0, 300, Plain},
    {"ThcDeadband", 0, 10, Plain},
    {"ThcJogSpeed", 1, 100, Plain},
    {"TanStopAngle", 0, 180, Plain},
    {"TanSkipAngle", 0, 180, Plain},
    // safety page
    {"SafeZLevel", -999.999, 999.999, Plain},
    {"ReducedSpeed", 0, 2000, Plain},
    {"BrakeDelay", 0, 2, Plain},
    // jog page: the typed table entries (mm/min, mm)
    {"JogSpeed", 0.001, 100000, Plain},
    {"JogStep", 0.0001, 1000, Plain},
    // variables page
    {"Variable", -kPosition, kPosition, Plain},
    {"AtcKeepout", -kPosition, kPosition, Plain},
    // maintenance page
    {"MaintOpHours", 0, 999999.99, Plain},
    {"MaintTotDays", 0, 9999.99, Plain},
    {"LubeOpMins", 0, 9999.99, Plain},
    {"LubeTotMins", 0, 9999.99, Plain},
    {"LubeDistM", 0, 9999.99, Plain},
    {"LubePulsSecs", 0, 99.99, Plain},
};

// Formats the value and both bounds alike, so the operator can compare them in the message.
std::string Text(double value)
{
    return Utils::FormatNumber(value, 9, true);
}

} // namespace

std::optional<ConfigLimits::Range> ConfigLimits::Of(std::string_view key, const Context& context)
{
    for (const Entry& e : kEntries) {
        if (key != e.key)
            continue;
        Range range{e.min, e.max};
        // MaxVelocity runs from 0.1 to 100000 per second, which a factor of 60 turns into 6 to
        // 6000000; a factor of 0 or less leaves the bounds unscaled.
        if (e.scale == Velocity && context.velocityFactor > 0) {
            range.min *= context.velocityFactor;
            range.max *= context.velocityFactor;
        }
        // Only the lower bound moves, giving -1000 to 1000 instead of 0 to 1000.
        if ((key == "RefOffset" || key == "SlaveOffset") && context.insideHomeSwitch)
            range.min = -1000;
        return range;
    }
    return std::nullopt;
}

std::optional<double> ConfigLimits::Read(const std::string& text)
{
    NumberFieldRules rules(NumberFieldRules::Kind::Float);
    // Opened to the most negative double, so that the range is left to Refusal.
    // numeric_limits::min() would not do, being the smallest positive normal value.
    rules.SetMin(-std::numeric_limits<double>::max());
    double value = 0;
    if (rules.Read(std::wstring(text.begin(), text.end()), &value) != NumberFieldRules::Reading::Number)
        return std::nullopt;
    return value;
}

std::string ConfigLimits::Refusal(std::string_view key, const std::string& label, const std::string& text,
                                  const Context& context)
{
    const std::optional<double> value = Read(text);
    // Unreadable text is quoted as typed, because there is no number to format.
    if (!value)
        return "\"" + label + "\": \"" + text + "\" is not a number.";
    return Refusal(key, label, *value, context);
}

std::string ConfigLimits::Refusal(std::string_view key, const std::string& label, double value, const Context& context)
{
    const std::optional<Range> range = Of(key, context);
    // Tested before the range, because a key without one would otherwise let infinity or NaN
    // through.
    if (!std::isfinite(value))
        return "\"" + label + "\": " + Text(value) + " is not a number.";
    // An empty string means accepted. For Backlash, 1 passes and 1.5 is refused with the bounds 0
    // and 1.
    if (!range || (value >= range->min && value <= range->max))
        return {};
    return "\"" + label + "\": " + Text(value) + " is outside the range " + Text(range->min) + " to " +
           Text(range->max) + ".";
}

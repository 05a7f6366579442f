/*
 * Maps predefined signal numbers to names, initial polarity and safety level. General inputs come
 * from a searched table, axis inputs from a pattern chosen by the tens digit, and outputs from an
 * array indexed by number. Hand-set names depend on the variant as well and are kept in separate
 * functions, because the general lookups give an empty name for them. Nothing here holds state, so
 * the calls need no order.
 */
#include "io/PredefinedSignals.h"

#include "foundation/FormatString.h"
#include "foundation/TextMark.h"

#include <array>

namespace {

// One table row; activeLow is the initial invert flag of that input.
struct NamedInput {
    int number;
    const char* name;
    bool activeLow;
};

// Searched by number, so gaps are fine and the order of rows does not matter. Inputs 10 to 48 are
// left out because their names are built from a pattern.
constexpr std::array<NamedInput, 21> kInputs = {{
    {1, TextMark("emergency stop"), true},
    {2, TextMark("alarm 1"), false},
    {3, TextMark("alarm 2"), false},
    {4, TextMark("tool length probe"), false},
    {5, TextMark("stand still"), true},
    {6, TextMark("safety loop 1"), false},
    {7, TextMark("safety loop 2"), false},
    {8, TextMark("air pressure OK"), true},
    {9, TextMark("3D/edge probe"), false},
    {49, TextMark("VFD speed OK"), false},
    {50, TextMark("tool clamped"), true},
    {51, TextMark("tool released"), true},
    {52, TextMark("toolchanger open"), true},
    {53, TextMark("toolchanger closed"), true},
    {54, TextMark("plasma THC up"), false},
    {55, TextMark("plasma THC down"), false},
    {56, TextMark("plasma touch probe"), false},
    {57, TextMark("plasma arc OK"), true},
    {58, TextMark("safety door open 1"), false},
    {59, TextMark("safety door open 2"), false},
    {80, TextMark("VFD load"), false},
}};

// The position is the output number: entry 5 is the PWM output. Inserting or removing an entry
// would renumber every output behind it, so new ones belong at the end, with the array size raised
// to match.
constexpr std::array<const char*, 28> kOutputs = {
    nullptr,
    TextMark("servo enable"),
    TextMark("current reduction"),
    TextMark("spindle forward"),
    TextMark("spindle reverse"),
    TextMark("PWM output"),
    TextMark("charge pump"),
    TextMark("mist coolant"),
    TextMark("flood coolant"),
    TextMark("holding brake"),
    TextMark("unlock door"),
    TextMark("safety loop 1"),
    TextMark("safety loop 2"),
    TextMark("open toolchanger"),
    TextMark("tool unclamp"),
    TextMark("tool clean air"),
    TextMark("sealing air"),
    TextMark("servo enable inverted"),
    TextMark("current reduction inverted"),
    TextMark("automatic lubrication"),
    TextMark("mist coolant X+"),
    TextMark("mist coolant X-"),
    TextMark("mist coolant Y+"),
    TextMark("mist coolant Y-"),
    TextMark("traffic light red"),
    TextMark("traffic light yellow"),
    TextMark("traffic light green"),
    TextMark("homing completed"),
};

// Output numbers, not positions in this list; 9 is the holding brake and 24 the red traffic light.
constexpr std::array<int, 9> kSafeOutputs = {2, 6, 9, 10, 11, 12, 17, 24, 27};

// The order is fixed by the hand-set inputs 72 to 77, which index this array with their number
// minus 72.
constexpr std::array<const char*, 6> kDirections = {"X+", "X-", "Y+", "Y-", "Z+", "Z-"};

// Axis inputs: servo ready, limit-, home switch, limit+ of configured axis 0..8.
const char* AxisInputPattern(int tens)
{
    // The tens digit selects the function and the caller puts the units digit in as the axis. Null
    // tells the caller that no pattern exists.
    switch (tens) {
    case 1:
        return "servo ready axis%d";
    case 2:
        return "limit- axis%d";
    case 3:
        return "home switch axis%d";
    case 4:
        return "limit+ axis%d";
    default:
        return nullptr;
    }
}

} // namespace

std::string PredefinedSignals::InputName(int number)
{
    // Handled apart from the table, so it has no polarity row and InputIsActiveLow gives false for
    // it.
    if (number == 81)
        return TextMark("auto homing done");
    for (const NamedInput& in : kInputs)
        if (in.number == number)
            return in.name;
    // Input 34 splits into tens 3 and units 4 and becomes "home switch axis4". A units digit of 9
    // has no axis, so 19, 29 and 39 stay without a name.
    if (number >= 10 && number < 49 && number % 10 != 9)
        if (const char* pattern = AxisInputPattern(number / 10))
            return FormatString(pattern, number % 10);
    return std::string();
}

bool PredefinedSignals::InputIsActiveLow(int number)
{
    // The servo ready inputs of axes 0 to 8 start inverted. They are absent from the table, so
    // they need this test; limit and home switches fall through to false.
    if (number >= 10 && number <= 18)
        return true;
    for (const NamedInput& in : kInputs)
        if (in.number == number)
            return in.activeLow;
    return false;
}

std::string PredefinedSignals::OutputName(int number)
{
    // Entry 0 is null and must not reach the string constructor, hence the test for numbers above
    // 0.
    if (number > 0 && number < static_cast<int>(kOutputs.size()))
        return kOutputs[static_cast<size_t>(number)];
    return std::string();
}

int PredefinedSignals::OutputSafetyLevel(int number)
{
    // Level 3 has bit 0 set, the bit by which OutputSignal::KeepsStateOnStop decides; outputs not
    // listed get 0.
    for (int n : kSafeOutputs)
        if (n == number)
            return 3;
    return 0;
}

const char* PredefinedSignals::DirectionText(int k)
{
    // An index outside the array gives an empty text instead of null, so the result can go
    // straight into a format.
    return k >= 0 && k < static_cast<int>(kDirections.size()) ? kDirections[static_cast<size_t>(k)] : "";
}

std::string PredefinedSignals::HandsetInputName(int number, int variant)
{
    // Variant 0 is one layout and any other value selects the second one.
    const bool v0 = variant == 0;
    switch (number) {
    case 60:
        return TextMark("handwheel start button");
    case 61:
        return v0 ? TextMark("handwheel axis button") : "";
    case 62:
        return v0 ? TextMark("handwheel speed button") : "";
    case 63:
        return v0 ? TextMark("handwheel feed button") : "";
    case 64:
        return v0 ? TextMark("handwheel spindle button") : "";
    case 65:
        return TextMark("handwheel enable button");
    case 66:
        return v0 ? TextMark("handwheel enable panic") : "";
    case 67:
        return TextMark("handwheel zero button");
    case 68:
        return TextMark("handwheel park button");
    case 69:
        return v0 ? TextMark("handwheel coolant button") : TextMark("handwheel exhaust button");
    case 70:
        return TextMark("handwheel macro 1 button");
    case 71:
        return TextMark("handwheel macro 2 button");
    case 78:
        return v0 ? "" : TextMark("handwheel measure button");
    case 79:
        return v0 ? "" : TextMark("handwheel home button");
    default:
        // Direction buttons exist only outside variant 0: input 74 gives k = 2 and so "handwheel
        // Y+ button".
        if (number >= 72 && number <= 77 && !v0)
            return FormatString("handwheel %s button", DirectionText(number - 72));
        return std::string();
    }
}

// Output numbers are independent of the hand-set input numbers: input 67 is the zero button, while
// output 67 is the speed LED of variant 0.
std::string PredefinedSignals::HandsetOutputName(int number, int variant)
{
    const bool v0 = variant == 0;
    switch (number) {
    case 60:
        return TextMark("handwheel start LED");
    case 67:
        return v0 ? TextMark("handwheel speed LED") : "";
    case 68:
        return v0 ? TextMark("handwheel feed LED") : "";
    case 69:
        return v0 ? TextMark("handwheel spindle LED") : "";
    case 70:
        return v0 ? TextMark("handwheel park LED") : "";
    case 71:
        return v0 ? TextMark("handwheel coolant LED") : TextMark("handwheel exhaust LED");
    case 72:
        return TextMark("handwheel macro 1 LED");
    case 73:
        return TextMark("handwheel macro 2 LED");
    case 74:
        return v0 ? "" : TextMark("handwheel enable LED");
    default:
        // Only variant 0 has axis LEDs; output 64 becomes "handwheel axis4 LED".
        if (number >= 61 && number <= 66 && v0)
            return FormatString("handwheel axis%d LED", number - 60);
        return std::string();
    }
}

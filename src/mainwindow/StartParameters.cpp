/*
 * Works out which safe Z level a start may use and packs the start's data into the local
 * variables. LowestSafeZ gives the bound, OfferedSafeZ raises a configured level to it and
 * SafeZRefusal judges a given one; both apply the same tolerance and round with the same helper.
 * Levels go in and out in mm, and inch affects only the rounding and the text. Write stores what
 * Values lays out.
 */
#include "mainwindow/StartParameters.h"

#include "coordinates/Transformation.h"
#include "foundation/FormatString.h"
#include "interpreter/MachineState.h"
#include "interpreter/TextCatalog.h"
#include "parameters/Parameters.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double SafeZTolerance = 1e-6;
constexpr int ZAxis = 2;

} // namespace

StartParameters::Input StartParameters::PlainStart(const AxisVector& stopPosition, uint32_t modeNow, double safeZ,
                                                   double toolZ)
{
    Input in;
    // The mode at the line and the immediate and rapid-XY choices keep their defaults, so
    // variables #0 and #2 are written as 0.
    in.position = stopPosition;
    in.modeBefore = modeNow;
    in.safeZ = safeZ;
    in.toolZ = toolZ;
    return in;
}

StartParameters::Lowest StartParameters::LowestSafeZ(double toolZ, double lineStartZ, double reachedZ)
{
    Lowest lowest{std::max(toolZ, lineStartZ), Lowest::ToolOrLine};
    if (reachedZ > lowest.z)
        lowest = {reachedZ, Lowest::Reached};
    return lowest;
}

double StartParameters::WorkZ(const MachineState& state, const AxisVector& machine)
{
    const Transformation* t = state.GetActiveTrans();
    // Without an active transformation the machine position is taken as the work position.
    return (t != nullptr ? t->MachineToWork(machine) : machine)[ZAxis];
}

namespace {

// A level in mm as the safe Z field shows it, rounded up to its last digit.
double RoundedUpForField(double mm, bool inch)
{
    const double mmPerUnit = inch ? 25.4 : 1.0;
    const double digits = inch ? 1e5 : 1e3;
    // The tolerance comes off first, so that a tiny excess does not cost a whole digit: 5.0000004
    // mm gives 5.000, while 5.0004 gives 5.001. Adding 0.0 turns a negative zero into a plain one.
    return std::ceil((mm - SafeZTolerance) / mmPerUnit * digits) / digits + 0.0;
}

} // namespace

double StartParameters::OfferedSafeZ(double configured, const Lowest& lowest, bool inch)
{
    if (configured >= lowest.z - SafeZTolerance)
        return configured;
    // Rounded in the field's unit, then turned back into mm.
    return RoundedUpForField(lowest.z, inch) * (inch ? 25.4 : 1.0);
}

std::string StartParameters::SafeZRefusal(double safeZ, const Lowest& lowest, bool inch)
{
    // A transformation may leave the last digit off; typed levels have three
    // decimals in mm, five in inch.
    if (safeZ >= lowest.z - SafeZTolerance)
        return {};
    const double mmPerUnit = inch ? 25.4 : 1.0;
    const char* format = inch ? "%.5f" : "%.3f";
    // Shown as the field takes it: rounded up to its last digit, never "-0.000".
    const double shown = RoundedUpForField(lowest.z, inch);
    std::string text;
    switch (lowest.why) {
    case Lowest::ToolOrLine:
        text = TextCatalog::Translate("\"Safe Z level\": %s is below where the tool stands or the line starts; the "
                                      "lowest level it takes is %s.");
        break;
    case Lowest::Reached:
        text = TextCatalog::Translate("\"Safe Z level\": %s is below the highest Z the program reaches before the "
                                      "line; the lowest level it takes is %s.");
        break;
    }
    return TextCatalog::Fill(text, {FormatString(format, safeZ / mmPerUnit), FormatString(format, shown)});
}

std::array<double, StartParameters::Count> StartParameters::Values(const Input& in)
{
    std::array<double, Count> v{};
    v[0] = static_cast<double>(in.modeAtLine);
    v[1] = static_cast<double>(in.modeBefore);
    // The two choices share one variable as bits: immediate adds 1, rapid XY adds 2, both give 3.
    v[2] = (in.immediate ? 1.0 : 0.0) + (in.rapidXY ? 2.0 : 0.0);
    // The axes start at slot 3 and must end before slot 12; more than nine would run into the Z
    // levels.
    for (int i = 0; i < AxisVector::Size; ++i)
        v[3 + i] = in.position[i];
    v[12] = in.safeZ;
    v[13] = in.toolZ;
    return v;
}

void StartParameters::Write(Parameters& vars, const Input& in)
{
    const auto v = Values(in);
    for (int i = 0; i < Count; ++i)
        vars.SetVar(i, v[i]);
}

/*
 * Holds the hole-job values in one array indexed by Id and ties each index to its settings key and
 * default. The constructor fills in the defaults, Read overwrites those found in the settings, and
 * Check then tells whether the geometry code can work with the result. Keys are put together from
 * the tables below, so an Id, its table entry and its default have to be changed together.
 */
#include "import/HoleParameters.h"

#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"

#include <cmath>

namespace {

struct KeyRule {
    const char* name;
    double value;
};

// In the order of the offsets Xi, Yi, Xo, Yo and Z, since MakeKeys adds the index here to the
// set's first id.
const char* const SetFields[] = {"Xi", "Yi", "Xo", "Yo", "Z"};

struct RectDefault {
    int id;
    const char* name;
    double xi, yi, xo, yo, z;
};
// Each entry carries its own id, so the order here is free and need not match the enum.
constexpr RectDefault RectSets[] = {
    {HoleParameters::Nail0, "nail0", 2.5, 3.6, 5.0, 6.2, 4.9},
    {HoleParameters::Nail1, "nail1", 2.8, 4.0, 5.3, 6.5, 5.7},
    {HoleParameters::Trot06, "trot06", 3.2, 4.4, 6.3, 7.5, 6.0},
    {HoleParameters::Trot16, "trot16", 3.5, 4.7, 6.5, 7.7, 6.0},
    {HoleParameters::Trot08, "trot08", 2.2, 3.4, 6.3, 7.5, 6.0},
    {HoleParameters::Trot18, "trot18", 2.4, 3.6, 6.5, 7.7, 6.0},
    {HoleParameters::Slider0, "slider0", 2.2, 3.4, 6.3, 7.5, 6.0},
    {HoleParameters::Slider1, "slider1", 2.2, 3.4, 6.3, 7.5, 6.0},
};

constexpr KeyRule Singles[] = {
    {"stud0_dia", 10.0}, {"stud1_dia", 12.0},     {"spike0_dia", 2.5},  {"spike0_Z", 6.0},
    {"spike1_dia", 4.0}, {"spike1_Z", 6.0},       {"feedrate", 2000.0}, {"step_Z", 1.0},
    {"drill_Z", 2.0},    {"tool_R", 1.0},         {"step_R", 1.5},      {"start_Z", 1.0},
    {"final_Z", -1.0},   {"spindleRPM", 18000.0}, {"rampAng", 30.0},    {"safe_Z", 20.0},
};
// Paired by position with Singles: entry i here is the id of name and value i there. A new value
// has to go into both at the same place, or keys and defaults shift against the ids.
constexpr int SingleIds[] = {
    HoleParameters::Stud0Dia,  HoleParameters::Stud1Dia,   HoleParameters::Spike0Dia, HoleParameters::Spike0Z,
    HoleParameters::Spike1Dia, HoleParameters::Spike1Z,    HoleParameters::Feedrate,  HoleParameters::StepZ,
    HoleParameters::DrillZ,    HoleParameters::ToolR,      HoleParameters::StepR,     HoleParameters::StartZ,
    HoleParameters::FinalZ,    HoleParameters::SpindleRpm, HoleParameters::RampAngle, HoleParameters::SafeZ,
};

// The 16 single ids and eight sets of five fill all 56 slots, giving keys such as "horse_tool_R"
// and "horse_nail0_Xi".
std::array<std::string, HoleParameters::Count> MakeKeys()
{
    std::array<std::string, HoleParameters::Count> keys;
    for (std::size_t i = 0; i < std::size(SingleIds); ++i)
        keys[static_cast<std::size_t>(SingleIds[i])] = std::string("horse_") + Singles[i].name;
    for (const RectDefault& r : RectSets)
        for (int f = 0; f < 5; ++f)
            keys[static_cast<std::size_t>(r.id + f)] = std::string("horse_") + r.name + "_" + SetFields[f];
    return keys;
}

} // namespace

HoleParameters::HoleParameters()
{
    for (std::size_t i = 0; i < std::size(SingleIds); ++i)
        (*this)[SingleIds[i]] = Singles[i].value;
    for (const RectDefault& r : RectSets) {
        (*this)[r.id + Xi] = r.xi;
        (*this)[r.id + Yi] = r.yi;
        (*this)[r.id + Xo] = r.xo;
        (*this)[r.id + Yo] = r.yo;
        (*this)[r.id + Z] = r.z;
    }
}

std::string HoleParameters::Key(int id)
{
    // Built once, on the first call, and shared by all objects afterwards.
    static const auto keys = MakeKeys();
    return id >= 0 && id < Count ? keys[static_cast<std::size_t>(id)] : std::string();
}

void HoleParameters::Read(ParaFile& file)
{
    // The value is passed in place, so whatever the slot held before serves as the default.
    for (int id = 0; id < Count; ++id)
        Parameters::GetDouble(file, Key(id), (*this)[id]);
}

bool HoleParameters::Save(ParaFile& file) const
{
    for (int id = 0; id < Count; ++id)
        Parameters::SetDouble(file, Key(id), (*this)[id]);
    return file.Write();
}

// Reports the first problem found, in English, starting with the key concerned.
std::string HoleParameters::Check() const
{
    // Has to come first: NaN compares false with everything and would pass the tests below.
    for (int id = 0; id < Count; ++id)
        if (!std::isfinite((*this)[id]))
            return Key(id) + " is not a number";
    // StepR is the distance between stud rings and StepZ the drop per round; both are divided by,
    // and without a positive step the paths would make no progress.
    for (const int id : {StepR, StepZ})
        if ((*this)[id] <= 0)
            return Key(id) + " must be greater than 0";
    // The nail countersink tapers over the set's depth.
    for (const int id : {Nail0, Nail1})
        if ((*this)[id + Z] == 0)
            return Key(id + Z) + " must not be 0";
    return std::string();
}

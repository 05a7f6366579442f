/*
 * Moves the machine geometry between a record and a ParaFile, clamping values and deriving others
 * on the way. Load and Save share tables that tie key texts to member pointers, and CheckTable
 * uses the one of double keys to judge a file without filling a record. Validate runs first in
 * Save, but in Load between the channel keys and the global keys. Load must come before
 * LoadOffsets, which clamps the park position to the travel limits in Axis. Nodes come from a
 * registered factory, and both loading methods create them when they are still absent.
 */
#include "parameters/AxisParameters.h"

#include <atomic>
#include <vector>

#include "foundation/LogMessage.h"
#include "foundation/NumberText.h"

#include "parameters/AxisMapping.h"
#include "parameters/GeneralSettings.h"
#include "parameters/MachineKinds.h"
#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"
#include "parameters/TextLines.h"

namespace {

// Null until SetTransformNodeFactory stores one. Being atomic, it can be stored and loaded on
// different threads without a lock.
std::atomic<TransformNodeSet::Factory> g_nodeFactory{nullptr};

// The three lists share the index k of WorkOffset: k = 0 gives "G54", "OffsetG54" and
// "CommentG54". Only the offset keys go on to k = 6, G92, which has no comment and no node.
const char* const kWorkPrefixes[AxisParameters::NumWorkNodes] = {"G54", "G55", "G56", "G57", "G58", "G59"};
const char* const kOffsetKeys[AxisParameters::NumWorkOffsets] = {
    "OffsetG54", "OffsetG55", "OffsetG56", "OffsetG57", "OffsetG58", "OffsetG59", "OffsetG92",
};
const char* const kCommentKeys[AxisParameters::NumWorkNodes] = {
    "CommentG54", "CommentG55", "CommentG56", "CommentG57", "CommentG58", "CommentG59",
};
constexpr const char* kCompensationPrefix = "G53";

// Axis-name index minus 1 per homing step, by HomingOrder 0..5.
constexpr int X = 0, Y = 1, Z = 2, A = 3, B = 4, C = 5, U = 6, V = 7, W = 8;
// Each row is a permutation of 0..8, so nine steps reach every axis once. With order 1, step 2
// reads Y = 1, which is axis-name index 2.
const int kHomingOrder[6][9] = {
    {Z, W, X, Y, A, B, C, U, V}, {Z, W, Y, X, A, B, C, U, V}, {Z, W, A, B, C, X, Y, U, V},
    {X, Y, A, B, C, Z, U, V, W}, {Z, W, X, Y, A, B, C, U, V}, {X, Z, W, Y, A, B, C, U, V},
};

// Hand-wheel keys: speed keys of the four levels, then the step keys.
const char* const kWheelSpeedKeys[AxisParameters::NumWheelLevels] = {
    "WheelLinSpeed1",
    "WheelLinSpeed2",
    "WheelRotSpeed1",
    "WheelRotSpeed2",
};
// Both key lists follow the order of the enum WheelLevel, because one index picks the key and the
// entry of WheelLevels.
const char* const kWheelStepKeys[AxisParameters::NumWheelLevels] = {
    "WheelLinStep1",
    "WheelLinStep2",
    "WheelRotStep1",
    "WheelRotStep2",
};

std::string Own(const char* key)
{
    return std::string(key) + "v";
}

// One table drives both directions so the key lists cannot drift apart.
struct ChannelDoubleKey {
    const char* key;
    double AxisParams::*field;
};
struct ChannelFlagKey {
    const char* key;
    bool AxisParams::*field;
};

// Global keys kept in tables for the same reason.
struct GlobalIntKey {
    const char* key;
    int32_t AxisParameters::*field;
};
struct GlobalFlagKey {
    const char* key;
    bool AxisParameters::*field;
};
// BacklashEna and DrumAxis travel with the jog keys here. A row added to this table is both saved
// and loaded without a change to either method.
constexpr GlobalIntKey kJogInts[] = {
    {"BacklashEna", &AxisParameters::BacklashEna}, {"JogFastLin", &AxisParameters::JogFastLin},
    {"JogSlowLin", &AxisParameters::JogSlowLin},   {"JogFastRot", &AxisParameters::JogFastRot},
    {"JogSlowRot", &AxisParameters::JogSlowRot},   {"DrumAxis", &AxisParameters::DrumAxis},
};
constexpr GlobalFlagKey kWheelFlags[] = {
    {"WheelVelMode", &AxisParameters::WheelVelMode},         {"WheelPitch4Steps", &AxisParameters::WheelPitch4Steps},
    {"WheelFovrOnStart", &AxisParameters::WheelFovrOnStart}, {"WheelEnaAlways", &AxisParameters::WheelEnaAlways},
    {"WheelHideIo", &AxisParameters::WheelHideIo},
};
// A level's entry index under the key itself, its own value under the key and "v".
struct WheelLevelKeys {
    const char* const* keys;
    int32_t HandwheelLevel::*index;
    double HandwheelLevel::*value;
};
const WheelLevelKeys kWheelLevelKeys[] = {
    {kWheelSpeedKeys, &HandwheelLevel::SpeedIndex, &HandwheelLevel::Speed},
    {kWheelStepKeys, &HandwheelLevel::StepIndex, &HandwheelLevel::Step},
};

// A failed read leaves the caller's value as it was, and v is looked at only after GetInt reports
// success. Any number but 0 counts as true, so a stored 2 reads as true.
void ReadBool(ParaFile& file, const std::string& key, bool& value)
{
    int32_t v;
    if (Parameters::GetInt(file, key, v))
        value = v != 0;
}

void ReadIndexedBool(ParaFile& file, const char* name, int index, bool& value)
{
    int32_t v;
    if (Parameters::GetIndexedInt(file, name, index, v))
        value = v != 0;
}

} // namespace

void AxisParameters::SetTransformNodeFactory(TransformNodeSet::Factory factory)
{
    g_nodeFactory.store(factory);
}

AxisParameters::AxisParameters()
{
    EnsureTransformNodes();
}

// A null factory leaves the record without nodes, but not for good: Load and LoadOffsets call
// EnsureTransformNodes, which then turns to the registered factory.
AxisParameters::AxisParameters(TransformNodeSet::Factory factory)
{
    if (factory != nullptr)
        m_nodes = factory();
}

AxisParameters::AxisParameters(const AxisParameters& other)
{
    *this = other;
}

AxisParameters::~AxisParameters() = default;

// When the other record has no nodes, ours are left as they are. When our set is shared through
// ShareTransformNodes, writing into it shows in each record that holds it.
AxisParameters& AxisParameters::operator=(const AxisParameters& other)
{
    if (this == &other)
        return *this;
    CopyValuesFrom(other);
    // Nodes are copied into ours in place: the machine state's nodes keep
    // their parents.
    if (other.m_nodes) {
        if (m_nodes)
            m_nodes->Assign(*other.m_nodes);
        else
            m_nodes = other.m_nodes->Clone();
    }
    return *this;
}

// Members are listed by hand, so one added to the class is lost in every copy, assignment
// included, until it gets a line here. Derived values such as MaxFeed are copied as they stand,
// not worked out again.
void AxisParameters::CopyValuesFrom(const AxisParameters& other)
{
    for (int c = 0; c < NumChannels; ++c)
        Axis[c] = other.Axis[c];
    MinFeed = other.MinFeed;
    MaxFeed = other.MaxFeed;
    for (int k = 0; k < NumWorkOffsets; ++k)
        WorkOffset[k] = other.WorkOffset[k];
    for (int k = 0; k < NumWorkNodes; ++k)
        OffsetComment[k] = other.OffsetComment[k];
    ParkPos = other.ParkPos;
    SafeZLevel = other.SafeZLevel;
    RunFromRapid = other.RunFromRapid;
    PosTolerance = other.PosTolerance;
    DisplayPrecision = other.DisplayPrecision;
    HomingOrder = other.HomingOrder;
    OrientXY = other.OrientXY;
    AxisConfig = other.AxisConfig;
    GantryConfig = other.GantryConfig;
    DrumAxis = other.DrumAxis;
    DrumPos = other.DrumPos;
    DrumEngraving = other.DrumEngraving;
    AutoDrumPos = other.AutoDrumPos;
    GantryHomeMode = other.GantryHomeMode;
    for (int i = 0; i < NumJogEntries; ++i) {
        JogSpeed[i] = other.JogSpeed[i];
        JogStep[i] = other.JogStep[i];
    }
    JogFastLin = other.JogFastLin;
    JogSlowLin = other.JogSlowLin;
    JogFastRot = other.JogFastRot;
    JogSlowRot = other.JogSlowRot;
    JogRapid = other.JogRapid;
    for (int i = 0; i < NumWheelLevels; ++i)
        WheelLevels[i] = other.WheelLevels[i];
    WheelVelMode = other.WheelVelMode;
    WheelPitch4Steps = other.WheelPitch4Steps;
    WheelFovrOnStart = other.WheelFovrOnStart;
    WheelEnaAlways = other.WheelEnaAlways;
    WheelHideIo = other.WheelHideIo;
    WheelAccFactor = other.WheelAccFactor;
    WheelFilterTime = other.WheelFilterTime;
    BacklashEna = other.BacklashEna;
    AbsEncType = other.AbsEncType;
}

// Returns null while no factory is registered, so callers test the result; a later call tries
// again. An existing set is kept even if another factory has been registered since.
TransformNodeSet* AxisParameters::EnsureTransformNodes()
{
    if (!m_nodes) {
        if (TransformNodeSet::Factory factory = g_nodeFactory.load())
            m_nodes = factory();
    }
    return m_nodes.get();
}

// The range check keeps an index such as 6, the G92 offset, from becoming a node number beyond the
// work nodes. A record without nodes gives null too.
Transformation* AxisParameters::GetWorkNode(int k) const
{
    if (k < 0 || k >= NumWorkNodes)
        return nullptr;
    return Node(TransformNodeSet::FirstWorkNode + k);
}

// Load and Save come through here, so the general settings must already hold the right machine
// kind when they run, or MaxFeed is derived for the wrong one.
void AxisParameters::Validate()
{
    Validate(TheGeneralSettings()->MachineType);
}

void AxisParameters::Validate(int machineType)
{
    for (AxisParams& a : Axis) {
        if (a.Resolution < 1)
            a.Resolution = 1;
        if (a.MaxVelocity < 0.1)
            a.MaxVelocity = 0.1;
        if (a.RefVelocity < 0.01)
            a.RefVelocity = 0.01;
        // Uses the velocity already corrected above, and the stop value in turn uses the corrected
        // work value. MaxVelocity 200, WorkAcceler 150 and StopAcceler 100 end with both
        // accelerations at 200.
        if (a.WorkAcceler < a.MaxVelocity)
            a.WorkAcceler = a.MaxVelocity;
        if (a.StopAcceler < a.WorkAcceler)
            a.StopAcceler = a.WorkAcceler;
        // When the limits are crossed the upper one gives way, and it must do so before the home
        // position is clamped. Min 10, max 5 and home 0 give max 10 and home 10.
        if (a.MaxPosition < a.MinPosition)
            a.MaxPosition = a.MinPosition;
        if (a.HomePosition > a.MaxPosition)
            a.HomePosition = a.MaxPosition;
        if (a.HomePosition < a.MinPosition)
            a.HomePosition = a.MinPosition;
    }
    for (int i = 0; i < NumJogEntries; ++i) {
        if (JogSpeed[i] < 0)
            JogSpeed[i] = 0;
        if (JogStep[i] < 0)
            JogStep[i] = 0;
    }
    // Only the first entry gets a default; the others may stay 0.
    if (JogSpeed[0] == 0)
        JogSpeed[0] = 100;
    if (JogStep[0] == 0)
        JogStep[0] = 1;
    if (WheelAccFactor == 0)
        WheelAccFactor = 50;

    // MinFeed, MaxFeed and PosTolerance are set anew on each call and Save does not store them, so
    // a loaded record has them from here. All nine channels count, whether the mapping uses them
    // or not.
    MinFeed = 0.01;
    MaxFeed = 0;
    double finest = 1;
    for (int c = 0; c < NumChannels; ++c) {
        // The knife cutter's tangential C axis does not count for the rapid feed.
        const bool skip = machineType == MachineKinds::KnifeCutter && c == 5;
        // With channel 5 at 360 and the fastest other channel at 100, MaxFeed is 100 on the knife
        // cutter and 360 on other kinds. The resolution of channel 5 still counts below.
        if (!skip && Axis[c].MaxVelocity > MaxFeed)
            MaxFeed = Axis[c].MaxVelocity;
        if (Axis[c].Resolution > finest)
            finest = Axis[c].Resolution;
    }
    // Half a step of the finest resolution: 1000 gives 0.0005. Since finest starts at 1, the
    // divisor cannot be 0 and the tolerance is at most 0.5.
    PosTolerance = 0.5 / finest;
}

namespace {

// CheckTable walks this table too, so a key added here also counts there as proof that a channel
// has values.
const ChannelDoubleKey kChannelDoublesFirst[] = {
    {"Resolution", &AxisParams::Resolution},     {"MaxVelocity", &AxisParams::MaxVelocity},
    {"RefVelocity", &AxisParams::RefVelocity},   {"RefInching", &AxisParams::RefInching},
    {"StopAcceler", &AxisParams::StopAcceler},   {"WorkAcceler", &AxisParams::WorkAcceler},
    {"MaxJumpVel", &AxisParams::MaxJumpVel},     {"MinPosition", &AxisParams::MinPosition},
    {"MaxPosition", &AxisParams::MaxPosition},   {"HomePosition", &AxisParams::HomePosition},
    {"RefOffset", &AxisParams::RefOffset},       {"SlaveOffset", &AxisParams::SlaveOffset},
    {"RefTolerance", &AxisParams::RefTolerance}, {"Backlash", &AxisParams::Backlash},
};
const ChannelFlagKey kChannelFlagsFirst[] = {
    {"DisplayAxis", &AxisParams::DisplayAxis},
    {"HandwheelAxis", &AxisParams::HandwheelAxis},
    {"DirInverted", &AxisParams::DirInverted},
    {"SlaveInverted", &AxisParams::SlaveInverted},
};
const ChannelFlagKey kChannelFlagsLast[] = {
    {"HomeExclude", &AxisParams::HomeExclude},
    {"ExcludeG28", &AxisParams::ExcludeG28},
};

} // namespace

// Not const, because Validate first corrects the record itself: a first jog speed of 0 becomes 100
// in memory as well as in the file.
void AxisParameters::Save(ParaFile& file)
{
    Validate();
    for (int c = 0; c < NumChannels; ++c) {
        const AxisParams& a = Axis[c];
        for (const ChannelDoubleKey& k : kChannelDoublesFirst)
            Parameters::SetIndexedDouble(file, k.key, c, a.*k.field);
        for (const ChannelFlagKey& k : kChannelFlagsFirst)
            Parameters::SetIndexedInt(file, k.key, c, a.*k.field ? 1 : 0);
        Parameters::SetIndexedInt(file, "HomeSwitchMode", c, a.HomeSwitchMode);
        for (const ChannelFlagKey& k : kChannelFlagsLast)
            Parameters::SetIndexedInt(file, k.key, c, a.*k.field ? 1 : 0);
        Parameters::SetIndexedInt(file, "SignalType", c, a.SignalType);
    }

    Parameters::SetInt(file, "HomingOrder", HomingOrder);
    Parameters::SetInt(file, "AbsEncType", AbsEncType);
    Parameters::SetInt(file, "OrientXY", OrientXY);
    Parameters::SetInt(file, "DisplayPrecision", DisplayPrecision);
    Parameters::SetInt(file, "AxisConfig", AxisConfig);
    Parameters::SetInt(file, "GantryConfig", GantryConfig);
    for (int i = 0; i < NumJogEntries; ++i) {
        Parameters::SetIndexedDouble(file, "JogSpeed", i, JogSpeed[i]);
        Parameters::SetIndexedDouble(file, "JogStep", i, JogStep[i]);
    }
    Parameters::SetBool(file, "JogRapid", JogRapid);
    // SaveOffsets writes this key as well and both loading methods read it, so the last of them to
    // find it decides the field.
    Parameters::SetDouble(file, "SafeZLevel", SafeZLevel);
    Parameters::SetBool(file, "RunFromRapid", RunFromRapid);
    for (const GlobalIntKey& k : kJogInts)
        Parameters::SetInt(file, k.key, this->*k.field);
    Parameters::SetDouble(file, "DrumPosX", DrumPos.x);
    Parameters::SetDouble(file, "DrumPosY", DrumPos.y);
    Parameters::SetDouble(file, "DrumPosZ", DrumPos.z);
    Parameters::SetBool(file, "DrumEngraving", DrumEngraving);
    Parameters::SetBool(file, "AutoDrumPos", AutoDrumPos);
    Parameters::SetBool(file, "GantryHomeMode", GantryHomeMode);
    for (const WheelLevelKeys& w : kWheelLevelKeys) {
        for (int l = 0; l < NumWheelLevels; ++l) {
            Parameters::SetInt(file, w.keys[l], WheelLevels[l].*w.index);
            Parameters::SetDouble(file, Own(w.keys[l]), WheelLevels[l].*w.value);
        }
    }
    for (const GlobalFlagKey& k : kWheelFlags)
        Parameters::SetBool(file, k.key, this->*k.field);
    Parameters::SetDouble(file, "WheelAccFactor", WheelAccFactor);
    Parameters::SetInt(file, "WheelFilterTime", WheelFilterTime);

    // Only the compensation node belongs to this group; the work nodes go with SaveOffsets. A
    // record without nodes writes none.
    if (m_nodes)
        m_nodes->Write(TransformNodeSet::CompensationNode, kCompensationPrefix, file);
}

void AxisParameters::Load(ParaFile& file)
{
    for (int c = 0; c < NumChannels; ++c) {
        AxisParams& a = Axis[c];
        for (const ChannelDoubleKey& k : kChannelDoublesFirst)
            Parameters::GetIndexedDouble(file, k.key, c, a.*k.field);
        for (const ChannelFlagKey& k : kChannelFlagsFirst)
            ReadIndexedBool(file, k.key, c, a.*k.field);
        Parameters::GetIndexedInt(file, "HomeSwitchMode", c, a.HomeSwitchMode);
        for (const ChannelFlagKey& k : kChannelFlagsLast)
            ReadIndexedBool(file, k.key, c, a.*k.field);
        Parameters::GetIndexedInt(file, "SignalType", c, a.SignalType);
    }
    // Before the global keys: a missing jog entry gets its default, one
    // stored as 0 stays 0 until the next save.
    Validate();

    Parameters::GetInt(file, "DisplayPrecision", DisplayPrecision);
    Parameters::GetInt(file, "HomingOrder", HomingOrder);
    Parameters::GetInt(file, "AbsEncType", AbsEncType);
    Parameters::GetInt(file, "OrientXY", OrientXY);
    Parameters::GetInt(file, "AxisConfig", AxisConfig);
    Parameters::GetInt(file, "GantryConfig", GantryConfig);
    for (int i = 0; i < NumJogEntries; ++i) {
        Parameters::GetIndexedDouble(file, "JogSpeed", i, JogSpeed[i]);
        Parameters::GetIndexedDouble(file, "JogStep", i, JogStep[i]);
    }
    ReadBool(file, "JogRapid", JogRapid);
    Parameters::GetDouble(file, "SafeZLevel", SafeZLevel);
    ReadBool(file, "RunFromRapid", RunFromRapid);
    for (const GlobalIntKey& k : kJogInts)
        Parameters::GetInt(file, k.key, this->*k.field);
    Parameters::GetDouble(file, "DrumPosX", DrumPos.x);
    Parameters::GetDouble(file, "DrumPosY", DrumPos.y);
    Parameters::GetDouble(file, "DrumPosZ", DrumPos.z);
    ReadBool(file, "DrumEngraving", DrumEngraving);
    ReadBool(file, "AutoDrumPos", AutoDrumPos);
    ReadBool(file, "GantryHomeMode", GantryHomeMode);
    for (const WheelLevelKeys& w : kWheelLevelKeys) {
        for (int l = 0; l < NumWheelLevels; ++l) {
            Parameters::GetInt(file, w.keys[l], WheelLevels[l].*w.index);
            Parameters::GetDouble(file, Own(w.keys[l]), WheelLevels[l].*w.value);
        }
    }
    for (const GlobalFlagKey& k : kWheelFlags)
        ReadBool(file, k.key, this->*k.field);
    // Read after Validate, so a stored 0 replaces the default of 50 until the next Validate.
    Parameters::GetDouble(file, "WheelAccFactor", WheelAccFactor);
    Parameters::GetInt(file, "WheelFilterTime", WheelFilterTime);

    if (TransformNodeSet* nodes = EnsureTransformNodes()) {
        nodes->Read(TransformNodeSet::CompensationNode, kCompensationPrefix, file);
        // Set after the read, so that an offset the node held or was given by the file does not
        // remain. Unlike the work nodes, this node takes nothing from WorkOffset.
        nodes->SetOffset(TransformNodeSet::CompensationNode, AxisVector());
    }
}

// The pointer returned by TheAxisMapping lives until the whole call has ended, so the snapshot
// cannot go away while the offsets are being read.
void AxisParameters::LoadOffsets(ParaFile& file)
{
    LoadOffsets(file, *TheAxisMapping());
}

// Axis must be filled beforehand, because its limits clamp the park position. The mapping decides
// which channels keep a value: the others get 0, whatever the file says.
void AxisParameters::LoadOffsets(ParaFile& file, const AxisMapping& mapping)
{
    for (int k = 0; k < NumWorkOffsets; ++k) {
        if (k < NumWorkNodes)
            Parameters::GetString(file, kCommentKeys[k], OffsetComment[k]);
        for (int c = 0; c < NumChannels; ++c) {
            if (mapping.IsChannelUsed(c))
                Parameters::GetIndexedDouble(file, kOffsetKeys[k], c, WorkOffset[k][c]);
            else
                WorkOffset[k][c] = 0;
        }
    }
    if (TransformNodeSet* nodes = EnsureTransformNodes()) {
        for (int k = 0; k < NumWorkNodes; ++k) {
            nodes->Read(TransformNodeSet::FirstWorkNode + k, kWorkPrefixes[k], file);
            // WorkOffset[k] must be complete by now, which is why this loop follows the one above.
            // Setting it after the read makes it, not the file's node entry, decide the node's
            // offset.
            nodes->SetOffset(TransformNodeSet::FirstWorkNode + k, WorkOffset[k]);
        }
    }
    for (int c = 0; c < NumChannels; ++c) {
        Parameters::GetIndexedDouble(file, "ParkPos", c, ParkPos[c]);
        if (mapping.IsChannelUsed(c)) {
            // Clamp into the travel limits (a NaN stays NaN).
            double& p = ParkPos[c];
            // With limits 0 and 300, a stored 350 becomes 300 and a stored -20 becomes 0.
            const double lo = Axis[c].MinPosition, hi = Axis[c].MaxPosition;
            if (lo > p)
                p = lo;
            if (p > hi)
                p = hi;
        } else {
            ParkPos[c] = 0;
        }
    }
    Parameters::GetDouble(file, "SafeZLevel", SafeZLevel);
}

// Writes all nine channels, also the unused ones that LoadOffsets sets to 0. As a const method it
// neither validates nor creates nodes.
void AxisParameters::SaveOffsets(ParaFile& file) const
{
    for (int k = 0; k < NumWorkOffsets; ++k) {
        if (k < NumWorkNodes)
            Parameters::SetString(file, kCommentKeys[k], TextLines::NormaliseLineBreaks(OffsetComment[k]));
        for (int c = 0; c < NumChannels; ++c)
            Parameters::SetIndexedDouble(file, kOffsetKeys[k], c, WorkOffset[k][c]);
    }
    if (m_nodes)
        for (int k = 0; k < NumWorkNodes; ++k)
            m_nodes->Write(TransformNodeSet::FirstWorkNode + k, kWorkPrefixes[k], file);
    for (int c = 0; c < NumChannels; ++c)
        Parameters::SetIndexedDouble(file, "ParkPos", c, ParkPos[c]);
    Parameters::SetDouble(file, "SafeZLevel", SafeZLevel);
}

namespace {

// "a, b, c" with at most eight names and a count of the rest.
std::string NameList(const std::vector<std::string>& names)
{
    constexpr size_t Shown = 8;
    std::string text;
    for (size_t i = 0; i < names.size() && i < Shown; ++i)
        text += (i == 0 ? "" : ", ") + names[i];
    // Ten names give the first eight and then " and 2 more".
    if (names.size() > Shown)
        text += " and " + std::to_string(names.size() - Shown) + " more";
    return text;
}

} // namespace

// Looks at the slot names, then the values of the named channels, then the raw lines, and builds
// one message from the findings. Usable and damaged are independent: a table with values for X but
// none for Y is both, and a file without lines is neither.
AxisParameters::TableCheck AxisParameters::CheckTable(ParaFile& file)
{
    std::vector<std::string> unreadable;
    int names[AxisMapping::NumSlots] = {};
    bool anyName = false;
    for (int i = 0; i < AxisMapping::NumSlots; ++i) {
        std::string text;
        if (!file.GetValue("Axis#" + std::to_string(i), text))
            continue;
        if (!Parameters::GetAxisName(file, i, names[i]))
            unreadable.push_back("Axis#" + std::to_string(i));
        anyName = anyName || names[i] != 0;
    }
    AxisMapping mapping;
    // Built from the names in this file, not from the global mapping, so a table can be checked
    // before its own mapping is in use.
    mapping.Assign(names);
    std::vector<std::string> withoutValues;
    bool anyValues = false;
    for (int c = 0; c < NumChannels; ++c) {
        if (!mapping.IsChannelUsed(c))
            continue;
        // One readable double is enough for a channel to count as having values; its unreadable
        // keys are listed all the same.
        bool readable = false;
        for (const ChannelDoubleKey& k : kChannelDoublesFirst) {
            const std::string key = Parameters::MakeIndexedKey(k.key, c);
            std::string text;
            if (!file.GetValue(key, text))
                continue;
            double value = 0;
            if (Utils::ParseDouble(text, &value))
                readable = true;
            else
                unreadable.push_back(key);
        }
        if (!readable)
            withoutValues.push_back(mapping.GetChannelName(c));
        anyValues = anyValues || readable;
    }

    std::vector<std::string> badLines;
    // A line needs an equals sign with something before it: "abc" and "=5" are both listed, by
    // numbers that count from 1, while blank lines and section headers pass.
    for (size_t i = 0; i < file.GetLineCount(); ++i) {
        const std::string& line = file.GetLine(i);
        if (line.find_first_not_of(" \t") == std::string::npos || ParaFile::IsSectionHeader(line))
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
            badLines.push_back(std::to_string(i + 1));
    }
    const size_t lines = file.GetLineCount();
    // The test for lines > 0 must come first: lines is unsigned, so lines - 1 would wrap round for
    // a file without lines.
    const bool cut = lines > 0 && file.GetLineEnd(lines - 1) == ParaFile::LineEnd::None;

    TableCheck check;
    check.usable = anyName && anyValues;
    check.damaged = !unreadable.empty() || !badLines.empty() || cut || (anyName && !withoutValues.empty());
    std::vector<std::string> parts;
    // At most one of these three findings is reported; those further down are added to it.
    if (!anyName)
        parts.push_back("no axis parameters found (Axis#0 to Axis#8 name no axis)");
    else if (!anyValues)
        parts.push_back("no axis parameters found (no values for " + NameList(withoutValues) + ")");
    else if (!withoutValues.empty())
        parts.push_back("no values for axis " + NameList(withoutValues));
    if (!unreadable.empty())
        parts.push_back("values that cannot be read: " + NameList(unreadable));
    if (!badLines.empty())
        parts.push_back("lines that cannot be read: " + NameList(badLines));
    if (cut)
        parts.push_back("the last line has no end (the file was cut)");
    for (const std::string& part : parts)
        check.problem += (check.problem.empty() ? "" : "; ") + part;
    if (!check.problem.empty())
        LogMessage(LogUserActions | LogWarning, "Parameter table %s: %s", file.GetName().c_str(),
                   check.problem.c_str());
    return check;
}

// An order outside 0..5, such as 6, or a step outside 0..8 gives back the step itself, so the axes
// then follow the order of their names. With order 3, step 5 gives Z = 2.
int AxisParameters::GetHomingAxis(int step) const
{
    if (HomingOrder >= 0 && HomingOrder <= 5 && step >= 0 && step < 9)
        return kHomingOrder[HomingOrder][step];
    return step;
}

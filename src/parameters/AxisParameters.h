#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "foundation/AxisVector.h"
#include "foundation/XyzVector.h"
#include "parameters/AxisParams.h"
#include "parameters/HandwheelLevel.h"
#include "parameters/SettingsPin.h"
#include "parameters/TransformNodeSet.h"

class ParaFile;
class Transformation;
class AxisMapping;

// The machine geometry: nine channel records, work offsets, park position,
// homing order, jog lists and hand-wheel settings, and the transformation
// nodes of the work-offset chain. The machine parameters (Load/Save) and the
// offset group (LoadOffsets/SaveOffsets) are stored apart in
// "ParameterTable.txt"; both change only the in-memory file.
class AxisParameters {
public:
    static constexpr int NumChannels = 9;
    static constexpr int NumWorkOffsets = 7; // G54..G59, G92
    static constexpr int NumWorkNodes = 6;   // G54..G59
    static constexpr int G92Offset = 6;
    static constexpr int NumJogEntries = 5;
    enum WheelLevel { WheelLin1 = 0, WheelLin2 = 1, WheelRot1 = 2, WheelRot2 = 3, NumWheelLevels = 4 };

    AxisParameters();
    // Nodes from this factory instead of the registered one (none when null).
    explicit AxisParameters(TransformNodeSet::Factory factory);
    AxisParameters(const AxisParameters& other);
    AxisParameters& operator=(const AxisParameters& other);
    ~AxisParameters();

    AxisParams Axis[NumChannels];
    double MinFeed = 0;
    double MaxFeed = 0;
    AxisVector WorkOffset[NumWorkOffsets];
    std::string OffsetComment[NumWorkNodes];
    AxisVector ParkPos;
    double SafeZLevel = 0;
    bool RunFromRapid = false;
    double PosTolerance = 0;
    int32_t DisplayPrecision = 0;
    int32_t HomingOrder = 0; // 6 = homing by custom macro
    int32_t OrientXY = 0;
    int32_t AxisConfig = 0;   // layout within the machine kind
    int32_t GantryConfig = 0; // position in the layout's doubled-axis options
    int32_t DrumAxis = 0;
    XyzVector DrumPos;
    bool DrumEngraving = false;
    bool AutoDrumPos = false;
    bool GantryHomeMode = false;
    double JogSpeed[NumJogEntries] = {};
    double JogStep[NumJogEntries] = {};
    int32_t JogFastLin = 0, JogSlowLin = 0, JogFastRot = 0, JogSlowRot = 0;
    bool JogRapid = false;
    HandwheelLevel WheelLevels[NumWheelLevels];
    bool WheelVelMode = false;
    bool WheelPitch4Steps = false;
    bool WheelFovrOnStart = false;
    bool WheelEnaAlways = false;
    bool WheelHideIo = false;
    double WheelAccFactor = 0;
    int32_t WheelFilterTime = 0;
    int32_t BacklashEna = 0; // 0 off, 1 Z up and down, 2 Z always up, 3 by tables
    int32_t AbsEncType = 0;  // 0 home after disable, 1 once after power-up, 2 never

    // Clamps and derives values; the machine kind decides MaxFeed.
    void Validate();
    void Validate(int machineType);
    // Validate, then the machine parameters and the compensation node ("G53").
    void Save(ParaFile& file);
    void Load(ParaFile& file);
    // The offset group: comments, offsets of used channels, work nodes, park
    // position and safe Z, against the global axis mapping.
    void LoadOffsets(ParaFile& file);
    void LoadOffsets(ParaFile& file, const AxisMapping& mapping);
    void SaveOffsets(ParaFile& file) const;

    // Whether a table can drive any axis: at least one of Axis#0..Axis#8 names
    // an axis and one named axis has a readable channel value. `problem` says
    // why not, which named axes have no values and which axis names and
    // channel values are there but cannot be read; "" when there is nothing
    // to say. A problem is logged as a warning that names the file.
    // Damaged: lines or values that cannot be read, a named axis without
    // values, or a last line without its end (the file was cut); a table the
    // program wrote is never so.
    struct TableCheck {
        bool usable = false;
        bool damaged = false;
        std::string problem;
    };
    static TableCheck CheckTable(ParaFile& file);

    // Axis-name index minus 1 of the axis homed at this step (0..8).
    int GetHomingAxis(int step) const;

    // The transformation nodes; null until the coordinates side has
    // registered its factory.
    Transformation* GetMachineNode() const { return Node(TransformNodeSet::MachineNode); }
    Transformation* GetCompensationNode() const { return Node(TransformNodeSet::CompensationNode); }
    Transformation* GetWorkNode(int k) const;
    TransformNodeSet* GetTransformNodes() const { return m_nodes.get(); }
    // Creates the nodes when a factory is registered and none exist yet.
    TransformNodeSet* EnsureTransformNodes();
    // Every value but the transformation nodes. The copy constructor also
    // copies the node values, which the machine's thread changes while it
    // runs: an editor of a published record copies with this.
    void CopyValuesFrom(const AxisParameters& other);
    // Uses the nodes of `live` instead of its own: the published records
    // share the machine's one node set.
    void ShareTransformNodes(const AxisParameters& live) { m_nodes = live.m_nodes; }

    static void SetTransformNodeFactory(TransformNodeSet::Factory factory);

private:
    Transformation* Node(int node) const { return m_nodes ? m_nodes->Get(node) : nullptr; }

    std::shared_ptr<TransformNodeSet> m_nodes;
};

// The current snapshot; on a worker thread, the one its job pinned (see SettingsPin).
std::shared_ptr<const AxisParameters> TheAxisParameters();

// read(*TheAxisParameters()) without copying the pointer (see ReadSetting).
template <class Read> auto ReadAxisParameters(Read&& read)
{
    return ReadSetting(&SettingsSnapshot::axes, &TheAxisParameters, std::forward<Read>(read));
}

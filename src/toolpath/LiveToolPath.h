#pragma once

#include <mutex>

#include "foundation/AxisVector.h"
#include "toolpath/GcgToolPath.h"
#include "toolpath/RotaryDisplay.h"

class AxisMapping;
class AxisParameters;
class TrailMirror;

// Where the machine really is: the trail of reported positions and the
// tool position, fed by the display refresh and read by the GUI.
class LiveToolPath {
public:
    explicit LiveToolPath(int maxLines);

    // Empties the trail and restarts it at actual; returns the capacity taken
    // (maxLines kept in range), to be written back to the setting.
    int Reset(int maxLines, const AxisParameters& params, const AxisMapping& mapping, const AxisVector& actual);
    // Adds the position when it moved; a trail found empty sets the drum up
    // first from params and mapping. Never allocates.
    void UpdateActualPosition(const AxisVector& pos, bool yellow, const AxisParameters& params,
                              const AxisMapping& mapping);
    // Copies what is new for drawing, with the tool position (view space) and rotary angle.
    void Sync(TrailMirror& mirror, float toolViewPos[3], double& rotaryAngle) const;
    // While on, the trail takes its Z from the A axis (a model's tool is in the spindle).
    void SetDepthFromA(bool on);
    // Shows the tool at p (machine X, Y, Z).
    void SetToolPosition(const XyzVector& p);

    const GcgToolPath& Trail() const { return m_trail; }
    AxisVector ToolPosition() const;

private:
    mutable std::mutex m_lock;
    GcgToolPath m_trail;
    RotaryDisplay m_rotary;
    AxisVector m_lastActual;
    AxisVector m_toolPosition;
    bool m_hasLast = true; // the machine origin until the first update: a machine there keeps the logo
    bool m_depthFromA = false;
};

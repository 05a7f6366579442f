/*
 * Feeds reported machine positions through the rotary display into the trail, and hands trail,
 * tool position and drum angle to the drawing side in one step. m_lock covers all of these
 * together, so Sync never pairs a new trail with an old tool position; the trail's own lock is
 * taken inside it.
 */
#include "toolpath/LiveToolPath.h"

LiveToolPath::LiveToolPath(int maxLines) : m_trail(maxLines)
{}

int LiveToolPath::Reset(int maxLines, const AxisParameters& params, const AxisMapping& mapping,
                        const AxisVector& actual)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_rotary.Reset(params, mapping, actual);
    // Forgetting the last position lets the next update add a point even if the machine has not
    // moved.
    m_hasLast = false;
    m_toolPosition = actual;
    const AxisVector start = m_rotary.IsActive() ? m_rotary.Turn(actual) : actual;
    return m_trail.Reset(maxLines, XyzVector(start[0], start[1], start[2]));
}

void LiveToolPath::UpdateActualPosition(const AxisVector& pos, bool yellow, const AxisParameters& params,
                                        const AxisMapping& mapping)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Compared as reported, before the depth is replaced, so switching m_depthFromA adds no point
    // until the machine moves.
    if (m_hasLast && pos == m_lastActual)
        return;
    m_lastActual = pos;
    m_hasLast = true;
    // The model tool's depth is its A value, on the drum as well.
    AxisVector p = pos;
    if (m_depthFromA)
        p[2] = p[3];
    // No reset came before (the first position after start): the trail is
    // wrapped on the drum from its first point on.
    if (!m_trail.HasPoints())
        m_rotary.Reset(params, mapping, p);
    AxisVector shown = p;
    if (m_rotary.IsActive()) {
        // The angle must be set before Turn, which places the point on the drum.
        m_rotary.SetAngle(p[m_rotary.AxisIndex()]);
        shown = m_rotary.Turn(p);
    }
    m_trail.AddPoint(XyzVector(shown[0], shown[1], shown[2]), yellow);
    // The tool keeps the unturned position; only the trail point is turned.
    m_toolPosition = p;
}

void LiveToolPath::SetToolPosition(const XyzVector& p)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_toolPosition = AxisVector();
    m_toolPosition[0] = p.x;
    m_toolPosition[1] = p.y;
    m_toolPosition[2] = p.z;
}

AxisVector LiveToolPath::ToolPosition() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_toolPosition;
}

void LiveToolPath::SetDepthFromA(bool on)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_depthFromA = on;
}

void LiveToolPath::Sync(TrailMirror& mirror, float toolViewPos[3], double& rotaryAngle) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_trail.CopyChanges(mirror);
    // The same axis order as the trail points: view X, Z, -Y.
    toolViewPos[0] = static_cast<float>(m_toolPosition[0]);
    toolViewPos[1] = static_cast<float>(m_toolPosition[2]);
    toolViewPos[2] = static_cast<float>(-m_toolPosition[1]);
    rotaryAngle = m_rotary.IsActive() ? m_rotary.Angle() : 0.0;
}

/*
 * Turns the direction of the XY motion into one of four outputs and calls set only when the choice
 * changes, the old output off before the new one on. m_angle is kept at a standstill, so M7
 * switched on at rest uses the last direction seen while it was on, or 0 at first.
 */
#include "realmachine/MistNozzles.h"

#include <cmath>

void MistNozzles::Update(double dx, double dy, bool m7, const std::function<void(int, bool)>& set)
{
    const bool still = dx == 0.0 && dy == 0.0;
    if (!m7) {
        if (m_output != 0)
            set(m_output, false);
        m_output = 0;
        return;
    }
    // Standing still keeps the nozzle that is on.
    if (still && m_output != 0)
        return;
    if (!still) {
        m_angle = std::atan2(dy, dx) * 180.0 / M_PI;
        if (m_angle < 0.0)
            m_angle += 360.0;
    }
    const double w = m_halfWidth;
    double l0 = w, l1 = 180.0 - w, l2 = 180.0 + w, l3 = 360.0 - w;
    if (m_output != 0) {
        // Widens the current sector at both edges: with a half width of 45, leaving sector 0 for
        // 90 takes an angle of 50, and going back takes one below 40.
        switch (m_sector) {
        case 0:
            l3 -= Hysteresis;
            l0 += Hysteresis;
            break;
        case 90:
            l0 -= Hysteresis;
            l1 += Hysteresis;
            break;
        case 180:
            l1 -= Hysteresis;
            l2 += Hysteresis;
            break;
        default:
            l2 -= Hysteresis;
            l3 += Hysteresis;
            break;
        }
    }
    int sector = 270, output = OutYMinus;
    // Sector 0 lies across the 360 degree wrap, so it needs both edges in one test.
    if (m_angle < l0 || m_angle >= l3) {
        sector = 0;
        output = OutXPlus;
    } else if (m_angle < l1) {
        sector = 90;
        output = OutYPlus;
    } else if (m_angle < l2) {
        sector = 180;
        output = OutXMinus;
    }
    if (output == m_output)
        return;
    if (m_output != 0)
        set(m_output, false);
    set(output, true);
    m_output = output;
    m_sector = sector;
}

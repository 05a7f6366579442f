/*
 * Holds the edit state of a six-faced box and moves it between the general settings and the page's
 * text fields. Each face has an explicit flag, a text and a remembered number; Update switches
 * between the face's own value and its travel limit and keeps the text in step. Numbers are parsed
 * from the texts whenever faces are compared or stored, so the texts are the state that counts.
 */
#include "config/KeepoutArea.h"

#include "config/ConfigLimits.h"
#include "foundation/NumberText.h"
#include "parameters/GeneralSettings.h"

namespace {

// No number reads as 0: the dialog refuses it before anything is stored.
double ReadNumber(const std::string& text)
{
    return ConfigLimits::Read(text).value_or(0);
}

} // namespace

namespace {

std::string Shown(double value)
{
    return Utils::FormatNumber(value, 9, true);
}

} // namespace

KeepoutArea::KeepoutArea(const GeneralSettings& s, const Limits& limits) : m_active(s.AtcHasKeepout), m_limits(limits)
{
    const double mins[3] = {s.AtcKeepoutMin.x, s.AtcKeepoutMin.y, s.AtcKeepoutMin.z};
    const double maxs[3] = {s.AtcKeepoutMax.x, s.AtcKeepoutMax.y, s.AtcKeepoutMax.z};
    for (int axis = 0; axis < 3; ++axis) {
        // Faces alternate lower and upper per axis: axis 1 (Y) fills slots 2 and 3, matching
        // LowerY and UpperY.
        m_remembered[2 * axis] = mins[axis];
        m_remembered[2 * axis + 1] = maxs[axis];
    }
    for (int face = 0; face < NumFaces; ++face) {
        m_explicit[face] = (s.AtcKeepoutMask & (1 << face)) != 0;
        m_text[face] = Shown(m_explicit[face] ? m_remembered[face] : m_limits[face]);
    }
}

void KeepoutArea::SetText(int face, const std::string& text)
{
    // A following face shows its limit and cannot be typed into.
    if (m_explicit[face])
        m_text[face] = text;
}

void KeepoutArea::Update(int face, bool set)
{
    const bool was = m_explicit[face];
    // The typed number is saved before the limit overwrites the text, so setting the face again
    // brings it back.
    if (was && !set)
        m_remembered[face] = ReadNumber(m_text[face]);
    m_explicit[face] = set;
    if (!set)
        m_text[face] = Shown(m_limits[face]);
    else if (!was)
        m_text[face] = Shown(m_remembered[face]);
}

void KeepoutArea::SetExplicit(int face, bool set)
{
    Update(face, set);
}

int KeepoutArea::InvertedAxis() const
{
    for (int axis = 0; axis < 3; ++axis)
        if (ReadNumber(m_text[2 * axis]) > ReadNumber(m_text[2 * axis + 1]))
            return axis;
    return -1;
}

bool KeepoutArea::SetActive(bool on)
{
    if (!on) {
        m_active = false;
        return true;
    }
    bool ok = true;
    for (int axis = 0; axis < 3; ++axis) {
        if (ReadNumber(m_text[2 * axis]) > ReadNumber(m_text[2 * axis + 1])) {
            ok = false;
            Update(2 * axis, false);
            Update(2 * axis + 1, false);
        }
    }
    m_active = ok;
    return ok;
}

bool KeepoutArea::Store(GeneralSettings& s) const
{
    // Checked before the first write, so a refusal leaves the settings whole. An inverted box that
    // is off may be stored.
    if (m_active && InvertedAxis() >= 0)
        return false;
    s.AtcHasKeepout = m_active;
    s.AtcKeepoutMin = {ReadNumber(m_text[LowerX]), ReadNumber(m_text[LowerY]), ReadNumber(m_text[LowerZ])};
    s.AtcKeepoutMax = {ReadNumber(m_text[UpperX]), ReadNumber(m_text[UpperY]), ReadNumber(m_text[UpperZ])};
    int mask = 0;
    for (int face = 0; face < NumFaces; ++face)
        if (m_explicit[face])
            mask |= 1 << face;
    s.AtcKeepoutMask = mask;
    return true;
}

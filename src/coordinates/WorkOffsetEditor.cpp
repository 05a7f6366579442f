/*
 * Holds a working copy of the six work offsets, their comments and the park position while they
 * are edited, and writes them to a record only in Apply. The constructor fills the copy, the other
 * methods work on the selected entry, and Use moves the in-use mark without touching any value.
 * Offsets are held to a fixed range, the park position to each channel's travel limits.
 */
#include "coordinates/WorkOffsetEditor.h"

#include "coordinates/FitToLimits.h"
#include "foundation/NumberText.h"
#include "foundation/TextMark.h"
#include "parameters/AxisParameters.h"

namespace {

const char* const ItemNames[WorkOffsetEditor::NumEntries] = {
    "G54", "G55", "G56", "G57", "G58", "G59", TextMark("Park position")};

} // namespace

WorkOffsetEditor::WorkOffsetEditor(const AxisParameters& stored, int currentOffset)
{
    for (int k = 0; k < AxisParameters::NumWorkNodes; ++k) {
        m_entries[static_cast<std::size_t>(k)] = stored.WorkOffset[k];
        // A second copy that edits never reach, so that TakeCurrentOffset can still return the
        // value from before them.
        m_stored[static_cast<std::size_t>(k)] = stored.WorkOffset[k];
        m_comments[static_cast<std::size_t>(k)] = stored.OffsetComment[k];
    }
    m_entries[ParkEntry] = stored.ParkPos;
    for (int c = 0; c < NumFields; ++c) {
        m_min[static_cast<std::size_t>(c)] = stored.Axis[c].MinPosition;
        m_max[static_cast<std::size_t>(c)] = stored.Axis[c].MaxPosition;
    }
    // Offset numbers start at 1 and entries at 0: 3 (G56) becomes entry 2. With 0 nothing is in
    // use and entry 0 stays selected.
    if (currentOffset >= 1 && currentOffset <= AxisParameters::NumWorkNodes) {
        m_inUse = currentOffset - 1;
        m_selected = m_inUse;
    }
}

std::string WorkOffsetEditor::ItemText(int entry) const
{
    return std::string(ItemNames[entry]) + (entry == m_inUse ? " *" : "");
}

void WorkOffsetEditor::ClampPark(AxisVector& park) const
{
    for (int c = 0; c < NumFields; ++c)
        FitToLimits(m_min[static_cast<std::size_t>(c)], &park[c], m_max[static_cast<std::size_t>(c)]);
}

WorkOffsetEditor::Fields WorkOffsetEditor::ShowFields()
{
    AxisVector& entry = m_entries[static_cast<std::size_t>(m_selected)];
    // The clamped values go back into the entry itself, so GetEntry agrees with the texts
    // afterwards.
    if (m_selected == ParkEntry)
        ClampPark(entry);
    Fields texts;
    for (int c = 0; c < NumFields; ++c)
        texts[static_cast<std::size_t>(c)] = Utils::FormatNumber(entry[c], 9, true);
    return texts;
}

void WorkOffsetEditor::FieldRange(int channel, double& min, double& max) const
{
    if (m_selected == ParkEntry) {
        min = m_min[static_cast<std::size_t>(channel)];
        max = m_max[static_cast<std::size_t>(channel)];
    } else {
        min = -FieldLimit;
        max = FieldLimit;
    }
}

void WorkOffsetEditor::StoreFields(const AxisVector& values, const std::string& comment)
{
    // The park entry has a comment slot too, but Apply copies only the first six comments.
    m_entries[static_cast<std::size_t>(m_selected)] = values;
    m_comments[static_cast<std::size_t>(m_selected)] = comment;
}

void WorkOffsetEditor::Select(int entry)
{
    // Only the index moves. Field edits of the entry being left must have gone through StoreFields
    // before this, or they are not kept.
    if (entry >= 0 && entry < NumEntries)
        m_selected = entry;
}

void WorkOffsetEditor::Use()
{
    if (CanUse())
        m_inUse = m_selected;
}

void WorkOffsetEditor::TakePosition(const AxisVector& machine)
{
    m_entries[static_cast<std::size_t>(m_selected)] = machine;
}

void WorkOffsetEditor::TakeCurrentOffset()
{
    // This reads the stored copy, not the edited entry: if G54 was stored with X 10 and has been
    // edited to X 12, the selected entry gets 10.
    m_entries[static_cast<std::size_t>(m_selected)] =
        m_inUse >= 0 ? m_stored[static_cast<std::size_t>(m_inUse)] : AxisVector();
}

void WorkOffsetEditor::Apply(AxisParameters& target) const
{
    for (int k = 0; k < AxisParameters::NumWorkNodes; ++k) {
        target.WorkOffset[k] = m_entries[static_cast<std::size_t>(k)];
        target.OffsetComment[k] = m_comments[static_cast<std::size_t>(k)];
    }
    // Clamped again on a copy: a park position set by TakePosition or StoreFields may not have
    // passed through ShowFields since, and this method is const.
    AxisVector park = m_entries[ParkEntry];
    ClampPark(park);
    target.ParkPos = park;
}

/*
 * Keeps the detected and connected module lists of the hardware set-up and moves entries between
 * them. BeginScan and AddFound fill the detected list; Connect and Disconnect move the selected
 * entry across, and Up and Down reorder the connected ones. Selections are list indices with -1
 * for none, so code that changes a list must adjust them as well. The rules for the first place
 * sit in HasAxisControllerFirst and MayReorderFirst, on which the buttons, the validity check and
 * the confirm question build.
 */
#include "driver/HardwareSelection.h"

#include "driver/IoModuleBase.h"
#include "driver/ModuleKind.h"

#include <cstring>
#include <utility>

namespace {

std::string NameOf(const ModuleInfoRecord& record)
{
    // Bounded, so a name that fills its array without a terminating zero is not read past the end.
    return std::string(record.name, strnlen(record.name, sizeof(record.name)));
}

} // namespace

// The label function must be callable: an empty std::function throws when the first entry needs
// its text.
HardwareSelection::HardwareSelection(LabelFn label) : m_label(std::move(label))
{}

bool HardwareSelection::IsAxisControllerKind(int kind)
{
    return IoModuleBase::IsAxisControllerKind(kind);
}

std::string HardwareSelection::ProblemText(const std::string& displayName)
{
    return "(problem: " + displayName + ")";
}

void HardwareSelection::ClearConnected()
{
    m_connected.clear();
    m_connectedSel = -1;
}

void HardwareSelection::AddConnected(const ModuleInfoRecord& record, int kind, const std::string& problemName)
{
    // The opening bracket of the problem text is what IsProblem looks for, so the two must change
    // together.
    m_connected.push_back(
        {record, problemName.empty() ? m_label(record) : ProblemText(problemName), kind, problemName});
}

void HardwareSelection::BeginScan()
{
    m_detected.clear();
    m_detectedSel = -1;
    m_found = 0;
}

void HardwareSelection::AddFound(const ModuleInfoRecord& record, int kind)
{
    // Counted before the duplicate test, so FoundCount includes modules that are already
    // connected.
    ++m_found;
    std::string text = m_label(record);
    // Compared by shown text, not by MAC. A connected entry showing a problem text does not match
    // the module's normal label, so the module is listed here as well.
    for (const HardwareEntry& e : m_connected)
        if (e.text == text)
            return;
    m_detected.push_back({record, std::move(text), kind, {}});
}

std::vector<std::string> HardwareSelection::DetectedLines() const
{
    std::vector<std::string> lines;
    for (const HardwareEntry& e : m_detected)
        lines.push_back(e.text);
    // When the scan found only modules that are already connected, the list stays empty without
    // the none-found line.
    if (lines.empty() && m_found == 0)
        lines.emplace_back(kNoneFound);
    return lines;
}

void HardwareSelection::SelectDetected(int index)
{
    // An index outside the list, such as -1 from an empty list box, clears this selection and
    // leaves the other one alone. A valid index clears the other, so the two lists are not both
    // selected.
    m_detectedSel = index >= 0 && index < static_cast<int>(m_detected.size()) ? index : -1;
    if (m_detectedSel >= 0)
        m_connectedSel = -1;
}

void HardwareSelection::SelectConnected(int index)
{
    m_connectedSel = index >= 0 && index < static_cast<int>(m_connected.size()) ? index : -1;
    if (m_connectedSel >= 0)
        m_detectedSel = -1;
}

bool HardwareSelection::HasAxisControllerFirst() const
{
    return !m_connected.empty() && IsAxisControllerKind(m_connected.front().kind);
}

bool HardwareSelection::MayReorderFirst() const
{
    if (!HasAxisControllerFirst())
        return true;
    // Swapping the first two must leave an axis controller in front, so the second has to be one
    // too. Without one in front there is nothing to protect.
    return m_connected.size() >= 2 && IsAxisControllerKind(m_connected[1].kind);
}

bool HardwareSelection::ConfigValid() const
{
    // Also refuses an empty list.
    if (!HasAxisControllerFirst())
        return false;
    for (const HardwareEntry& e : m_connected)
        if (e.IsProblem())
            return false;
    return true;
}

HardwareButtons HardwareSelection::Buttons() const
{
    HardwareButtons b;
    const bool detected = m_detectedSel >= 0;
    b.identify = b.connect = b.update = detected;
    if (detected) {
        const int kind = m_detected[static_cast<size_t>(m_detectedSel)].kind;
        b.test = kind == MODULE_HANDSET_1 || kind == MODULE_HANDSET_2 || kind == MODULE_IO_EXTENSION;
    }
    const int s = m_connectedSel;
    const int n = static_cast<int>(m_connected.size());
    if (s >= 0) {
        const bool mayFirst = MayReorderFirst();
        // Moving up from index 1 changes the first place and needs mayFirst; from index 2 on it
        // does not. Down has the same condition at index 0.
        b.up = s > 0 && (s > 1 || mayFirst);
        b.down = s < n - 1 && (s > 0 || mayFirst);
        b.disconnect = true;
    }
    b.rename = detected || s >= 0;
    return b;
}

int HardwareSelection::FindByMac(const std::vector<HardwareEntry>& list, const ModuleInfoRecord& record)
{
    // The MAC identifies a module, as names may occur twice.
    for (size_t i = 0; i < list.size(); ++i)
        if (std::memcmp(list[i].record.mac, record.mac, sizeof(record.mac)) == 0)
            return static_cast<int>(i);
    return -1;
}

bool HardwareSelection::NameInConnected(const ModuleInfoRecord& record) const
{
    const std::string name = NameOf(record);
    for (const HardwareEntry& e : m_connected)
        if (NameOf(e.record) == name)
            return true;
    return false;
}

ConnectOutcome HardwareSelection::Connect(int firmwareKind, const std::function<void(const ModuleInfoRecord&)>& askName)
{
    if (m_detectedSel < 0)
        return ConnectOutcome::NoSelection;
    const HardwareEntry chosen = m_detected[static_cast<size_t>(m_detectedSel)];

    // The same module connected before is replaced, not listed twice.
    const int same = FindByMac(m_connected, chosen.record);
    if (same >= 0) {
        m_connected.erase(m_connected.begin() + same);
        m_connectedSel = -1;
    }
    // Taken after the removal above, so connecting the only listed module again follows the rules
    // for an empty list.
    const bool wasEmpty = m_connected.empty();
    if (firmwareKind == MODULE_FIRMWARE_TOO_OLD)
        return ConnectOutcome::Obsolete;
    if (firmwareKind == MODULE_NOT_ACCEPTED)
        return ConnectOutcome::NotAccepted;
    const bool axis = IsAxisControllerKind(chosen.kind);
    if (wasEmpty && !axis)
        return ConnectOutcome::NeedsAxisControllerFirst;

    ConnectOutcome outcome;
    // An axis controller goes to the front only when the list lacks one there; a further one is
    // appended like other modules.
    if (!wasEmpty && axis && !HasAxisControllerFirst()) {
        m_connected.insert(m_connected.begin(), {chosen.record, m_label(chosen.record), chosen.kind, {}});
        m_connectedSel = 0;
        outcome = ConnectOutcome::InsertedFirst;
    } else {
        if (NameInConnected(chosen.record) && askName)
            askName(chosen.record);
        m_connected.push_back({chosen.record, m_label(chosen.record), chosen.kind, {}});
        m_connectedSel = static_cast<int>(m_connected.size()) - 1;
        outcome = ConnectOutcome::Appended;
    }
    m_detected.erase(m_detected.begin() + m_detectedSel);
    m_detectedSel = -1;
    // Runs last, when the new entry is already selected and thereby exempt from the removal.
    RemoveProblemEntries();
    return outcome;
}

void HardwareSelection::RemoveProblemEntries()
{
    if (!HasAxisControllerFirst())
        return;
    for (size_t i = 0; i < m_connected.size();) {
        // After an erase the next entry moves to index i, so i stays. With an axis controller, a
        // problem entry and the selected new one at index 2, erasing index 1 moves the selection
        // to 1.
        if (static_cast<int>(i) != m_connectedSel && m_connected[i].IsProblem()) {
            m_connected.erase(m_connected.begin() + static_cast<std::ptrdiff_t>(i));
            if (m_connectedSel > static_cast<int>(i))
                --m_connectedSel;
        } else {
            ++i;
        }
    }
}

bool HardwareSelection::DisconnectNeedsConfirm() const
{
    // True for a lone axis controller, or one followed by a module of another kind.
    return m_connectedSel == 0 && !MayReorderFirst();
}

bool HardwareSelection::Disconnect()
{
    if (m_connectedSel < 0)
        return false;
    HardwareEntry entry = m_connected[static_cast<size_t>(m_connectedSel)];
    // Gives a problem entry its normal label again, so it no longer counts as a problem in the
    // detected list.
    entry.text = m_label(entry.record);
    // A scan may have listed the module already; that entry is replaced so that it does not appear
    // twice.
    const int there = FindByMac(m_detected, entry.record);
    if (there >= 0)
        m_detected[static_cast<size_t>(there)] = entry;
    else
        m_detected.push_back(entry);
    m_connected.erase(m_connected.begin() + m_connectedSel);
    m_connectedSel = -1;
    m_detectedSel = static_cast<int>(m_detected.size()) - 1;
    return true;
}

bool HardwareSelection::Up()
{
    const HardwareButtons b = Buttons();
    if (!b.up)
        return false;
    // Whole entries are swapped, which keeps record, text and kind together, and the selection
    // follows the moved one. Buttons has already ruled out index 0.
    std::swap(m_connected[static_cast<size_t>(m_connectedSel)], m_connected[static_cast<size_t>(m_connectedSel - 1)]);
    --m_connectedSel;
    return true;
}

bool HardwareSelection::Down()
{
    const HardwareButtons b = Buttons();
    if (!b.down)
        return false;
    std::swap(m_connected[static_cast<size_t>(m_connectedSel)], m_connected[static_cast<size_t>(m_connectedSel + 1)]);
    ++m_connectedSel;
    return true;
}

const ModuleInfoRecord* HardwareSelection::SelectedRecord() const
{
    // The pointer goes into the list's storage and is valid only until that list changes.
    if (m_detectedSel >= 0)
        return &m_detected[static_cast<size_t>(m_detectedSel)].record;
    if (m_connectedSel >= 0)
        return &m_connected[static_cast<size_t>(m_connectedSel)].record;
    return nullptr;
}

void HardwareSelection::RefreshSelectedText()
{
    if (m_detectedSel >= 0) {
        HardwareEntry& e = m_detected[static_cast<size_t>(m_detectedSel)];
        e.text = m_label(e.record);
    } else if (m_connectedSel >= 0) {
        HardwareEntry& e = m_connected[static_cast<size_t>(m_connectedSel)];
        // A problem entry keeps its text, because a normal label would remove the mark that makes
        // it a problem.
        if (!e.IsProblem())
            e.text = m_label(e.record);
    }
}

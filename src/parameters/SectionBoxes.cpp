/*
 * Maps a fixed table of check boxes to bit flags for parameter file sections, and keeps an enabled
 * and a ticked state per box. SectionsInFile reduces a file to a mask of the sections found in it,
 * the form SetSectionBoxes takes; GetSelectedSections turns the ticks back into such a mask. A box
 * may stand for several flags, so the mask that comes out can hold more bits than the one put in.
 */
#include "parameters/SectionBoxes.h"

#include "foundation/TextMark.h"
#include "parameters/ParaFile.h"
#include "parameters/ParameterSections.h"

#include <algorithm>
#include <cstdlib>

namespace PS = ParameterSections;

namespace {

struct Box {
    int flags;
    const char* label;
};

// The position here is the box number used throughout, and an entry left out would still compile,
// leaving flags 0 and a null label at the end.
constexpr Box Boxes[SectionBoxes::NumBoxes] = {
    {PS::MachineParameters, TextMark("Machine parameters")},
    {PS::ToolList, TextMark("Tool list")},
    {PS::Offsets, TextMark("Offset positions")},
    {PS::Hotkeys, TextMark("Hotkeys")},
    {PS::GuiParameters, TextMark("GUI parameters")},
    {PS::UserVariables, TextMark("Program variables")},
    {PS::IoMapping, TextMark("IO pin mapping")},
    {PS::ModuleAddresses, TextMark("Module addresses")},
    {PS::Macros | PS::Icons, TextMark("Macros")},
    {PS::Logic, TextMark("Programmable logic")},
    {PS::Modbus, TextMark("Modbus registers")},
    {PS::PitchCompensation, TextMark("Pitch compensation")},
    {PS::ImportFilter, TextMark("Import Filter")},
};

} // namespace

// Pitch compensation starts enabled but unticked, so GetAllState first reports Undetermined.
SectionBoxes::SectionBoxes()
{
    m_enabled.fill(true);
    m_ticked.fill(true);
    for (int box = 0; box < NumBoxes; ++box)
        if (Boxes[box].flags == PS::PitchCompensation)
            m_ticked[static_cast<std::size_t>(box)] = false;
}

int SectionBoxes::BoxFlags(int box)
{
    return box >= 0 && box < NumBoxes ? Boxes[box].flags : 0;
}

const char* SectionBoxes::BoxLabel(int box)
{
    return box >= 0 && box < NumBoxes ? Boxes[box].label : "";
}

const char* SectionBoxes::LabelOfSection(int sectionFlag)
{
    // Zero is excluded because it would match the first box. A combined flag needs all its bits in
    // one box; Icons alone yields "Macros".
    for (const Box& box : Boxes)
        if (sectionFlag != 0 && (box.flags & sectionFlag) == sectionFlag)
            return box.label;
    return nullptr;
}

void SectionBoxes::SetSectionBoxes(int mask)
{
    for (int box = 0; box < NumBoxes; ++box) {
        // One shared bit is enough: a mask with only Icons turns on the Macros box, and
        // GetSelectedSections then returns Macros as well.
        const bool on = (Boxes[box].flags & mask) != 0;
        m_enabled[static_cast<std::size_t>(box)] = on;
        m_ticked[static_cast<std::size_t>(box)] = on;
    }
}

int SectionBoxes::GetSelectedSections() const
{
    int flags = 0;
    for (int box = 0; box < NumBoxes; ++box)
        if (m_ticked[static_cast<std::size_t>(box)])
            flags |= Boxes[box].flags;
    return flags;
}

int SectionBoxes::CountChecked() const
{
    return static_cast<int>(std::count(m_ticked.begin(), m_ticked.end(), true));
}

SectionBoxes::AllState SectionBoxes::GetAllState() const
{
    const int n = CountChecked();
    if (n == 0)
        return AllState::Unchecked;
    return n == NumBoxes ? AllState::Checked : AllState::Undetermined;
}

void SectionBoxes::ToggleAll()
{
    // A partial selection is cleared first, so ticking everything from there takes two calls.
    // Disabled boxes keep their state.
    const bool tick = CountChecked() == 0;
    for (std::size_t box = 0; box < m_ticked.size(); ++box)
        if (m_enabled[box])
            m_ticked[box] = tick;
}

bool SectionBoxes::HasModuleEntries(ParaFile& section)
{
    static const std::string key = "moduleNum=";
    // Empty lines may sit inside a section, so walk at most the whole file.
    for (std::size_t i = 0; i < section.GetLineCount(); ++i) {
        const std::string line = section.GetNextLine();
        // The first matching line decides: "moduleNum=3" gives true, while "moduleNum=0" or text
        // that is no number gives false.
        if (line.compare(0, key.size(), key) == 0)
            return std::atoi(line.c_str() + key.size()) > 0;
    }
    return false;
}

// Returns 0 when the file cannot be opened; tooLarge is written only if its size was the reason,
// and otherwise keeps its value.
int SectionBoxes::SectionsInFile(const std::string& path, std::string* tooLarge)
{
    ParaFile file(ParaFile::SectionReader);
    if (!file.Open(path)) {
        if (tooLarge && file.WasTooLarge())
            *tooLarge = file.ReadProblem();
        return 0;
    }
    int mask = 0;
    for (std::string name = file.NextSection(); !name.empty(); name = file.NextSection()) {
        const int flag = PS::GetSectionFlag(name);
        mask |= flag;
        if (flag == PS::IoMapping && HasModuleEntries(file))
            mask |= PS::ModuleAddresses;
    }
    return mask;
}

std::string SectionBoxes::IconName(std::string name)
{
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

/*
 * Carries out adding, editing and removing on a tool table, leaving the questions to a ToolPrompts
 * object. Add and Edit work on their own record and pass it to EditUntilAccepted; the table is
 * touched only once that returns true, so cancelling leaves it as it was. Number and place
 * together identify a tool. A change sets m_changed, which nothing here resets.
 */
#include "tools/ToolListEditor.h"

#include "foundation/Folders.h"
#include "foundation/MacroFolders.h"
#include "parameters/MachineKinds.h"
#include "parameters/ToolTable.h"
#include "tools/ToolChanger.h"
#include "tools/ToolFieldTexts.h"
#include "tools/ToolPrompts.h"

ToolListEditor::ToolListEditor(ToolTable& table, int machineKind, ToolPrompts& prompts)
    : m_table(table), m_machineKind(machineKind), m_prompts(prompts)
{}

int ToolListEditor::DefaultNewType() const
{
    if (ToolFieldTexts::IsMaterialClass(ToolFieldTexts::ToolClass(m_machineKind)))
        return ToolFieldTexts::BeamType;
    if (m_machineKind == MachineKinds::KnifeCutter)
        return ToolFieldTexts::KnifeType;
    return ToolFieldTexts::EndMillType;
}

bool ToolListEditor::EditUntilAccepted(ToolRecord& work, std::optional<Key> ownKey)
{
    for (;;) {
        if (!m_prompts.EditTool(work))
            return false;
        const Key key{work.numT, work.numP};
        ToolRecord existing;
        // An edited tool may keep its own key without a question. A new tool has no ownKey, so a
        // key found in the table counts as taken.
        const bool taken = (!ownKey || !(key == *ownKey)) && m_table.GetTool(existing, key.numT, key.numP);
        if (!taken)
            return true;
        switch (m_prompts.AskOverwrite()) {
        case ToolPrompts::Answer::Yes:
            return true;
        case ToolPrompts::Answer::No:
            return false;
        case ToolPrompts::Answer::Cancel:
            break; // back to the dialog with the values entered
        }
    }
}

std::optional<ToolListEditor::Key> ToolListEditor::Add(std::optional<Key> selected)
{
    ToolRecord work;
    // A selection that is no longer in the table is treated like no selection.
    if (!selected || !m_table.GetTool(work, selected->numT, selected->numP)) {
        work = ToolRecord();
        work.type = DefaultNewType();
    }
    // Only the number is replaced; a tool copied from the selection starts with the same place.
    work.numT = m_table.GetFreeToolNumber();
    if (!EditUntilAccepted(work, std::nullopt))
        return std::nullopt;
    m_table.AddTool(work);
    m_changed = true;
    return Key{work.numT, work.numP};
}

std::optional<ToolListEditor::Key> ToolListEditor::Edit(Key selected)
{
    ToolRecord work;
    if (!m_table.GetTool(work, selected.numT, selected.numP))
        return std::nullopt;
    if (!EditUntilAccepted(work, selected))
        return std::nullopt;
    // Removed under the old key, since the operator may have changed it: if 3/0 became 5/0, adding
    // alone would not take 3/0 out.
    m_table.RemoveTool(selected.numT, selected.numP);
    m_table.AddTool(work);
    m_changed = true;
    return Key{work.numT, work.numP};
}

bool ToolListEditor::Remove(Key selected)
{
    if (m_table.FindToolIndex(selected.numT, selected.numP) < 0)
        return false;
    m_table.RemoveTool(selected.numT, selected.numP);
    m_changed = true;
    return true;
}

bool ToolListEditor::HasAtcMacro()
{
    return !Utils::FindFileNoCase(Utils::GetMacroFolder(), "M61.txt").empty();
}

void ToolListEditor::MoveAtc(const ToolRecord& tool, ToolChanger& changer)
{
    // Set before M61 is run, so that the value is there for it. Number 12 in place 4 gives 4;
    // number 12 in place 0 gives 12.
    changer.SetVariable(0, tool.numP != 0 ? tool.numP : tool.numT);
    changer.ExecuteMdi("M61");
}

#pragma once

#include "parameters/ToolRecord.h"

#include <optional>
#include <string>

class ToolChanger;
class ToolPrompts;
class ToolTable;

// The add, edit and remove decisions of the tool list on the table in
// memory. Whether the edits last is the caller's: IsTableChanged tells it
// that the table differs from its file.
class ToolListEditor {
public:
    struct Key {
        int numT = 0;
        int numP = 0;
        bool operator==(const Key&) const = default;
    };

    ToolListEditor(ToolTable& table, int machineKind, ToolPrompts& prompts);

    // A new tool from the selected one (or an empty tool of the machine's
    // default type) with the lowest free number. Returns its key once added.
    std::optional<Key> Add(std::optional<Key> selected);
    // Edits the tool; a new key that another tool holds asks before it
    // replaces that tool. Returns the tool's key afterwards, none when
    // nothing changed.
    std::optional<Key> Edit(Key selected);
    bool Remove(Key selected);

    bool IsTableChanged() const { return m_changed; }

    // The type a new tool starts with on this machine.
    int DefaultNewType() const;

    // The M61 macro in the macro folder, any letter case.
    static bool HasAtcMacro();
    // Sets #0 to the tool's place (its number when the place is 0) and runs M61.
    static void MoveAtc(const ToolRecord& tool, ToolChanger& changer);

private:
    // Edits until the key is free or the operator allows the overwrite;
    // false when cancelled or declined.
    bool EditUntilAccepted(ToolRecord& work, std::optional<Key> ownKey);

    ToolTable& m_table;
    int m_machineKind;
    ToolPrompts& m_prompts;
    bool m_changed = false;
};

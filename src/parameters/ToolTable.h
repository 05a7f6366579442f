#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "parameters/ToolRecord.h"

class ParaFile;

// The machine's tools, sorted by number and place. The GUI thread edits the
// table while the interpreter reads it during a run, so every operation takes
// the table's lock and hands out copies, never references into the table.
class ToolTable {
public:
    static constexpr int NumToolFields = 10;
    static constexpr int NumToolClasses = 3;

    ToolTable() = default;
    ToolTable(const ToolTable& other);
    ToolTable& operator=(const ToolTable& other);

    void Clear();
    // Inserts in sorted position, or replaces the first record it reaches
    // that is the same tool. Each CR or LF in the name and material becomes a
    // blank: they are stored raw, one line each.
    void AddTool(const ToolRecord& record);
    void RemoveTool(int toolNo, int place);
    int FindIndex(const ToolRecord& record) const;
    bool GetTool(ToolRecord& out, int toolNo, int place) const;
    int FindToolIndex(int toolNo, int place) const;
    bool GetFirst(ToolRecord& out) const;
    bool GetNext(ToolRecord& inout) const;
    int GetFreeToolNumber() const;
    int GetCount() const;
    // A copy of all records in table order.
    std::vector<ToolRecord> GetTools() const;

    bool IsToolEnabled(int toolNo) const;
    void SetToolEnabled(int toolNo, bool enabled);
    bool GetOverrideS(int toolNo) const;
    bool GetOverrideF(int toolNo) const;
    void SetOverrideS(int toolNo, bool on);
    void SetOverrideF(int toolNo, bool on);
    bool IsToolUsed(int toolNo) const;
    void SetToolUsed(int toolNo);
    void ClearJobFlags();

    // Captions and units of the numeric tool fields per tool class (class 1
    // plasma, 2 waterjet, 0 every other kind).
    static std::string GetFieldLabel(int toolClass, int field);
    static std::string GetFieldShortLabel(int toolClass, int field);
    static std::string GetFieldUnit(int toolClass, int field);
    static int GetToolClass(int machineType);

    // Writes every record, "numTools" and the raw-texts mark, then writes the
    // file; false when the file could not be written.
    [[nodiscard]] bool Save(ParaFile& file) const;
    // Replaces the table by the file's records. A file without the raw-texts
    // mark has its names and materials read with the \n escape.
    void Load(ParaFile& file);

private:
    void AddLocked(ToolRecord record);
    int FindIndexLocked(const ToolRecord& record) const;
    int FindToolLocked(int toolNo, int place) const;
    // One job flag of the listed tool; whenMissing when the table has none.
    bool GetToolFlag(int toolNo, bool ToolRecord::*flag, bool whenMissing) const;
    void SetToolFlag(int toolNo, bool ToolRecord::*flag, bool on);

    mutable std::mutex m_lock;
    std::vector<ToolRecord> m_tools;
};

// The tool table the core works with: the one of the application context
// that lives now, or a default table in a program without one.
ToolTable& TheToolTable();
// Set by the application context for its lifetime (null: the default table).
void UseToolTable(ToolTable* table);

#pragma once

#include "coordinates/SpindleMapping.h"

#include <functional>
#include <string>
#include <vector>

// The edits of the spindle mapping dialog on one axis's pitch table. It
// works on a copy: the live table, which the motion side converts with, is
// replaced only by PublishTo on Save.
//
// Rows are the table's points in ascending nominal order; "Add" appends a
// pending row that becomes a point once its required cells were edited.
// Columns: 0 nominal, 1 forward, 2 backward, 3 backlash (2 and 3 only with
// backlash columns).
class PitchTableEditor {
public:
    using Translate = std::function<std::string(const std::string&)>;

    PitchTableEditor(const SpindleMapping& live, double strokeMin, double strokeMax, std::string axisName);

    const SpindleMapping& Table() const { return m_table; }
    // The copy's flags, published with the points.
    void EnableMapping(bool on) { m_table.EnableMapping(on); }
    void EnableBacklash(bool on) { m_table.EnableBacklash(on); }
    bool HasBacklashColumns() const { return m_backlashColumns; }
    void SetBacklashColumns(bool on) { m_backlashColumns = on; }
    int ColumnCount() const { return m_backlashColumns ? 4 : 2; }
    // The points, plus the pending row when there is one; a table of fewer
    // than two points is replaced by the two stroke ends first.
    int RowCount();
    int GetPendingRow() const { return m_pendingRow; }
    // A cell as the grid shows it ("%1.6f"); empty for an unedited pending cell.
    std::string CellText(int row, int col);

    // "Add": the pending row (made when there is none); returns its index.
    int AddRow();
    // A cell edit. False (nothing changed) for text that is no number.
    // `cursorRow` is where the grid cursor goes: a point whose nominal
    // changed moves to its sorted place.
    bool EditCell(int row, int col, const std::string& text, int& cursorRow);
    void RemoveRows(std::vector<int> rows);
    void ClearAll();

    // Builds the lookup tables over the stroke; true when the table is usable.
    bool Check();
    // "" when usable, else "Error: <reason> at <axis>=<position>".
    std::string StatusLine(const Translate& translate = nullptr) const;

    // Lines "nominal;forward[;backward]" (backward only with backlash columns).
    std::vector<std::string> ExportCsv() const;
    // Replaces the table by the lines that hold at least two numbers (a
    // heading is skipped); a third field that differs from forward is the
    // backward position and turns the backlash columns on.
    void ImportCsv(const std::vector<std::string>& lines);

    // Puts the edited points and flags into the live table and builds it.
    void PublishTo(SpindleMapping& live) const;

private:
    void ResetTable();
    SpindlePoint ReadPending() const;

    SpindleMapping m_table;
    double m_min;
    double m_max;
    std::string m_axisName;
    bool m_backlashColumns = false;
    int m_pendingRow = -1;
    unsigned m_pendingMask = 0;
    std::array<std::string, 4> m_pendingTexts;
    bool m_valid = false;
};

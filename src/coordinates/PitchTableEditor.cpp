/*
 * Edits a private copy of a pitch table and replaces the live one only on publishing. A new row
 * lives outside the copy as plain texts, with one mask bit for each cell still to be filled; when
 * the last bit clears, the texts become a point and AddPoint sorts it in. Check builds the copy's
 * lookup tables and its result feeds StatusLine, so Check has to run after edits for the status to
 * match them.
 */
#include "coordinates/PitchTableEditor.h"

#include "foundation/FormatString.h"
#include "foundation/NumberText.h"
#include "foundation/TextMark.h"

#include <algorithm>
#include <utility>

namespace {

void CopyPoints(const SpindleMapping& from, SpindleMapping& to)
{
    // Clear also switches both flags off, so they are copied after the points.
    to.Clear();
    for (int i = 0; i < from.GetNumPoints(); ++i) {
        SpindlePoint p;
        from.GetPoint(i, p);
        to.AddPoint(p);
    }
    to.EnableMapping(from.IsMappingEnabled());
    to.EnableBacklash(from.IsBacklashEnabled());
}

bool ParseNumber(const std::string& text, double& value)
{
    std::string copy = text;
    return Utils::ParseDouble(copy, &value);
}

std::string Six(double value)
{
    return FormatString("%1.6f", value);
}

const char* ErrorText(int code)
{
    switch (code) {
    case SpindleMapping::NotMonotonic:
        return TextMark("function is not monotonically increasing");
    case SpindleMapping::DeviationTooHigh:
        return TextMark("position deviation too high (>1%)");
    case SpindleMapping::SlopeOutOfRange:
        return TextMark("velocity continuity problem");
    case SpindleMapping::RangeMismatch:
        return TextMark("range does not match axis stroke");
    case SpindleMapping::BacklashOutOfRange:
        return TextMark("backlash too high or negative");
    default:
        return "";
    }
}

} // namespace

PitchTableEditor::PitchTableEditor(const SpindleMapping& live, double strokeMin, double strokeMax, std::string axisName)
    : m_min(strokeMin), m_max(strokeMax), m_axisName(std::move(axisName))
{
    CopyPoints(live, m_table);
    m_backlashColumns = live.IsBacklashEnabled();
}

void PitchTableEditor::ResetTable()
{
    m_table.Clear();
    m_table.AddPoint({m_min, m_min, m_min});
    m_table.AddPoint({m_max, m_max, m_max});
    // The pending row goes as well, since its index was taken from the old number of points.
    m_pendingRow = -1;
    m_pendingMask = 0;
}

int PitchTableEditor::RowCount()
{
    if (m_table.GetNumPoints() <= 1)
        ResetTable();
    return m_table.GetNumPoints() + (m_pendingRow >= 0 ? 1 : 0);
}

std::string PitchTableEditor::CellText(int row, int col)
{
    if (row == m_pendingRow)
        return m_pendingTexts[static_cast<std::size_t>(col)];
    SpindlePoint p;
    m_table.GetPoint(row, p);
    const double values[4] = {p.nominal, p.forward, p.backward, p.backward - p.forward};
    return Six(values[col]);
}

int PitchTableEditor::AddRow()
{
    if (m_pendingRow < 0) {
        // RowCount runs while no row is pending, so it returns the bare number of points, which is
        // the index just behind the last one. It may first refill a nearly empty table with the
        // two stroke ends.
        m_pendingRow = RowCount();
        // Bits 0 to 2 stand for nominal, forward and backward: 7 waits for all three, 3 for the
        // first two.
        m_pendingMask = m_backlashColumns ? 7u : 3u;
        m_pendingTexts = {};
    }
    return m_pendingRow;
}

SpindlePoint PitchTableEditor::ReadPending() const
{
    SpindlePoint p;
    p.nominal = Utils::TextToDouble(m_pendingTexts[0]);
    p.forward = Utils::TextToDouble(m_pendingTexts[1]);
    // Without backlash columns there is no backward cell to read, so both directions share one
    // position.
    p.backward = m_backlashColumns ? Utils::TextToDouble(m_pendingTexts[2]) : p.forward;
    return p;
}

bool PitchTableEditor::EditCell(int row, int col, const std::string& text, int& cursorRow)
{
    cursorRow = row;
    double value = 0;
    // The text is parsed before anything is touched, so a refused edit leaves table, pending row
    // and mask as they were.
    if (col < 0 || col >= ColumnCount() || !ParseNumber(text, value))
        return false;
    if (row == m_pendingRow) {
        m_pendingTexts[static_cast<std::size_t>(col)] = text;
        m_pendingMask &= ~(1u << col);
        // With mask 3, editing column 0 leaves 2 and editing column 1 then leaves 0, which
        // completes the point whatever order the cells were filled in.
        if (m_pendingMask == 0) {
            cursorRow = m_table.AddPoint(ReadPending());
            m_pendingRow = -1;
        }
        return true;
    }
    if (row < 0 || row >= m_table.GetNumPoints())
        return false;
    SpindlePoint p;
    m_table.GetPoint(row, p);
    switch (col) {
    case 0:
        // The table stays sorted by nominal, so a changed one is taken out and inserted anew. With
        // nominals 0, 100, 200, changing 100 to 250 moves the point from row 1 to row 2, and the
        // cursor follows.
        if (value != p.nominal) {
            p.nominal = value;
            m_table.RemovePoint(row);
            cursorRow = m_table.AddPoint(p);
        }
        break;
    case 1:
        // With no backward column on show, the backward position has to follow the forward one, or
        // a hidden backlash would arise.
        if (!m_backlashColumns)
            p.backward = value;
        p.forward = value;
        m_table.SetPoint(row, p);
        break;
    case 2:
        p.backward = value;
        m_table.SetPoint(row, p);
        break;
    default:
        // Backlash is stored only as a backward position: forward 100.01 and an entry of 0.02 give
        // 100.03, while a negative entry counts as 0.
        p.backward = p.forward + std::max(0.0, value);
        m_table.SetPoint(row, p);
        break;
    }
    return true;
}

void PitchTableEditor::RemoveRows(std::vector<int> rows)
{
    // Rows are removed from the highest down, because each removal shifts the points behind it. A
    // duplicate index would take out a second point, hence the unique.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (*it == m_pendingRow) {
            m_pendingRow = -1;
            m_pendingMask = 0;
        } else if (*it >= 0 && *it < m_table.GetNumPoints()) {
            m_table.RemovePoint(*it);
        }
    }
}

void PitchTableEditor::ClearAll()
{
    m_table.Clear();
    m_pendingRow = -1;
    m_pendingMask = 0;
}

bool PitchTableEditor::Check()
{
    m_valid = m_table.BuildTables(m_min, m_max);
    return m_valid;
}

std::string PitchTableEditor::StatusLine(const Translate& translate) const
{
    // Reflects the last Check; before the first one the table counts as unusable.
    if (m_valid)
        return {};
    const auto tr = [&](const std::string& s) { return translate ? translate(s) : s; };
    const std::string reason = ErrorText(m_table.GetErrorCode());
    return tr(TextMark("Error: ")) + (reason.empty() ? std::string() : tr(reason)) +
           FillText(tr(TextMark(" at %s=%s")),
                    {m_axisName.empty() ? "X" : m_axisName, FormatString("%1.3f", m_table.GetErrorPos())});
}

std::vector<std::string> PitchTableEditor::ExportCsv() const
{
    std::vector<std::string> lines;
    for (int i = 0; i < m_table.GetNumPoints(); ++i) {
        SpindlePoint p;
        m_table.GetPoint(i, p);
        std::string line = Utils::FormatNumber(p.nominal, 9, true) + ";" + Utils::FormatNumber(p.forward, 9, true);
        if (m_backlashColumns)
            line += ";" + Utils::FormatNumber(p.backward, 9, true);
        lines.push_back(line);
    }
    return lines;
}

void PitchTableEditor::ImportCsv(const std::vector<std::string>& lines)
{
    ClearAll();
    m_backlashColumns = false;
    for (const std::string& line : lines) {
        std::string rest = line;
        // Each call takes the next field off the front of rest, so the order of the calls decides
        // which column is read. Past the last semicolon it yields empty text.
        const auto cut = [&rest]() {
            const auto semi = rest.find(';');
            std::string field = rest.substr(0, semi);
            rest = semi == std::string::npos ? std::string() : rest.substr(semi + 1);
            return field;
        };
        double nominal = 0, forward = 0, backward = 0;
        if (!ParseNumber(cut(), nominal) || !ParseNumber(cut(), forward))
            continue;
        // "100;100.01;100.03" turns the backlash columns on; a third field that does not parse or
        // equals the second falls back to forward.
        if (ParseNumber(cut(), backward) && backward != forward)
            m_backlashColumns = true;
        else
            backward = forward;
        m_table.AddPoint({nominal, forward, backward});
    }
    // ClearAll dropped the table's own backlash flag, so it is set again from what the lines
    // showed.
    m_table.EnableBacklash(m_backlashColumns);
}

void PitchTableEditor::PublishTo(SpindleMapping& live) const
{
    // Copying only replaces the points and invalidates the table; the build that follows is what
    // lets the live table convert with them. A pending row is not published.
    CopyPoints(m_table, live);
    live.BuildTables(m_min, m_max);
}

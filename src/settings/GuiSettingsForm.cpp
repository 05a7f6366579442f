/*
 * Maps the GUI settings record to plain control values and back, and edits lexer styles and
 * colours straight in the record. FromRecord scales record values to slider units and clamps them,
 * and ApplyTo scales them back, so a value outside a slider's range changes in a round trip even
 * when the operator edits nothing. SetRowStyle and SetRowColour take a row of the lexer table and
 * write its style and twin at once; ApplyTo leaves those entries alone.
 */
#include "settings/GuiSettingsForm.h"

#include "foundation/NumberText.h"
#include "foundation/TextMark.h"
#include "parameters/GuiParameters.h"

#include <algorithm>
#include <cmath>

namespace {

using G = GuiParameters;

// The position in this table is the row number the two setters take. Row 9, for example, writes
// StyleKeyword1 and gives StyleKeyword2 the same value.
const std::array<LexerRow, GuiSettingsForm::NumLexerRows> kRows = {{
    {TextMark("Comments"), G::StyleComment, G::StyleDefault},
    {TextMark("Default Text"), G::StyleActive, G::StyleIdentifier},
    {TextMark("Strings"), G::StyleString, -1},
    {TextMark("Line Numbers"), G::StyleLineNr, -1},
    {TextMark("Labels"), G::StyleLabel, -1},
    {TextMark("Feed value"), G::StyleFeed, -1},
    {TextMark("Spindle value"), G::StyleSpindle, -1},
    {TextMark("Tools"), G::StyleTool, -1},
    {TextMark("Parameter"), G::StyleParam, -1},
    {TextMark("Macro language"), G::StyleKeyword1, G::StyleKeyword2},
    {TextMark("moving G-Codes"), G::StyleMovingGs, -1},
    {TextMark("none moving G-Codes"), G::StyleNoneMovingGs, -1},
    {TextMark("Control M-commands"), G::StyleControlMs, -1},
    {TextMark("M-commands"), G::StyleMs, -1},
    {TextMark("Coordinate IDs"), G::StyleCoord, -1},
    {TextMark("Numbers"), G::StyleNumber, -1},
    {TextMark("Operators"), G::StyleOperator, -1},
    {TextMark("Inputs"), G::StyleInput, -1},
    {TextMark("Outputs"), G::StyleOutput, -1},
    {TextMark("Variables"), G::StyleVariable, -1},
    {TextMark("Special commands"), G::StyleSpecial, -1},
}};

// A slider given a value outside its range shows the nearer end.
int Slider(long value, int low, int high)
{
    // Clamping happens in long, before the cast, so a large value cannot wrap on its way to int.
    return static_cast<int>(std::clamp<long>(value, low, high));
}

} // namespace

const std::array<LexerRow, GuiSettingsForm::NumLexerRows>& GuiSettingsForm::LexerRows()
{
    return kRows;
}

std::optional<bool> GuiSettingsForm::BoldBox(int kind)
{
    if (kind < 0 || kind > 3)
        return std::nullopt;
    // Bold is the part worth 2, so kinds 2 and 3 tick the box.
    return kind >= 2;
}

std::optional<bool> GuiSettingsForm::ItalicBox(int kind)
{
    if (kind < 0 || kind > 3)
        return std::nullopt;
    // Italic is the lowest bit, so kinds 1 and 3 tick the box.
    return (kind & 1) != 0;
}

// Inverse of BoldBox and ItalicBox: both boxes ticked give 2 + 1 = 3.
int GuiSettingsForm::StyleKind(bool bold, bool italic)
{
    return (bold ? 2 : 0) + (italic ? 1 : 0);
}

void GuiSettingsForm::SetRowStyle(GuiParameters& record, int row, bool bold, bool italic)
{
    // A row outside the table makes at() throw before the record is touched; a negative row
    // becomes a huge index and throws too.
    const LexerRow& r = kRows.at(static_cast<size_t>(row));
    record.tokenStyles[r.style] = StyleKind(bold, italic);
    if (r.twin >= 0)
        record.tokenStyles[r.twin] = record.tokenStyles[r.style];
}

void GuiSettingsForm::SetRowColour(GuiParameters& record, int row, const RgbColour& colour)
{
    const LexerRow& r = kRows.at(static_cast<size_t>(row));
    record.colours[r.style] = colour;
    if (r.twin >= 0)
        record.colours[r.twin] = colour;
}

GuiSettingsForm GuiSettingsForm::FromRecord(const GuiParameters& record)
{
    GuiSettingsForm form;
    form.optFlag = record.optFlag;
    form.autoOpt = record.autoOpt;
    // Whole micrometres, rounded: the file keeps them so, and a truncated
    // product would turn 1.001 mm into 1000 um.
    form.optSlider = Slider(std::lround(record.optDist * 1000.0), OptSliderMin, OptSliderMax);
    form.refreshSlider = Slider(record.refreshCut, RefreshMin, RefreshMax);
    // The division drops the remainder: 12500 lines show as 12, and ApplyTo then writes 12000.
    form.previewSlider = Slider(record.previewMaxLines / 1000, PreviewMin, PreviewMax);
    form.cutMode = record.previewCutMode;
    form.toolPathSlider = Slider(record.toolPathMaxLines / 1000, ToolPathMin, ToolPathMax);
    form.toolTips = record.toolTipsEnabled;
    // The order must match the indexes ApplyTo reads.
    form.delays = {record.toolTipDelay, record.toolTipAutoPop, record.toolTipReShow};
    form.powerButton = record.powerButtonShow;
    form.externalEditor = record.externalEditor;
    form.editorPath = record.externalEditorPath;
    form.editLimit = record.editLimitLines;
    form.updateServer = record.updateServer;
    form.updateCaFile = record.updateCaFile;
    form.supportServer = record.supportServer;
    form.supportCaFile = record.supportCaFile;
    return form;
}

void GuiSettingsForm::ApplyTo(GuiParameters& record) const
{
    record.optFlag = optFlag;
    record.autoOpt = autoOpt;
    // Dividing by a double keeps the fraction: 1001 becomes 1.001 mm.
    record.optDist = optSlider / 1000.0;
    record.refreshCut = refreshSlider;
    record.previewMaxLines = previewSlider * 1000;
    if (cutMode >= 0)
        record.previewCutMode = cutMode;
    record.toolPathMaxLines = toolPathSlider * 1000;
    record.toolTipsEnabled = toolTips;
    record.toolTipDelay = delays[0];
    record.toolTipAutoPop = delays[1];
    record.toolTipReShow = delays[2];
    record.powerButtonShow = powerButton;
    record.externalEditor = externalEditor;
    record.externalEditorPath = editorPath;
    record.updateServer = updateServer;
    record.updateCaFile = updateCaFile;
    record.supportServer = supportServer;
    record.supportCaFile = supportCaFile;
    if (editLimit > 0)
        record.editLimitLines = editLimit;
}

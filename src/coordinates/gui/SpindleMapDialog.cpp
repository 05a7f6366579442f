/*
 * Edits the pitch compensation tables of the axes, with one PitchTableEditor for each axis and one
 * of them on show in the grid, plot and tick boxes. User actions change the editor first;
 * FillGrid, UpdatePlot and UpdateCheckBoxes then rebuild the display from it, so the widgets are
 * never the source of the data beyond the cell just edited. Backlash is switched for all axes
 * together, mapping for one axis or for all. The shared tables and the files change in
 * ApplyChanges, which the opener calls after Save.
 */
#include "coordinates/gui/SpindleMapDialog.h"

#include "coordinates/gui/PitchCurveLayer.h"
#include "foundation/TextMark.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisNames.h"
#include "parameters/AxisParameters.h"
#include "parameters/ParaFile.h"
#include "parameters/SettingsStore.h"
#include "widgets/gui/ProtectedFolderMessage.h"
#include "widgets/gui/mpFXYVector.h"
#include "widgets/gui/mpScaleX.h"
#include "widgets/gui/mpScaleY.h"
#include "widgets/gui/mpWindow.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textfile.h>

#include <algorithm>
#include <mutex>

SpindleMapDialog::SpindleMapDialog(wxWindow* parent, SettingsStore& store)
    : BaseDialog(parent, wxID_ANY, _("Spindle Mapping"), NoWindowId, wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_store(store)
{
    // Held for the whole constructor, since `mapping` and the axis limits are references into
    // these settings.
    const auto settings = store.Current();
    const AxisMapping& mapping = *settings->mapping;
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* boxes = new wxBoxSizer(wxHORIZONTAL);
    boxes->Add(new wxStaticText(this, wxID_ANY, _("Axis")), wxSizerFlags().Center().Border(wxALL, 5));
    m_axisChoice = new wxChoice(this, wxID_ANY);
    boxes->Add(m_axisChoice, wxSizerFlags().Center().Border(wxALL, 5));
    m_mapping = new wxCheckBox(this, wxID_ANY, _("Enable mapping"));
    boxes->Add(m_mapping, wxSizerFlags().Center().Border(wxALL, 5));
    m_backlash = new wxCheckBox(this, wxID_ANY, _("Enable backlash"));
    boxes->Add(m_backlash, wxSizerFlags().Center().Border(wxALL, 5));
    boxes->AddStretchSpacer();
    m_all = new wxCheckBox(this, wxID_ANY, _("Enable all axes"));
    boxes->Add(m_all, wxSizerFlags().Center().Border(wxALL, 5));
    top->Add(boxes, wxSizerFlags().Expand());

    m_plot = new mpWindow(this, wxID_ANY, wxDefaultPosition, wxSize(400, 160), wxRAISED_BORDER);
    m_plot->SetToolTip(_("right-drag to pan, ctrl-wheel to zoom, right-click for menu"));
    m_plot->AddLayer(new mpScaleX(_("NomPos")), false);
    // On the window's left border, so that its labels stay inside the window.
    m_plot->AddLayer(new mpScaleY(_("delta"), 4, true), false);
    m_forwardPoints = new mpFXYVector();
    m_backwardPoints = new mpFXYVector();
    m_forwardCurve = new PitchCurveLayer();
    m_backwardCurve = new PitchCurveLayer();
    for (mpLayer* layer :
         std::initializer_list<mpLayer*>{m_forwardPoints, m_backwardPoints, m_forwardCurve, m_backwardCurve})
        m_plot->AddLayer(layer, false);
    top->Add(m_plot, wxSizerFlags(2).Expand().Border(wxALL, 5));
    m_status = new wxStaticText(this, wxID_ANY, wxEmptyString);
    top->Add(m_status, wxSizerFlags().Expand().Border(wxALL, 5));

    auto* gridRow = new wxBoxSizer(wxHORIZONTAL);
    m_grid = new wxGrid(this, wxID_ANY);
    // Two columns are only the start; FillGrid fits rows and columns to the editor each time.
    m_grid->CreateGrid(0, 2);
    m_grid->SetMinSize(wxSize(-1, 120));
    m_grid->SetRowLabelSize(FromDIP(30));
    m_grid->SetSelectionMode(wxGrid::wxGridSelectRows);
    m_grid->Bind(wxEVT_GRID_CELL_CHANGED, &SpindleMapDialog::OnCellChanged, this);
    // Remove becomes available once a cell is selected. Skip() passes the event on, so that the
    // grid still does its own handling.
    m_grid->Bind(wxEVT_GRID_SELECT_CELL, [this](wxGridEvent& e) {
        m_remove->Enable();
        e.Skip();
    });
    gridRow->Add(m_grid, wxSizerFlags(1).Expand().Border(wxALL, 5));
    auto* csv = new wxBoxSizer(wxVERTICAL);
    auto* importButton = new wxButton(this, wxID_ANY, _("Import CSV"));
    auto* exportButton = new wxButton(this, wxID_ANY, _("Export CSV"));
    csv->Add(importButton, wxSizerFlags().Expand().Border(wxALL, 5));
    csv->Add(exportButton, wxSizerFlags().Expand().Border(wxALL, 5));
    gridRow->Add(csv);
    top->Add(gridRow, wxSizerFlags(3).Expand());

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    auto* add = new wxButton(this, wxID_ANY, _("Add"));
    m_remove = new wxButton(this, wxID_ANY, _("Remove"));
    m_remove->Disable();
    auto* clear = new wxButton(this, wxID_ANY, _("Clear all"));
    for (wxButton* b : {add, m_remove, clear})
        bottom->Add(b, wxSizerFlags().Border(wxALL, 5));
    bottom->AddStretchSpacer();
    auto* bar = new wxStdDialogButtonSizer;
    bar->AddButton(new wxButton(this, wxID_OK, _("Save")));
    bar->AddButton(new wxButton(this, wxID_CANCEL));
    bar->Realize();
    bottom->Add(bar, wxSizerFlags().Border(wxALL, 5));
    top->Add(bottom, wxSizerFlags().Expand());
    SetSizerAndFit(top);

    // The entries of the choice, m_axes and m_editors are filled together and share one index. The
    // first slot without a channel ends the list.
    for (int i = 0; i < AxisMapping::NumSlots; ++i) {
        const int channel = mapping.GetChannelOfAxis(i);
        if (channel < 0)
            break;
        int name = mapping.GetNameOfAxis(i);
        // An axis with a slave gets a numbered name from further on in the name table: name 1
        // becomes 3 * 1 + 16 = 19, and the slot holding the duplicate name becomes 20.
        if (mapping.GetSlaveAxis(channel) >= 0)
            name = 3 * name + 16 + (mapping.IsDuplicateName(i) ? 1 : 0); // X1/X2 of a gantry pair
        // A name outside the table is shown as "?" instead of being read past its end.
        m_axisChoice->Append(name >= 0 && name < NumAxisNames ? AxisNames[name] : "?");
        m_axes.push_back(i);
        const AxisParams& axis = settings->axes->Axis[channel];
        // The editor starts from the slot's shared table and the travel limits of the axis. A
        // negative name is raised to 0 to keep the index valid.
        m_editors.push_back(std::make_unique<PitchTableEditor>(SpindleMapping::Get(i), axis.MinPosition,
                                                               axis.MaxPosition, AxisNames[std::max(0, name)]));
    }
    // Without any axis there is still one editor, so that the functions working on the shown table
    // have something to work on. It has no entry in m_axes, and therefore ApplyChanges does not
    // publish it.
    if (m_editors.empty())
        m_editors.push_back(std::make_unique<PitchTableEditor>(SpindleMapping::Get(0), 0, 0, "X"));

    m_axisChoice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { SelectAxis(m_axisChoice->GetSelection()); });
    // The tick is read back from the editor after the change, and UpdatePlot takes it away again
    // if the table does not pass its check.
    m_mapping->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        Shown().EnableMapping(m_mapping->GetValue());
        UpdateCheckBoxes();
        FillGrid();
        UpdatePlot();
    });
    m_backlash->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { SetBacklash(m_backlash->GetValue()); });
    m_all->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        // Only a table that passes its check is switched on: the machine
        // would not use the others, and the tick must not say it does.
        for (auto& editor : m_editors)
            editor->EnableMapping(m_all->GetValue() && editor->Check());
        // The box stands for "at least one axis is mapped", so it goes back to off when no table
        // passed.
        UpdateCheckBoxes();
    });
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddRow(); });
    m_remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // Off until a cell is selected again, because the refill below replaces the rows the
        // selection belonged to.
        m_remove->Disable();
        // The row numbers are taken before FillGrid deletes every row and the selection with it.
        const wxArrayInt rows = m_grid->GetSelectedRows();
        Shown().RemoveRows(std::vector<int>(rows.begin(), rows.end()));
        FillGrid();
        UpdatePlot();
    });
    clear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (wxMessageBox(_("Are you really sure that you want to\nerase all data from the compensation table?"),
                         _("Clear Table Data"), wxYES_NO, this) != wxYES)
            return;
        Shown().ClearAll();
        FillGrid();
        UpdatePlot();
    });
    // One chooser each for the dialog's life: the next import or export
    // opens on the folder and file chosen last.
    m_importChooser = new wxFileDialog(this, _("Import Spindle map"), wxEmptyString, wxEmptyString, "*.csv",
                                       wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    m_exportChooser = new wxFileDialog(this, _("Export Spindle map"), wxEmptyString, wxEmptyString, "*.csv",
                                       wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    importButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (ShowChooser(*m_importChooser))
            ImportCsvFile(m_importChooser->GetPath().utf8_string());
    });
    // A refused folder brings the chooser back, and the loop ends with an export or when the user
    // cancels.
    exportButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // Not over a table or macro the controller reads by itself: asked again.
        while (ShowChooser(*m_exportChooser)) {
            const std::string path = m_exportChooser->GetPath().utf8_string();
            if (!RefuseGuardedFolder(this, path, Verbatim("Spindle map export"))) {
                ExportCsvFile(path);
                return;
            }
        }
    });
    m_importButton = importButton;
    m_exportButton = exportButton;

    // Comes last because it fills the boxes, grid and plot, which all have to exist along with the
    // editors.
    SelectAxis(0);
}

SpindleMapDialog::~SpindleMapDialog()
{
    // The choosers go with the dialog, not at the next idle time: a hidden
    // chooser still reading a folder that has gone by then puts up the
    // toolkit's own error box, outside the program's dialogs.
    delete m_importChooser;
    delete m_exportChooser;
}

bool SpindleMapDialog::ShowChooser(wxFileDialog& chooser)
{
    // The toolkit's chooser may forget where it was when it is hidden: it is
    // put back on the last choice before it shows again.
    const wxString last = chooser.GetPath();
    // Before the first choice there is no path, and the chooser keeps its own starting folder.
    if (!last.empty()) {
        chooser.SetDirectory(wxPathOnly(last));
        chooser.SetFilename(wxFileNameFromPath(last));
    }
    return chooser.ShowModal() == wxID_OK;
}

// An entry out of range, such as -1 for no selection, falls back to the first axis. The index is
// set first because all the refreshes work on the axis shown. The tick boxes come before the plot,
// which may clear the mapping tick, and Fit comes last to scale the view to the new curves.
void SpindleMapDialog::SelectAxis(int entry)
{
    m_shown = entry >= 0 && entry < static_cast<int>(m_editors.size()) ? entry : 0;
    // The choice is empty when only the substitute editor exists.
    if (!m_axisChoice->IsEmpty())
        m_axisChoice->SetSelection(m_shown);
    UpdateCheckBoxes();
    FillGrid();
    UpdatePlot();
    m_plot->Fit();
}

// Setting a tick box from code sends no event, so the handlers that call this are not started
// again.
void SpindleMapDialog::UpdateCheckBoxes()
{
    const bool any =
        std::any_of(m_editors.begin(), m_editors.end(), [](const auto& e) { return e->Table().IsMappingEnabled(); });
    m_all->SetValue(any);
    m_mapping->SetValue(Shown().Table().IsMappingEnabled());
    m_backlash->SetValue(Shown().HasBacklashColumns());
}

// Switches columns and use of backlash for every axis, not only the one shown. The box is set as
// well, because an import calls this without a click.
void SpindleMapDialog::SetBacklash(bool on)
{
    m_backlash->SetValue(on);
    for (auto& editor : m_editors) {
        editor->SetBacklashColumns(on);
        editor->EnableBacklash(on);
    }
    FillGrid();
    UpdatePlot();
}

// Rebuilds the grid from the editor. Setting cells from code raises no cell-changed event, so a
// refill does not come back as an edit. Selection and scroll position are not restored; AddRow and
// EditCell set the cursor afterwards.
void SpindleMapDialog::FillGrid()
{
    PitchTableEditor& editor = Shown();
    const int rows = editor.RowCount();
    const int cols = editor.ColumnCount();
    // No repainting until EndBatch, so the emptied grid is not seen.
    m_grid->BeginBatch();
    if (m_grid->GetNumberRows() > 0)
        m_grid->DeleteRows(0, m_grid->GetNumberRows());
    // Only the difference is added or removed: going from 4 columns to 2 deletes two, starting at
    // column 2.
    if (m_grid->GetNumberCols() < cols)
        m_grid->AppendCols(cols - m_grid->GetNumberCols());
    else if (m_grid->GetNumberCols() > cols)
        m_grid->DeleteCols(cols, m_grid->GetNumberCols() - cols);
    const wxString labels[4] = {_("Nominal Pos"), _("Actual Pos forw."), _("Actual Pos backw."), _("Backlash")};
    for (int c = 0; c < cols; ++c) {
        m_grid->SetColLabelValue(c, labels[c]);
        m_grid->SetColSize(c, c == 0 || c == 3 ? FromDIP(100) : FromDIP(130));
    }
    m_grid->AppendRows(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            m_grid->SetCellValue(r, c, wxString::FromUTF8(editor.CellText(r, c)));
    m_grid->EndBatch();
}

// Draws the table's own points as thick marks and, for a valid table, the curves computed from it.
// Call it after every change to the shown editor.
void SpindleMapDialog::UpdatePlot()
{
    PitchTableEditor& editor = Shown();
    const SpindleMapping& table = editor.Table();
    std::vector<double> xs;
    std::vector<double> forward;
    std::vector<double> backward;
    for (int i = 0; i < table.GetNumPoints(); ++i) {
        SpindlePoint p;
        table.GetPoint(i, p);
        xs.push_back(p.nominal);
        // The plot shows deviations, not positions: nominal 100 with actual 100.02 gives a point
        // at 0.02.
        forward.push_back(p.forward - p.nominal);
        backward.push_back(p.backward - p.nominal);
    }
    const bool backlash = editor.HasBacklashColumns();
    m_forwardPoints->SetData(xs, forward);
    // Without backlash both series hold the forward values in the same black, so they cover each
    // other and look like one.
    m_backwardPoints->SetData(xs, backlash ? backward : forward);
    m_forwardPoints->SetPen(wxPen(backlash ? *wxGREEN : *wxBLACK, 5));
    m_backwardPoints->SetPen(wxPen(backlash ? *wxRED : *wxBLACK, 5));
    const bool valid = editor.Check();
    // The curves keep a pointer to the editor's table, which must stay alive while they are drawn.
    // A table that fails its check is detached, which leaves a zero line while its points stay
    // visible.
    m_forwardCurve->SetData(valid ? &table : nullptr, true);
    m_backwardCurve->SetData(valid ? &table : nullptr, false);
    m_plot->UpdateAll();
    // The tick must not claim a mapping for a table that fails its check.
    if (!valid)
        m_mapping->SetValue(false);
    // The editor puts the line together and calls back for the translation of its texts.
    m_status->SetLabel(wxString::FromUTF8(
        editor.StatusLine([](const std::string& s) { return wxGetTranslation(wxString::FromUTF8(s)).utf8_string(); })));
}

// The grid is refilled before the cursor moves, as the new row does not exist in it until then.
void SpindleMapDialog::AddRow()
{
    const int row = Shown().AddRow();
    FillGrid();
    m_grid->SetGridCursor(row, 0);
    m_grid->MakeCellVisible(row, 0);
    m_grid->SelectRow(row);
}

void SpindleMapDialog::EditCell(int row, int col, const std::string& text)
{
    // Starts as the edited row; the editor may change it, and the cursor follows to the row it
    // names.
    int cursor = row;
    if (!Shown().EditCell(row, col, text, cursor))
        wxMessageBox(_("Please enter a number."), GetTitle(), wxOK | wxICON_WARNING, this);
    // Also after a refused text: the refill puts the editor's old value back into the cell.
    FillGrid();
    // The refilled grid may have fewer columns than the edited one had, so the column is limited
    // to the last.
    m_grid->SetGridCursor(cursor, std::min(col, m_grid->GetNumberCols() - 1));
    m_grid->MakeCellVisible(cursor, 0);
    UpdatePlot();
}

// Row and column are copied because the event no longer exists when the postponed call runs; the
// text is read from the cell only then.
void SpindleMapDialog::OnCellChanged(wxGridEvent& event)
{
    const int row = event.GetRow();
    const int col = event.GetCol();
    // The grid is refilled: handle the edit after the grid has finished it.
    CallAfter([this, row, col] { EditCell(row, col, m_grid->GetCellValue(row, col).utf8_string()); });
}

bool SpindleMapDialog::ImportCsvFile(const std::string& path)
{
    wxTextFile file;
    // Asking for the file first avoids the toolkit's own error report for a missing one. On
    // failure the table stays as it was.
    if (!wxFileExists(wxString::FromUTF8(path)) || !file.Open(wxString::FromUTF8(path)))
        return false;
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < file.GetLineCount(); ++i)
        lines.push_back(file.GetLine(i).utf8_string());
    // Goes into the axis on show only. SetBacklash below also refills the grid and the plot, so no
    // refresh of its own is needed here.
    Shown().ImportCsv(lines);
    // Backlash from the tables is one setting of the machine: the file
    // decides it for every axis, as the tick box does.
    SetBacklash(Shown().HasBacklashColumns());
    return true;
}

bool SpindleMapDialog::ExportCsvFile(const std::string& path)
{
    wxTextFile file(wxString::FromUTF8(path));
    // Create refuses a file that already exists, so an existing one is opened and then emptied.
    // The new lines are collected in memory until Write.
    if (!(file.Exists() ? file.Open() : file.Create()))
        return false;
    file.Clear();
    for (const std::string& line : Shown().ExportCsv())
        file.AddLine(wxString::FromUTF8(line));
    return file.Write();
}

// Publishes the tables, writes the spindle file and, if backlash is in use on any axis, the
// parameter file too. Returns the names of the files that could not be written; an empty list
// means success. The published tables stay in force after a failed write.
std::vector<std::string> SpindleMapDialog::ApplyChanges(ParaFile& spindleFile, ParaFile& paramFile)
{
    bool anyBacklash = false;
    // The second bound leaves out the substitute editor, which belongs to no axis.
    for (std::size_t k = 0; k < m_editors.size() && k < m_axes.size(); ++k) {
        m_editors[k]->PublishTo(SpindleMapping::Get(m_axes[k]));
        anyBacklash = anyBacklash || m_editors[k]->Table().IsBacklashEnabled();
    }
    std::vector<std::string> failed;
    {
        // WriteAll takes the shared tables, so publishing had to be finished. The block gives this
        // lock back before the parameter file's lock is taken, so the two are never held together.
        std::lock_guard<std::mutex> lock(spindleFile.Guard());
        SpindleMapping::WriteAll(spindleFile);
        if (!spindleFile.Write())
            failed.push_back(spindleFile.GetName());
    }
    // With no backlash enabled, BacklashEna keeps its value and the parameter file is not touched.
    if (!anyBacklash)
        return failed;
    m_store.EditAxisParameters([](AxisParameters& axes) { axes.BacklashEna = 3; });
    std::lock_guard<std::mutex> lock(paramFile.Guard());
    AxisParameters copy;
    // Copied after the edit above, from the settings now current, so that the file gets the new
    // BacklashEna along with the other values.
    copy.CopyValuesFrom(*m_store.Current()->axes);
    copy.ShareTransformNodes(*m_store.Current()->axes);
    copy.Save(paramFile);
    if (!paramFile.Write())
        failed.push_back(paramFile.GetName());
    return failed;
}

#pragma once

#include "coordinates/PitchTableEditor.h"
#include "widgets/gui/BaseDialog.h"

#include <memory>
#include <string>
#include <vector>

class ParaFile;
class PitchCurveLayer;
class SettingsStore;
class mpFXYVector;
class mpWindow;
class wxButton;
class wxCheckBox;
class wxFileDialog;
class wxChoice;
class wxGrid;
class wxGridEvent;
class wxStaticText;

// "Spindle Mapping": the pitch and backlash tables of the configured axes,
// one at a time, with a plot of the deviations and the check's result. The
// edits stay in copies while the dialog is open; ApplyChanges after Save
// puts them into the live tables the motion converts with.
class SpindleMapDialog : public BaseDialog {
public:
    SpindleMapDialog(wxWindow* parent, SettingsStore& store);
    ~SpindleMapDialog() override;

    // After Save: the live tables take the edits, "SpindleMapping.txt"
    // (`spindleFile`) is written, and with backlash in any table the axis
    // parameters switch to table backlash and are written to `paramFile`.
    // The files that could not be written (the tables are in use anyway).
    [[nodiscard]] std::vector<std::string> ApplyChanges(ParaFile& spindleFile, ParaFile& paramFile);

    bool ImportCsvFile(const std::string& path);
    [[nodiscard]] bool ExportCsvFile(const std::string& path);

    void SelectAxis(int entry);
    void AddRow();
    // A cell edit as the grid reports it.
    void EditCell(int row, int col, const std::string& text);
    void SetBacklash(bool on);

    PitchTableEditor& Shown() { return *m_editors[static_cast<std::size_t>(m_shown)]; }
    wxGrid* Grid() const { return m_grid; }
    wxChoice* AxisChoice() const { return m_axisChoice; }
    wxStaticText* StatusLine() const { return m_status; }
    wxCheckBox* MappingBox() const { return m_mapping; }
    wxCheckBox* AllAxesBox() const { return m_all; }
    wxButton* ImportButton() const { return m_importButton; }
    wxButton* ExportButton() const { return m_exportButton; }

private:
    void FillGrid();
    void UpdatePlot();
    void UpdateCheckBoxes();
    void OnCellChanged(wxGridEvent& event);
    bool ShowChooser(wxFileDialog& chooser);

    SettingsStore& m_store;
    std::vector<int> m_axes;   // configured axis index of each choice entry
    std::vector<double> m_min; // stroke of each entry
    std::vector<double> m_max;
    std::vector<std::unique_ptr<PitchTableEditor>> m_editors;
    int m_shown = 0;
    wxChoice* m_axisChoice = nullptr;
    wxCheckBox* m_mapping = nullptr;
    wxCheckBox* m_backlash = nullptr;
    wxCheckBox* m_all = nullptr;
    mpWindow* m_plot = nullptr;
    mpFXYVector* m_forwardPoints = nullptr;
    mpFXYVector* m_backwardPoints = nullptr;
    PitchCurveLayer* m_forwardCurve = nullptr;
    PitchCurveLayer* m_backwardCurve = nullptr;
    wxStaticText* m_status = nullptr;
    wxGrid* m_grid = nullptr;
    wxButton* m_remove = nullptr;
    wxButton* m_importButton = nullptr;
    wxButton* m_exportButton = nullptr;
    wxFileDialog* m_importChooser = nullptr;
    wxFileDialog* m_exportChooser = nullptr;
};

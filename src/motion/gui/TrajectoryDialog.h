#pragma once

#include "motion/TrajectorySettings.h"
#include "widgets/gui/BaseDialog.h"

#include <functional>
#include <vector>

class ParaFile;
class ToolTable;
class wxCheckBox;
class wxCheckListBox;
class wxChoice;
class wxNotebook;
class wxStaticText;
class wxTextCtrl;

// "Trajectory Settings": continuous-path mode, the global feed and speed
// replacement, drum engraving and the tools that take part in the job.
// ShowModal stores on OK and switches the replacement off on Cancel; both
// save the parameter file.
class TrajectoryDialog : public BaseDialog {
public:
    // rights: silent check of a right id for the current user.
    TrajectoryDialog(wxWindow* parent, ParaFile& parameterFile, ToolTable& tools, ParaFile& toolFile,
                     std::function<bool(int)> rights);

    int ShowModal() override;
    // A bad entry keeps the dialog open with a message naming it.
    bool TransferDataFromWindow() override;
    // The drum settings or "select all" changed: the tool path must be built anew.
    bool NeedsRebuild() const { return m_needsRebuild; }
    // Hands each row's check mark to the tool-path view (after OK and Cancel).
    void ApplyToolSelection(const std::function<void(int tool, bool visible)>& setVisible) const;

private:
    void BuildTrajectoryPage(wxWindow* page);
    void BuildDrumPage(wxWindow* page);
    void FillTools();
    void ApplyRights(const std::function<bool(int)>& rights);
    void OnDrumText(TrajectorySettings::DrumEntry entry);
    void UpdateDrumAxisNote();
    void OnSelectAll();
    void OnToolDoubleClick();
    TrajectorySettings::Fields FieldsFromControls() const;

    ParaFile& m_parameterFile;
    ToolTable& m_tools;
    ParaFile& m_toolFile;
    bool m_toolRight = true;

    wxTextCtrl* m_circumference = nullptr;
    wxTextCtrl* m_tolerance = nullptr;
    wxTextCtrl* m_diameter = nullptr;
    wxTextCtrl* m_radius = nullptr;
    wxTextCtrl* m_feed = nullptr;
    wxTextCtrl* m_speed = nullptr;
    wxCheckBox* m_cv = nullptr;
    wxCheckBox* m_drum = nullptr;
    wxCheckBox* m_replaceF = nullptr;
    wxCheckBox* m_replaceS = nullptr;
    wxCheckBox* m_selectAll = nullptr;
    wxCheckListBox* m_toolList = nullptr;
    wxChoice* m_permanent = nullptr;
    wxNotebook* m_notebook = nullptr;
    wxStaticText* m_axisNote = nullptr;

    bool m_needsRebuild = false;
    // The rows' tools and override flags as edited here.
    std::vector<TrajectorySettings::ToolRow> m_rows;
};

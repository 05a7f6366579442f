#pragma once

#include "import/HpglSettings.h"
#include "widgets/gui/BaseDialog.h"

#include <string>

class HPGL_Parser;
class PenListCtrl;
class ParaFile;
class ToolTable;
class wxCheckBox;
class wxListEvent;
class wxRadioBox;
class wxTextCtrl;

// Settings of the plot import: where each pen's depth, feeds and tool come
// from, the global values, the zero offset and the general switches, with
// the plot's pens and extent. "Start Conversion" checks the pens and, while
// "Save parameters" is ticked, stores the settings in the GUI parameter file.
class HPGL_Import : public BaseDialog {
public:
    HPGL_Import(wxWindow* parent, ToolTable& tools);

    // Shows the parser's pens and loads the stored settings from file
    // (kept for the save on OK).
    void Init(HPGL_Parser* parser, ParaFile& file);
    void SetDefaults();
    void ShowExtremes();
    // The dialog's choices and global values: each number as its field's
    // check read it; a field whose text is no number within its range keeps
    // the value the dialog showed (OK refuses it first).
    HpglSettings Settings() const;
    bool SaveRequested() const;
    PenListCtrl& Pens() { return *m_pens; }

private:
    void Put(const HpglSettings& s);
    void OnEditPen();
    void OnStartConversion();
    void OnSelectTool();

    ToolTable& m_tools;
    // The values last put into the fields; the tool is only chosen, never typed.
    HpglSettings m_shown;
    HPGL_Parser* m_parser = nullptr;
    ParaFile* m_file = nullptr;
    PenListCtrl* m_pens = nullptr;
    wxRadioBox* m_zSel = nullptr;
    wxRadioBox* m_feedSel = nullptr;
    wxRadioBox* m_toolSel = nullptr;
    wxRadioBox* m_offsetSel = nullptr;
    wxCheckBox* m_corel = nullptr;
    wxCheckBox* m_save = nullptr;
    wxCheckBox* m_constVel = nullptr;
    wxCheckBox* m_lineNumbers = nullptr;
    wxCheckBox* m_metric = nullptr;
    wxTextCtrl* m_zDepth = nullptr;
    wxTextCtrl* m_spindle = nullptr;
    wxTextCtrl* m_feed = nullptr;
    wxTextCtrl* m_tool = nullptr;
    wxTextCtrl* m_zFeed = nullptr;
    wxTextCtrl* m_topMat = nullptr;
    wxTextCtrl* m_safeZ = nullptr;
    wxTextCtrl* m_extremes[6] = {};
};

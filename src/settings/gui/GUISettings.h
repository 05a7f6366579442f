#pragma once

#include "settings/GuiSettingsForm.h"

#include "widgets/gui/BaseDialog.h"

#include <array>

class GuiParameters;
class ParaFile;
class RichTextDisplay;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxColourPickerCtrl;
class wxColourPickerEvent;
class wxFileDialog;
class wxNotebook;
class wxSlider;
class wxTextCtrl;

// "GUI-Settings": lexer colours and font styles (written into the record at
// once so the preview follows), tool-path limits, tool tips, the power-off
// button and the external editor.
class GUISettings : public BaseDialog {
public:
    // The record and its file; both must outlive the dialog.
    GUISettings(wxWindow* parent, wxWindowID id, GuiParameters& record, ParaFile& settingsFile);
    ~GUISettings() override;

    // After "Save": the control values into the record, then the file. A
    // failed write is reported naming the file; the old file stays whole.
    bool ApplySettings();

    // The sample program of the preview.
    static wxString SampleProgram();

    GuiSettingsForm ReadForm() const;

    // The external editor is started for every user who edits a program:
    // choosing it is a machine setting. Locked, its controls are greyed and
    // Save keeps the record's choice.
    void LockEditorChoice();
    // The remote-support server and its authority choose who takes over the
    // machine in Help > Remote Support: locked as the editor is, for users
    // without that right.
    void LockSupportServer();

    wxNotebook* Book() const { return m_book; }
    wxColourPickerCtrl* Picker(int row) const { return m_rows[row].picker; }
    wxCheckBox* BoldBox(int row) const { return m_rows[row].bold; }
    wxCheckBox* ItalicBox(int row) const { return m_rows[row].italic; }
    RichTextDisplay* Preview() const { return m_preview; }
    wxCheckBox* OptFlag() const { return m_optFlag; }
    wxCheckBox* AutoOpt() const { return m_autoOpt; }
    wxSlider* OptSlider() const { return m_optSlider; }
    wxSlider* RefreshSlider() const { return m_refreshSlider; }
    wxSlider* PreviewSlider() const { return m_previewSlider; }
    wxChoice* CutMode() const { return m_cutMode; }
    wxSlider* ToolPathSlider() const { return m_toolPathSlider; }
    wxCheckBox* ToolTips() const { return m_toolTips; }
    wxTextCtrl* Delay(int k) const { return m_delays[k]; }
    wxCheckBox* PowerButton() const { return m_powerButton; }
    wxCheckBox* ExternalEditor() const { return m_externalEditor; }
    wxTextCtrl* EditorPath() const { return m_editorPath; }
    wxTextCtrl* EditLimit() const { return m_editLimit; }
    wxTextCtrl* UpdateServer() const { return m_updateServer; }
    wxTextCtrl* UpdateCaFile() const { return m_updateCaFile; }
    wxTextCtrl* SupportServer() const { return m_supportServer; }
    wxTextCtrl* SupportCaFile() const { return m_supportCaFile; }
    wxButton* SelectEditorButton() const { return m_selectEditor; }
    wxButton* TestEditorButton() const { return m_testEditor; }
    wxButton* ResetWindowsButton() const { return m_resetWindows; }
    wxButton* ResetDontShowButton() const { return m_resetDontShow; }

private:
    struct StyleRow {
        wxColourPickerCtrl* picker = nullptr;
        wxCheckBox* bold = nullptr;
        wxCheckBox* italic = nullptr;
    };

    wxWindow* BuildLexerPage();
    wxWindow* BuildGraficPage();
    wxWindow* BuildToolTipPage();
    wxWindow* BuildEditorPage();
    void ShowValues();
    void ShowStyleRows();
    void UpdatePreview();
    void UpdateOptimizationControls();
    void OnColourChanged(int row, wxColourPickerEvent& event);
    void OnStyleBoxClicked(int row);
    void OnSelectEditor(wxCommandEvent& event);
    void OnTestEditor(wxCommandEvent& event);
    void OnResetWindowPositions(wxCommandEvent& event);
    void OnResetDontShowAgain(wxCommandEvent& event);

    GuiParameters& m_record;
    ParaFile& m_file;
    wxNotebook* m_book = nullptr;
    std::array<StyleRow, GuiSettingsForm::NumLexerRows> m_rows{};
    RichTextDisplay* m_preview = nullptr;
    wxCheckBox* m_optFlag = nullptr;
    wxCheckBox* m_autoOpt = nullptr;
    wxSlider* m_optSlider = nullptr;
    wxSlider* m_refreshSlider = nullptr;
    wxSlider* m_previewSlider = nullptr;
    wxChoice* m_cutMode = nullptr;
    wxSlider* m_toolPathSlider = nullptr;
    wxCheckBox* m_toolTips = nullptr;
    std::array<wxTextCtrl*, 3> m_delays{};
    wxCheckBox* m_powerButton = nullptr;
    wxCheckBox* m_externalEditor = nullptr;
    wxTextCtrl* m_editorPath = nullptr;
    wxTextCtrl* m_editLimit = nullptr;
    wxTextCtrl* m_updateServer = nullptr;
    wxTextCtrl* m_updateCaFile = nullptr;
    wxTextCtrl* m_supportServer = nullptr;
    wxTextCtrl* m_supportCaFile = nullptr;
    wxButton* m_selectEditor = nullptr;
    wxButton* m_testEditor = nullptr;
    wxButton* m_resetWindows = nullptr;
    wxButton* m_resetDontShow = nullptr;
    wxFileDialog* m_editorDialog = nullptr;
    bool m_editorLocked = false;
    bool m_supportLocked = false;
};

#pragma once

#include "widgets/gui/BaseDialog.h"

#include <functional>

class Clock;
class MacroListCtrl;
class ParaFile;
class UiMessageQueue;
class wxButton;
class wxListEvent;
class wxTextCtrl;

// "Macros": every macro with its description, the macro file of the
// selected row opened in the G-code editor (a missing one is created by
// saving it), and the macro and icon folders, stored on Save.
class MacroDialog : public BaseDialog {
public:
    // parameterFile: where Save writes the two folders; queue and clock: the
    // editor's worker loads of large macro files.
    MacroDialog(wxWindow* parent, ParaFile& parameterFile, UiMessageQueue& queue, Clock& clock);

    // wxID_OK after Save (folders stored), wxID_CANCEL otherwise.
    int ShowModal() override;
    // A macro file was written while the dialog was open.
    bool IsModified() const { return m_modified; }

    // Asks for a folder: start is where to begin; true with the chosen one.
    using FolderChooser = std::function<bool(const wxString& message, const wxString& start, wxString& chosen)>;
    void SetFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }

    MacroListCtrl& List() { return *m_list; }
    void EditSelectedMacro();

private:
    void OnItemSelected(wxListEvent& event);
    void OnItemDeselected(wxListEvent& event);
    void SelectFolder(wxTextCtrl* field, const wxString& message);
    std::string MacroFolder() const;

    ParaFile& m_parameterFile;
    UiMessageQueue& m_queue;
    Clock& m_clock;
    MacroListCtrl* m_list = nullptr;
    wxTextCtrl* m_iconPath = nullptr;
    wxTextCtrl* m_macroPath = nullptr;
    wxButton* m_edit = nullptr;
    FolderChooser m_chooseFolder;
    bool m_modified = false;
};

#pragma once

#include "parameters/SectionBoxes.h"
#include "widgets/gui/BaseDialog.h"

#include <array>
#include <functional>
#include <string>

class GuiParameters;
class ParameterArchive;
class wxButton;
class wxCheckBox;
class wxStaticBoxSizer;
class wxTextCtrl;

// "Export Parameters" / "Import Parameters": chooses the sections and the
// archive file, then runs the archive's export or import; in export mode it
// also creates desktop-icon configurations. The stored export path and the
// full-backup flag are kept in the GUI record, which its owner saves.
class ParaFileDialog : public BaseDialog {
public:
    ParaFileDialog(wxWindow* parent, ParameterArchive& archive, GuiParameters& gui);

    // Run until the export or import succeeded (true) or the operator
    // cancelled (false).
    bool ShowExport(int flags);
    bool ShowImport();

    int GetSelectedSections() const;
    void SetSectionBoxes(int mask);
    void UpdateFileState();
    // Whether the user may create desktop icons (the right "Machine
    // Settings"); not until its owner says so.
    void AllowIcons(bool allowed);
    // The "Create icon" action; true when the archive and the shortcut were
    // written.
    bool CreateIcon();
    // What an export proposes: a dated name in the backup folder.
    static std::string ProposedExportPath();

    wxCheckBox* SectionBox(int box) const { return m_boxes[static_cast<std::size_t>(box)]; }
    wxCheckBox* SelectAllBox() const { return m_selectAll; }
    wxTextCtrl* FileField() const { return m_file; }
    wxTextCtrl* IconNameField() const { return m_iconName; }
    wxButton* CreateIconButton() const { return m_createIcon; }

private:
    void EnterMode(bool exportMode);
    // Shows the dialog until `action` succeeds on the chosen file or the
    // operator cancels.
    bool RunUntilDone(const std::function<bool(const std::string& path)>& action);
    // Controls from the model and back.
    void ShowBoxes();
    void TakeBoxes();
    void OnSelectAll();
    void Browse(bool fromFolderButton, const std::string& folder);
    static wxString IconRightText();
    // Before an icon of that name is replaced (its archive, its start entry
    // or the desktop's copy): true when there is none, or the operator
    // answered Yes to the question naming them.
    bool ReplaceIconAsked(const std::string& name, const std::string& archive);

    ParameterArchive& m_archive;
    GuiParameters& m_gui;
    SectionBoxes m_model;
    bool m_exportMode = false;
    // The file last picked in the export chooser, which asked about replacing it.
    std::string m_chosenPath;
    bool m_iconsAllowed = false;
    wxButton* m_createIcon = nullptr;
    std::array<wxCheckBox*, SectionBoxes::NumBoxes> m_boxes{};
    wxCheckBox* m_selectAll = nullptr;
    wxTextCtrl* m_file = nullptr;
    wxButton* m_restore = nullptr;
    wxButton* m_folderButton = nullptr;
    wxStaticBoxSizer* m_iconGroup = nullptr;
    wxTextCtrl* m_iconName = nullptr;
};

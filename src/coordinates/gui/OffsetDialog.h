#pragma once

#include "coordinates/WorkOffsetEditor.h"
#include "widgets/gui/BaseDialog.h"

#include <array>

class ParaFile;
class SettingsStore;
class WorkOffsetTarget;
class wxButton;
class wxListBox;
class wxStaticText;
class wxTextCtrl;

// "Workpiece Offsets": edits G54 to G59, their comments and the park
// position, chooses the offset in use and takes values from the machine.
// Nothing changes outside until ApplyChanges after Save.
class OffsetDialog : public BaseDialog {
public:
    OffsetDialog(wxWindow* parent, SettingsStore& store, WorkOffsetTarget& machine);

    // Offsets, comments and park position into the settings and `table`,
    // then the machine selects the offset in use.
    // False when the table could not be written; the offsets are in use anyway.
    [[nodiscard]] bool ApplyChanges(ParaFile& table);
    bool TransferDataFromWindow() override;

    const WorkOffsetEditor& Editor() const { return m_editor; }
    wxListBox* List() const { return m_list; }
    wxTextCtrl* Field(int channel) const { return m_fields[static_cast<std::size_t>(channel)]; }
    wxTextCtrl* CommentField() const { return m_comment; }
    wxButton* UseButton() const { return m_use; }
    void SelectEntry(int entry); // as a click in the list
    void PressUse();
    void PressCurrentPosition();
    void PressCurrentOffset();

private:
    void ShowEntry();
    void StoreEntry();
    void RefreshItems();

    SettingsStore& m_store;
    WorkOffsetTarget& m_machine;
    WorkOffsetEditor m_editor;
    wxListBox* m_list = nullptr;
    wxButton* m_use = nullptr;
    std::array<wxTextCtrl*, WorkOffsetEditor::NumFields> m_fields{};
    wxTextCtrl* m_comment = nullptr;
};

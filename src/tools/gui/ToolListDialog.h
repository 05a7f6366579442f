#pragma once

#include "tools/ToolCsvWriter.h"
#include "tools/ToolListEditor.h"
#include "tools/ToolPrompts.h"
#include "widgets/gui/BaseDialog.h"

#include <memory>

class ToolChanger;
class ToolColourPicker;
class ToolListCtrl;
class ToolTable;
class wxButton;
class wxCheckBox;
class wxFileDialog;
class wxImageList;

// "Tool List" ("Material List" on plasma and waterjet machines): adds, edits
// and removes tools of the table in memory, exports it as CSV and moves the
// tool changer. "Save" (OK) tells the caller to write the table; otherwise
// IsTableChanged says whether it must be reloaded from its file.
class ToolListDialog : public BaseDialog, private ToolPrompts {
public:
    enum {
        ID_EDIT = wxID_HIGHEST + 1,
        ID_ADD,
        ID_REMOVE,
        ID_CSV,
        ID_CSV_ESTLCAM,
        ID_CSV_SMARTWOP,
        ID_MOVE_ATC,
        ID_USED_ONLY,
    };

    // Without a tool changer "Move ATC" stays hidden.
    ToolListDialog(wxWindow* parent, ToolTable& table, ToolChanger* changer = nullptr,
                   const ToolColourPicker* picker = nullptr);
    ~ToolListDialog() override;

    void SetUsedToolsOnly(bool usedOnly);
    bool IsTableChanged() const { return m_editor.IsTableChanged(); }
    ToolListCtrl& List() { return *m_list; }

    // Asks for the file, then writes the table in the layout.
    void ExportCsv(ToolCsvWriter::Layout layout);
    // Writes the table to the path; a failure is shown to the operator.
    bool ExportCsvTo(const std::string& path, ToolCsvWriter::Layout layout);

private:
    bool EditTool(ToolRecord& tool) override;
    Answer AskOverwrite() override;

    void UpdateButtons();
    std::optional<ToolListEditor::Key> SelectedKey() const;
    void Refill(std::optional<ToolListEditor::Key> select);
    void OnEdit();
    void OnAdd();
    void OnRemove();
    void OnMoveAtc();
    wxFileDialog* NewFileDialog();

    ToolTable& m_table;
    ToolChanger* m_changer;
    const ToolColourPicker* m_picker;
    int m_machineKind;
    ToolListEditor m_editor;
    std::unique_ptr<wxImageList> m_images;
    ToolListCtrl* m_list = nullptr;
    wxCheckBox* m_usedOnly = nullptr;
    wxButton* m_edit = nullptr;
    wxButton* m_remove = nullptr;
    wxButton* m_moveAtc = nullptr;
    wxFileDialog* m_fileDialog = nullptr;
};

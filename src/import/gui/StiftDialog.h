#pragma once

#include "import/HpglPenForm.h"
#include "widgets/gui/BaseDialog.h"

class ToolTable;
class wxButton;
class wxCheckBox;
class wxTextCtrl;

// "Tool Settings" of one pen: active flag, tool, depth, spindle speed and feeds.
class StiftDialog : public BaseDialog {
public:
    StiftDialog(wxWindow* parent, ToolTable& tools);

    void Fill(const HpglPenForm& form);
    // Every field, enabled or not, as its check read it; a field whose text
    // is no number within its range keeps the value filled in (OK refuses it first).
    HpglPenForm Read() const;

private:
    void OnSelectTool();

    ToolTable& m_tools;
    HpglPenForm m_filled;
    wxCheckBox* m_active = nullptr;
    wxButton* m_selectTool = nullptr;
    wxTextCtrl* m_tool = nullptr;
    wxTextCtrl* m_zDepth = nullptr;
    wxTextCtrl* m_spindle = nullptr;
    wxTextCtrl* m_feed = nullptr;
    wxTextCtrl* m_zFeed = nullptr;
};

#pragma once

#include "widgets/gui/BaseDialog.h"

class ToolTable;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

// "Tool Settings": whether one tool's own feed and speed replace those of
// the NC program, and those two values. OK is refused while a field is
// empty or out of its range (feed 1 to 10000, speed "MinS" to "MaxS").
class ToolOvrFSDialog : public BaseDialog {
public:
    explicit ToolOvrFSDialog(wxWindow* parent);

    // Fills the dialog for the tool; a tool the table lacks leaves it as built.
    void SetTool(const ToolTable& table, int toolNo, bool overrideF, bool overrideS);

    bool GetOverrideF() const;
    bool GetOverrideS() const;
    double GetFeed() const;
    double GetSpeed() const;

    bool TransferDataFromWindow() override;

private:
    wxStaticText* m_toolLabel = nullptr;
    wxCheckBox* m_overrideF = nullptr;
    wxCheckBox* m_overrideS = nullptr;
    wxTextCtrl* m_feedValue = nullptr;
    wxTextCtrl* m_speedValue = nullptr;
};

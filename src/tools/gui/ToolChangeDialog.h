#pragma once

#include "widgets/gui/BaseDialog.h"

#include <memory>

class ToolListCtrl;
class ToolTable;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxImageList;

// "Change Tool": the tool to put into the spindle, how to change it and
// whether to measure its length. It only collects the answers; "Execute"
// is enabled only while a row is selected.
class ToolChangeDialog : public BaseDialog {
public:
    enum Mode { Manual = 0, Automatic = 1, NumberOnly = 2 };

    // Opens with the current tool's row selected ("no tool" when the table
    // does not hold it) and the configured mode.
    ToolChangeDialog(wxWindow* parent, ToolTable& table, int currentTool, int currentPlace);
    ~ToolChangeDialog() override;

    void SetMeasureLength(bool on);
    bool GetMeasureLength() const;
    int GetMode() const;
    // False when no row is selected.
    bool GetSelectedTool(int& toolNo, int& place) const;
    ToolListCtrl& List() { return *m_list; }

private:
    void UpdateExecute();

    std::unique_ptr<wxImageList> m_images;
    ToolListCtrl* m_list = nullptr;
    wxChoice* m_mode = nullptr;
    wxCheckBox* m_measure = nullptr;
    wxButton* m_execute = nullptr;
};

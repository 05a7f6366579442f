#pragma once

#include "widgets/gui/BaseDialog.h"

#include <memory>

class ToolListCtrl;
class ToolTable;
class wxButton;
class wxImageList;

// "Select Tool": picks one tool of the table for the import settings.
// "Use selected" is enabled only while a row is selected.
class SelectToolDialog : public BaseDialog {
public:
    SelectToolDialog(wxWindow* parent, ToolTable& table, int currentTool, int currentPlace);
    ~SelectToolDialog() override;

    // False when no row is selected.
    bool GetSelectedTool(int& toolNo, int& place) const;
    ToolListCtrl& List() { return *m_list; }

private:
    std::unique_ptr<wxImageList> m_images;
    ToolListCtrl* m_list = nullptr;
    wxButton* m_use = nullptr;
};

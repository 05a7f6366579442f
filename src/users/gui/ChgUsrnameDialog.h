#pragma once

#include "widgets/gui/BaseDialog.h"

#include <string>

class myTextCtrl;

// Shows a user's present name and takes a new one; the caller checks it.
class ChgUsrnameDialog : public BaseDialog {
public:
    static constexpr int WindowId = 5;

    ChgUsrnameDialog(wxWindow* parent, const wxString& oldName, wxWindowID id = wxID_ANY);

    std::string GetNewName() const;
    myTextCtrl* NewField() const { return m_new; }

private:
    myTextCtrl* m_new;
};

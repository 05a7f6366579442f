#pragma once

#include "widgets/gui/BaseDialog.h"

#include <string>

class myTextCtrl;

// Takes a new password twice. Enter in the repeat field accepts it when both
// agree and it is not empty (unless empty ones are allowed); the close box
// gives Cancel.
class ChgPwdDialog : public BaseDialog {
public:
    static constexpr int WindowId = 6;

    ChgPwdDialog(wxWindow* parent, bool allowEmpty, wxWindowID id = wxID_ANY);

    std::string GetPassword() const;
    myTextCtrl* NewField() const { return m_new; }
    myTextCtrl* RepeatField() const { return m_repeat; }

private:
    void OnRepeatEnter();
    void Restart(const wxString& message);

    bool m_allowEmpty;
    myTextCtrl* m_new;
    myTextCtrl* m_repeat;
};

#pragma once

#include "widgets/gui/BaseDialog.h"

#include <string>

class myTextCtrl;
class wxStaticText;

// Takes a new password twice. OK, or Enter in the repeat field, accepts it
// when both agree and it is not empty (unless empty ones are allowed); Cancel
// and the close box give Cancel. The text above the fields says why it is
// asked and what is accepted.
class ChgPwdDialog : public BaseDialog {
public:
    static constexpr int WindowId = 6;

    ChgPwdDialog(wxWindow* parent, bool allowEmpty, const wxString& reason = wxString(), wxWindowID id = wxID_ANY);

    std::string GetPassword() const;
    myTextCtrl* NewField() const { return m_new; }
    myTextCtrl* RepeatField() const { return m_repeat; }
    wxString Explanation() const;

private:
    void OnRepeatEnter();
    void Restart(const wxString& message);

    bool m_allowEmpty;
    myTextCtrl* m_new;
    myTextCtrl* m_repeat;
    wxStaticText* m_explanation;
};

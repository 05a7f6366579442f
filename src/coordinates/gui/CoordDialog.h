#pragma once

#include <wx/dialog.h>

#include <functional>

class WorkOffsetTarget;
class wxCheckBox;
class wxTextCtrl;

// "Enter Coordinate": the value one axis of the read-out shall show from now
// on, absolute or relative. No buttons: Enter confirms, the close box
// cancels.
class CoordDialog : public wxDialog {
public:
    explicit CoordDialog(wxWindow* parent);

    wxTextCtrl* ValueField() const { return m_value; }
    wxCheckBox* RelativeBox() const { return m_relative; }

    // The double-click on the value field of `channel`: opens the dialog
    // over `field` with its text when the right is held (`hasRight` reports
    // a refusal itself), no program runs and G53 is not current; on Enter
    // the machine gets the offset that makes the axis read the value. A
    // text that is no number is refused and the dialog shown again. True
    // when the offset was changed.
    static bool EnterCoordinate(wxWindow* parent, wxTextCtrl& field, int channel, WorkOffsetTarget& machine,
                                const std::function<bool(int right)>& hasRight);

private:
    wxTextCtrl* m_value = nullptr;
    // The text as it was when Enter confirmed it. Hiding the dialog takes
    // the focus from the field, and the field's validator then rewrites a
    // text it cannot read as a clamped number, possibly before ShowModal
    // returns; what the operator confirmed is what counts.
    wxString m_confirmed;
    wxCheckBox* m_relative = nullptr;
};

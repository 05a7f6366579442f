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
    // text that is no number is refused, naming the axis, and the dialog
    // stays open; Esc and the close box cancel. True when the offset was
    // changed.
    static bool EnterCoordinate(wxWindow* parent, wxTextCtrl& field, int channel, WorkOffsetTarget& machine,
                                const std::function<bool(int right)>& hasRight);

private:
    // The minimum width that shows the whole title.
    int TitleWidth() const;

    wxTextCtrl* m_value = nullptr;
    // The value the check read when Enter confirmed it.
    double m_confirmed = 0;
    wxCheckBox* m_relative = nullptr;
};

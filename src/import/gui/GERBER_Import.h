#pragma once

#include "widgets/gui/BaseDialog.h"

#include <string>
#include <vector>

struct DispenserSettings;
class wxTextCtrl;

// The dispenser settings of a Gerber import: one row per setting, numbers
// shown with the locale's decimal separator. OK is refused, naming the
// field, while a value is not a number or not usable.
class GERBER_Import : public BaseDialog {
public:
    explicit GERBER_Import(wxWindow* parent, wxWindowID id = wxID_ANY);

    void SetValues(const DispenserSettings& settings);
    // Each number as its field's check read it; false with the field's label
    // when a text is no number within its range or the values do not fit together.
    bool GetValues(DispenserSettings& settings, std::string& invalidField) const;

private:
    void OnOk(wxCommandEvent& event);

    std::vector<wxTextCtrl*> m_fields; // in the order of DispenserSettings::Fields()
};

#pragma once

#include "foundation/NumberText.h"
#include "widgets/gui/NumberValidator.h"

#include <wx/textctrl.h>

// Number text of the import dialogs' fields: 9 decimals, zeros trimmed.
namespace NumberField {

inline wxString Text(double v)
{
    return wxString::FromUTF8(Utils::FormatNumber(v, 9, true));
}

// The number the field's check reads (blanks around it aside) into *value,
// so that the value stored is the one checked. A text that is no number of
// the field's kind, or one outside its range, leaves *value as it was
// (false): OK refuses such a text naming the field, so nothing of it is
// ever stored.
inline bool Take(wxTextCtrl* field, double* value)
{
    double v = 0;
    if (NumberValidator::ReadField(field, &v) != NumberFieldRules::Reading::Number)
        return false;
    *value = v;
    return true;
}

// As Take, for a field of whole numbers.
inline bool Take(wxTextCtrl* field, int* value)
{
    double v = 0;
    if (!Take(field, &v))
        return false;
    *value = static_cast<int>(v);
    return true;
}

} // namespace NumberField

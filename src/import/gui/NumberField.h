#pragma once

#include "foundation/NumberText.h"

#include <wx/textctrl.h>

// Number text of the import dialogs' fields: 9 decimals, zeros trimmed;
// text that is no number reads as 0.
namespace NumberField {

inline wxString Text(double v)
{
    return wxString::FromUTF8(Utils::FormatNumber(v, 9, true));
}

inline double Value(const wxTextCtrl* field)
{
    return Utils::TextToDouble(field->GetValue().utf8_string());
}

} // namespace NumberField

#pragma once

#include <wx/string.h>

#include <cstdint>

class wxWindow;

// Attach a number validator with a range, bound to the variable (or null) to
// a text control; the control keeps its own copy. The variable must outlive
// the control. The label names the field when OK is refused; without one the
// text before the field in the layout does.
void SetHexValidator(wxWindow* control, int32_t minimum, int32_t maximum, int32_t* value,
                     const wxString& label = wxString());
void SetIntValidator(wxWindow* control, int32_t minimum, int32_t maximum, int32_t* value,
                     const wxString& label = wxString());
void SetFloatValidator(wxWindow* control, double minimum, double maximum, double* value,
                       const wxString& label = wxString());

// Changes the maximum of the control's float validator; nothing for others.
void SetFloatValidatorMax(wxWindow* control, double maximum);

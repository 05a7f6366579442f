/*
 * Sets up range, bound variable and label of the hex, integer and float validators through one
 * shared template.
 */
#include "widgets/gui/ValidatorSetup.h"

#include "widgets/gui/FloatValidator.h"
#include "widgets/gui/HexValidator.h"
#include "widgets/gui/IntValidator.h"

#include <wx/window.h>

namespace {

// Callers name only the validator; T is deduced, so both limits and the variable must have the
// same type.
template <class Validator, class T>
void Attach(wxWindow* control, T minimum, T maximum, T* value, const wxString& label)
{
    Validator v(value);
    v.SetRange(minimum, maximum);
    v.SetFieldLabel(label);
    // The control clones the validator, so the local one may go, but each setting has to be made
    // before this call.
    control->SetValidator(v);
}

} // namespace

void SetHexValidator(wxWindow* control, int32_t minimum, int32_t maximum, int32_t* value, const wxString& label)
{
    Attach<HexValidator>(control, minimum, maximum, value, label);
}

void SetIntValidator(wxWindow* control, int32_t minimum, int32_t maximum, int32_t* value, const wxString& label)
{
    Attach<IntValidator>(control, minimum, maximum, value, label);
}

void SetFloatValidator(wxWindow* control, double minimum, double maximum, double* value, const wxString& label)
{
    Attach<FloatValidator>(control, minimum, maximum, value, label);
}

void SetFloatValidatorMax(wxWindow* control, double maximum)
{
    // Changes the control's own copy in place; a control without a validator gives null here and
    // is left alone.
    if (auto* v = dynamic_cast<FloatValidator*>(control->GetValidator()))
        v->SetMax(maximum);
}

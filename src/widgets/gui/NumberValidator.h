#pragma once

#include "widgets/NumberFieldRules.h"

#include <wx/string.h>
#include <wx/validate.h>

class wxTextCtrl;

// The behaviour the hex, integer and float validators share: the field
// keeps every character typed and is never rewritten; when the dialog is
// confirmed, a typed text that is no number of the kind or lies outside the range
// is refused with a message naming the field by its label with the range,
// the field gets the focus and the dialog stays open, so nothing is taken.
// The bound variable (if any) is copied in and out by the dialog's data
// transfer. Serves text controls only.
class NumberValidator : public wxValidator {
public:
    explicit NumberValidator(NumberFieldRules::Kind kind);
    NumberValidator(const NumberValidator& other);

    NumberFieldRules& Rules() { return m_rules; }
    const NumberFieldRules& Rules() const { return m_rules; }

    // How the refusal names the field; without one, the text before the
    // field in its row of the layout (or the box around it) names it.
    void SetFieldLabel(const wxString& label) { m_label = label; }
    wxString FieldLabel() const;

    // Empty when the field holds a number of its kind within its range, is
    // disabled or holds what the dialog put there (the operator typed
    // nothing into it); otherwise the refusal naming the field.
    wxString Refusal() const;
    // The field's text as the check reads it (blanks around the number
    // aside): the one value a dialog stores, never parsed again. *value is
    // set for Number and OutOfRange.
    NumberFieldRules::Reading Read(double* value) const;
    // Read of the number validator a field carries; NotANumber without one.
    static NumberFieldRules::Reading ReadField(wxTextCtrl* field, double* value);
    // The value ReadField reads when the field holds a number within its range,
    // or any number the dialog put there and the operator left alone; else
    // `otherwise` (an entry the check refuses at OK).
    static double ValueOf(wxTextCtrl* field, double otherwise);
    // True, *value set, when ReadField reads a number within the range.
    static bool ReadNumber(wxTextCtrl* field, double* value)
    {
        return ReadField(field, value) == NumberFieldRules::Reading::Number;
    }
    // Tells the refusal, focusing the field (and showing its notebook page).
    bool Validate(wxWindow* parent) override;
    bool TransferToWindow() override;
    bool TransferFromWindow() override;

protected:
    virtual bool HasVariable() const = 0;
    virtual double GetVariable() const = 0;
    virtual void SetVariable(double value) = 0;

private:
    wxTextCtrl* GetTextCtrl() const;

    NumberFieldRules m_rules;
    wxString m_label;
};

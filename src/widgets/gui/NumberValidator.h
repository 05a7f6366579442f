#pragma once

#include "widgets/NumberFieldRules.h"

#include <wx/validate.h>

class wxFocusEvent;
class wxKeyEvent;
class wxTextCtrl;

// The behaviour the hex, integer and float validators share: a key that
// cannot lead to a number in range rings the bell and is swallowed, a field
// out of range is clamped silently when it loses the focus, and the bound
// variable is copied in and out by the dialog's data transfer. No message
// box, ever. Serves text controls only.
class NumberValidator : public wxValidator {
public:
    explicit NumberValidator(NumberFieldRules::Kind kind);
    NumberValidator(const NumberValidator& other);

    NumberFieldRules& Rules() { return m_rules; }
    const NumberFieldRules& Rules() const { return m_rules; }

    // The range is kept by the key filter and the clamp; a bad number is
    // reported by TransferFromWindow.
    bool Validate(wxWindow* parent) override;
    bool TransferToWindow() override;
    bool TransferFromWindow() override;

    // Rewrites the field as a focus loss does: clamped, shown form, the
    // modified flag kept.
    void ClampField();

protected:
    virtual bool HasVariable() const = 0;
    virtual double GetVariable() const = 0;
    virtual void SetVariable(double value) = 0;

private:
    wxTextCtrl* GetTextCtrl() const;
    void BindHandlers();
    void OnChar(wxKeyEvent& event);
    void OnKillFocus(wxFocusEvent& event);

    NumberFieldRules m_rules;
};

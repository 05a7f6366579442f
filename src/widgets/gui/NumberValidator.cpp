#include "widgets/gui/NumberValidator.h"

#include <wx/event.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

NumberValidator::NumberValidator(NumberFieldRules::Kind kind) : m_rules(kind)
{
    BindHandlers();
}

NumberValidator::NumberValidator(const NumberValidator& other) : wxValidator(), m_rules(other.m_rules)
{
    wxValidator::Copy(other);
    BindHandlers();
}

void NumberValidator::BindHandlers()
{
    Bind(wxEVT_CHAR, &NumberValidator::OnChar, this);
    Bind(wxEVT_KILL_FOCUS, &NumberValidator::OnKillFocus, this);
}

wxTextCtrl* NumberValidator::GetTextCtrl() const
{
    return dynamic_cast<wxTextCtrl*>(GetWindow());
}

bool NumberValidator::Validate(wxWindow*)
{
    return true;
}

bool NumberValidator::TransferToWindow()
{
    if (!HasVariable())
        return true;
    wxTextCtrl* text = GetTextCtrl();
    if (!text)
        return false;
    text->SetValue(wxString(m_rules.Show(GetVariable())));
    return true;
}

bool NumberValidator::TransferFromWindow()
{
    if (!HasVariable())
        return true;
    wxTextCtrl* text = GetTextCtrl();
    if (!text)
        return false;
    double v = 0;
    if (!m_rules.ParseStrict(text->GetValue().ToStdWstring(), &v) || !m_rules.IsInRange(v))
        return false;
    SetVariable(v);
    return true;
}

void NumberValidator::ClampField()
{
    wxTextCtrl* text = GetTextCtrl();
    if (!text)
        return;
    const bool modified = text->IsModified();
    text->ChangeValue(wxString(m_rules.Clamped(text->GetValue().ToStdWstring())));
    if (modified)
        text->MarkDirty();
}

void NumberValidator::OnChar(wxKeyEvent& event)
{
    event.Skip();
    wxTextCtrl* text = GetTextCtrl();
    if (!text)
        return;
    const wxChar ch = event.GetUnicodeKey();
    if (NumberFieldRules::IsUncheckedKey(ch))
        return;
    std::wstring value = text->GetValue().ToStdWstring();
    long pos = text->GetInsertionPoint();
    long from = 0, to = 0;
    text->GetSelection(&from, &to);
    NumberFieldRules::RemoveSelection(value, pos, from, to);
    if (!m_rules.IsCharAcceptable(value, pos, ch)) {
        wxBell();
        event.Skip(false);
    }
}

void NumberValidator::OnKillFocus(wxFocusEvent& event)
{
    ClampField();
    event.Skip();
}

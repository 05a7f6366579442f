#pragma once

#include "support/gui/GuiTest.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>

#include <string>

// Choices and check boxes changed as the operator would: the value, then
// the control's own event.
inline void Choose(wxChoice* choice, int item)
{
    choice->SetSelection(item);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetInt(item);
    event.SetEventObject(choice);
    choice->ProcessWindowEvent(event);
}

inline void Tick(wxCheckBox* box, bool value)
{
    box->SetValue(value);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetInt(value ? 1 : 0);
    event.SetEventObject(box);
    box->ProcessWindowEvent(event);
}

inline void Pick(wxRadioButton* button)
{
    button->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, button->GetId());
    event.SetInt(1);
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
}

// The text of the next message box, which is answered with OK.
inline void ExpectMessage(std::string* text)
{
    Dialogs().Answer("wxMessageDialog", wxID_OK, [text](wxDialog& d) {
        if (auto* box = dynamic_cast<wxMessageDialog*>(&d))
            *text = box->GetMessage().utf8_string();
    });
}

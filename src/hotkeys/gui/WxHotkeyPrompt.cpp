/*
 * Shows questions and notices as modal message boxes, so a call blocks until the box closes; any
 * answer but Yes counts as no.
 */
#include "hotkeys/gui/WxHotkeyPrompt.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

bool WxHotkeyPrompt::AskYesNo(const std::string& caption, const std::string& text)
{
    wxMessageDialog dialog(m_parent, wxString::FromUTF8(text), wxString::FromUTF8(caption), wxYES_NO | wxCENTRE);
    return dialog.ShowModal() == wxID_YES;
}

void WxHotkeyPrompt::Notify(const std::string& text)
{
    wxMessageDialog dialog(m_parent, wxString::FromUTF8(text), _("Hotkeys"), wxOK | wxCENTRE);
    dialog.ShowModal();
}

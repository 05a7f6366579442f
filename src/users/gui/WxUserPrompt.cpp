/*
 * Turns each question of the user manager into a modal wxWidgets dialog or message box and copies
 * the answer into the caller's variables. Texts arrive as UTF-8 and are translated here before
 * they are shown. The question methods return false on anything but OK or Yes, and the output
 * arguments are then left untouched.
 */
#include "users/gui/WxUserPrompt.h"

#include "users/gui/ChgPwdDialog.h"
#include "users/gui/ChgUsrnameDialog.h"
#include "users/gui/LoginDialog.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace {

wxString Translated(const std::string& text)
{
    // An empty text skips the lookup, because gettext catalogues keep their header under the empty
    // key.
    return text.empty() ? wxString() : wxGetTranslation(wxString::FromUTF8(text));
}

} // namespace

void WxUserPrompt::Message(const std::string& text, const std::string& caption)
{
    wxMessageBox(Translated(text), caption.empty() ? wxString(wxMessageBoxCaptionStr) : Translated(caption), wxOK,
                 m_parent);
}

void WxUserPrompt::FilledMessage(const std::string& text, const std::vector<std::string>& args,
                                 const std::string& caption)
{
    // Translation comes before filling, since the catalogue knows the text only with its
    // placeholders still in it.
    wxMessageBox(wxString::FromUTF8(FillText(Translated(text).utf8_string(), args)),
                 caption.empty() ? wxString(wxMessageBoxCaptionStr) : Translated(caption), wxOK, m_parent);
}

bool WxUserPrompt::YesNo(const std::string& text, const std::string& caption)
{
    return wxMessageBox(Translated(text), Translated(caption), wxYES_NO) == wxYES;
}

bool WxUserPrompt::Login(const std::vector<LoginEntry>& entries, int selected, int& data, std::string& password)
{
    LoginDialog dialog(m_parent);
    for (const LoginEntry& entry : entries)
        dialog.AddUser(entry.builtIn ? Translated(entry.name) : wxString::FromUTF8(entry.name), entry.data);
    dialog.Select(selected);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    dialog.GetResult(data, password);
    return true;
}

bool WxUserPrompt::NewPassword(bool allowEmpty, const std::string& reason, std::string& password)
{
    ChgPwdDialog dialog(m_parent, allowEmpty, Translated(reason));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    password = dialog.GetPassword();
    return true;
}

bool WxUserPrompt::NewName(const std::string& oldName, std::string& newName)
{
    ChgUsrnameDialog dialog(m_parent, wxString::FromUTF8(oldName));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    newName = dialog.GetNewName();
    return true;
}

void WxUserPrompt::SetBusy(bool busy)
{
    // wxWidgets counts nested busy cursors, so each call with true needs its own call with false.
    if (busy)
        wxBeginBusyCursor();
    else
        wxEndBusyCursor();
}

/*
 * Turns a prompt into a modal dialog and the user's answer into a reply. The prompt's kind picks
 * the path: a plain message becomes a standard message box, other kinds become a dialog with input
 * fields and, for the multi kind, a headline and picture. Both paths begin with a default reply
 * and fill it in on a positive answer, so cancelling returns that default.
 */
#include "interpreter/gui/OperatorPromptDialog.h"

#include "foundation/LogMessage.h"
#include "pictures/gui/PictureImage.h"
#include "widgets/gui/AskMsgDialog.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

OperatorPrompt::Reply OperatorPromptDialog::Show(wxWindow* parent, const OperatorPrompt& prompt)
{
    return prompt.GetKind() == OperatorPrompt::Kind::Message ? ShowMessage(parent, prompt) : ShowFields(parent, prompt);
}

OperatorPrompt::Reply OperatorPromptDialog::ShowMessage(wxWindow* parent, const OperatorPrompt& prompt)
{
    // OK and Cancel stand for the button sets not named below.
    long buttons = wxOK | wxCANCEL;
    if (prompt.GetButtons() == OperatorPrompt::Buttons::Ok)
        buttons = wxOK;
    else if (prompt.GetButtons() == OperatorPrompt::Buttons::YesNoCancel)
        buttons = wxYES_NO | wxCANCEL;
    wxMessageDialog box(parent, wxString::FromUTF8(prompt.GetText()), wxString::FromUTF8(prompt.GetTitle()),
                        buttons | wxCENTRE);
    OperatorPrompt::Reply reply;
    // OK and Yes give the same choice, so the caller need not know which buttons were shown.
    // Cancel or closing the box leaves the reply as constructed.
    switch (box.ShowModal()) {
    case wxID_OK:
    case wxID_YES:
        reply.choice = OperatorPrompt::Choice::Ok;
        break;
    case wxID_NO:
        reply.choice = OperatorPrompt::Choice::No;
        break;
    default:
        break;
    }
    return reply;
}

OperatorPrompt::Reply OperatorPromptDialog::ShowFields(wxWindow* parent, const OperatorPrompt& prompt)
{
    AskMsgDialog dialog(parent);
    dialog.SetTitle(wxString::FromUTF8(prompt.GetTitle()));
    dialog.m_message->SetLabel(wxString::FromUTF8(prompt.GetText()));
    const bool multi = prompt.GetKind() == OperatorPrompt::Kind::Multi;
    dialog.m_headline->SetLabel(wxString::FromUTF8(prompt.GetDescription()));
    // The headline is hidden when there is no description, and for kinds other than multi.
    dialog.m_headline->Show(multi && !prompt.GetDescription().empty());
    if (multi) {
        // The program names the picture: it is decoded as a file from outside,
        // and one refused leaves the question without it, as a missing one does.
        wxImage picture;
        std::string reason;
        const std::string& path = prompt.GetImage();
        if (!path.empty() && LoadPictureImage(path, picture, reason)) {
            dialog.m_icon->SetBitmap(wxBitmap(picture));
        } else {
            // An empty path hides the picture silently; a path that failed to load is also logged
            // and noted in the dialog with its reason.
            dialog.m_icon->Hide();
            if (!path.empty()) {
                LogMessage(LogAlways, "The picture %s of the prompt cannot be shown: %s", path.c_str(), reason.c_str());
                dialog.ShowNote(wxString::Format(_("The picture %s cannot be shown: %s"), wxString::FromUTF8(path),
                                                 wxString::FromUTF8(reason)));
            }
        }
    }
    std::vector<AskMsgField> fields;
    for (const OperatorPrompt::Field& f : prompt.GetFields()) {
        AskMsgField field;
        field.label = f.label;
        field.value = f.value;
        field.minimum = f.minimum;
        field.maximum = f.maximum;
        field.wholeNumber = f.integer;
        fields.push_back(field);
    }
    const int count = static_cast<int>(fields.size());
    // Starts once the vector is complete, so no later push_back can move an element. The last
    // argument marks the final field: of three, index 2 gets true.
    for (int i = 0; i < count && i < AskMsgDialog::MaxFields; ++i)
        dialog.AddField(fields[i], i, i + 1 == count);
    dialog.FitFields();
    OperatorPrompt::Reply reply;
    // After Cancel the reply carries no values.
    if (dialog.ShowModal() != wxID_OK)
        return reply;
    reply.choice = OperatorPrompt::Choice::Ok;
    // Values are returned in the order of the prompt's fields, which is how the caller matches
    // them.
    for (AskMsgField& field : fields) {
        AskMsgDialog::ReadBack(field);
        reply.values.push_back(field.value);
    }
    return reply;
}

#include "interpreter/gui/OperatorPromptDialog.h"

#include "widgets/gui/AskMsgDialog.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <vector>

OperatorPrompt::Reply OperatorPromptDialog::Show(wxWindow* parent, const OperatorPrompt& prompt)
{
    return prompt.GetKind() == OperatorPrompt::Kind::Message ? ShowMessage(parent, prompt) : ShowFields(parent, prompt);
}

OperatorPrompt::Reply OperatorPromptDialog::ShowMessage(wxWindow* parent, const OperatorPrompt& prompt)
{
    long buttons = wxOK | wxCANCEL;
    if (prompt.GetButtons() == OperatorPrompt::Buttons::Ok)
        buttons = wxOK;
    else if (prompt.GetButtons() == OperatorPrompt::Buttons::YesNoCancel)
        buttons = wxYES_NO | wxCANCEL;
    wxMessageDialog box(parent, wxString::FromUTF8(prompt.GetText()), wxString::FromUTF8(prompt.GetTitle()),
                        buttons | wxCENTRE);
    OperatorPrompt::Reply reply;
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
    dialog.m_headline->Show(multi && !prompt.GetDescription().empty());
    if (multi) {
        wxImage picture;
        if (!prompt.GetImage().empty() && picture.LoadFile(wxString::FromUTF8(prompt.GetImage())))
            dialog.m_icon->SetBitmap(wxBitmap(picture));
        else
            dialog.m_icon->Hide();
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
    for (int i = 0; i < count && i < AskMsgDialog::MaxFields; ++i)
        dialog.AddField(fields[i], i, i + 1 == count);
    dialog.FitFields();
    OperatorPrompt::Reply reply;
    if (dialog.ShowModal() != wxID_OK)
        return reply;
    reply.choice = OperatorPrompt::Choice::Ok;
    for (AskMsgField& field : fields) {
        AskMsgDialog::ReadBack(field);
        reply.values.push_back(field.value);
    }
    return reply;
}
